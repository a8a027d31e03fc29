// Whole family conversions, and whole updates, on sample dossiers held in memory: what each
// family's per-record work costs with the copy engine around it, but without a disk. Each
// iteration starts from a fresh copy of the sample dossier (not timed). Bytes per second
// count the bytes the conversion writes.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "run/commit_journal.h"
#include "run/migration.h"
#include "run/staged_change.h"
#include "bench_registry.h"
#include "plan/families.h"
#include "counting_file_system.h"
#include "conversions/dossier.h"
#include "records/progress.h"
#include "tools/sample_writer.h"

namespace du {
namespace {

// Records per file of the sample dossiers: some tens of megabytes each.
constexpr int kSampleRecords = 5000;

struct FamilyCase {
  const char* name;
  int version;  // the version of a dossier whose files this conversion reads
  void (*run)(Dossier&);
};

void WholeUpdate(Dossier& dossier) { RunMigration(dossier); }

// One family's conversions on a staged change of the folder, whose result is then put in
// place as the commit puts it (without its journal and flushes).
template <void (*Family)(StagedDossier&)>
void Staged(Dossier& dossier) {
  StagedChange change(dossier.fs, dossier.folder, CopyThreadsOfThisMachine(dossier.fs), CommitCopies::kWhole, nullptr);
  StagedDossier staged(dossier, change, dossier.progress);
  Family(staged);
  ApplyCommitOperations(dossier.fs, dossier.folder, change.TakeOperations());
}

constexpr FamilyCase kFamilies[] = {
    {"ConvertLegacyEntries", 0, Staged<ConvertLegacyEntries>},
    {"ConvertCommercialFiles", 0, Staged<ConvertCommercialFiles>},
    {"ConvertContributionsAndPayments", 0, Staged<ConvertContributionsAndPayments>},
    {"ConvertTaxReceiptsTo80", 0, Staged<ConvertTaxReceiptsTo80>},
    {"ConvertEntriesTo12", 100, Staged<ConvertEntriesTo12>},
    {"ConvertEntriesTo13", 125, Staged<ConvertEntriesTo13>},
    {"UpdateStructure171", 150, Staged<UpdateStructure171>},
    {"RunMigration", 0, WholeUpdate},
    {"RunMigration", 150, WholeUpdate},
};

// The sample dossier of `version` under `folder`, written the first time it is asked for.
std::string PristineDossier(const std::string& folder, int version) {
  sample::SampleOptions options;
  options.out = folder + "pristine-v" + std::to_string(version) + "/";
  options.version = version;
  options.records = kSampleRecords;
  const std::string dossierFolder = options.out + "S-VRN." + options.code + "/";
  if (!std::filesystem::exists(dossierFolder)) sample::WriteSampleDossier(options);
  return dossierFolder;
}

void RunFamily(benchmark::State& state, const FamilyCase& family, const std::string& folder) {
  const std::string pristine = PristineDossier(folder, family.version);
  const std::string base = folder + "work/";
  const std::string work = base + "S-VRN.ABC/";
  std::int64_t written = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base);
    std::filesystem::copy(pristine, work);
    bench::CountingFileSystem fs(PosixFileSystem());
    SilentProgress progress;
    Dossier dossier(fs, progress);
    dossier.code = "ABC";
    dossier.folder = work;
    dossier.dataVersion = static_cast<std::int16_t>(family.version);
    state.ResumeTiming();
    family.run(dossier);
    written += static_cast<std::int64_t>(fs.Counts().bytesWritten);
  }
  state.SetBytesProcessed(written);
  std::filesystem::remove_all(base);
}

}  // namespace

void RegisterFamilies(const std::string& folder) {
  for (const FamilyCase& family : kFamilies) {
    const std::string name = "Family/" + std::string(family.name) + "/v" + std::to_string(family.version);
    benchmark::RegisterBenchmark(name.c_str(), [&family, folder](benchmark::State& state) {
      RunFamily(state, family, folder);
    })->Unit(benchmark::kMillisecond);
  }
}

}  // namespace du
