// Many small dossiers of one practice: the whole batch (--all, one job per core) against the
// same dossiers updated one process at a time.
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "whole_run/child_process.h"
#include "whole_run/measurements.h"
#include "whole_run/plain_files.h"

namespace du::bench {
namespace {

// With N jobs on N cores the batch takes at most this many times the single runs' time / N.
constexpr double kBatchGoal = 1.2;

// "A00", "A01", ... "B99", ...: three characters each.
std::string CodeOf(int index) {
  return {static_cast<char>('A' + index / 100), static_cast<char>('0' + index / 10 % 10), static_cast<char>('0' + index % 10)};
}

// Every dossier of `source` copied into a fresh `base`, in the page cache and on disk.
void FreshBase(const std::string& source, const std::string& base, int dossiers) {
  std::filesystem::remove_all(base);
  std::filesystem::create_directories(base);
  for (int i = 0; i < dossiers; ++i) {
    const std::string folder = "S-VRN." + CodeOf(i) + "/";
    CopyFolder(source + folder, base + folder);
  }
}

ChildRun Checked(ChildRun run, const std::string& what) {
  if (run.exitStatus != 0) throw std::runtime_error(what + " failed: " + run.errorOutput);
  return run;
}

}  // namespace

std::vector<ResultRow> MeasureBatch(const BenchSetup& setup, int dossiers, int version, int records) {
  const std::string source = setup.work + "practice/";
  std::filesystem::remove_all(source);
  for (int i = 0; i < dossiers; ++i) {
    Checked(RunChild(setup.sampleExe,
                     {"--out", source, "--code", CodeOf(i), "--data-version", std::to_string(version), "--records",
                      std::to_string(records), "--seed", std::to_string(i + 1)},
                     setup.work + "sample-errors.txt"),
            "dossier-sample");
  }
  std::uint64_t bytes = 0;
  for (int i = 0; i < dossiers; ++i) bytes += FolderBytes(source + "S-VRN." + CodeOf(i) + "/");
  const unsigned cores = std::max(std::thread::hardware_concurrency(), 1u);
  const std::string base = setup.work + "practice-run/";
  const std::string errors = setup.work + "update-errors.txt";

  std::vector<double> single, batch;
  for (int r = 0; r < setup.runs; ++r) {
    FreshBase(source, base, dossiers);
    double total = 0;
    for (int i = 0; i < dossiers; ++i) {
      total += Checked(RunChild(setup.updateExe, {"--no-window", "--quiet", CodeOf(i), base}, errors), "dossier-update").seconds;
    }
    single.push_back(total);
    FreshBase(source, base, dossiers);
    batch.push_back(Checked(RunChild(setup.updateExe, {"--quiet", "--all", base, "--jobs", std::to_string(cores)}, errors),
                            "dossier-update --all")
                        .seconds);
  }
  std::filesystem::remove_all(base);
  std::filesystem::remove_all(source);

  ResultRow row;
  row.group = "batch";
  row.name = "--all --jobs " + std::to_string(cores);
  row.subject = std::to_string(dossiers) + " dossiers of version " + std::to_string(version) + ", --records " +
                std::to_string(records);
  row.dossierMiB = static_cast<double>(bytes) / kMiB;
  row.version = version;
  row.runs = setup.runs;
  SetTimes(row, batch);
  // Compared with the single runs' time shared among the cores.
  row.plainSeconds = Median(single) / cores;
  row.goal = "ratio <= " + std::to_string(kBatchGoal).substr(0, 3);
  row.met = row.Ratio() <= kBatchGoal;
  row.note = "against " + std::to_string(dossiers) + " single runs one after the other (" + std::to_string(Median(single)).substr(0, 5) +
             " s) / " + std::to_string(cores) + " cores";
  return {row};
}

}  // namespace du::bench
