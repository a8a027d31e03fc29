// The copy schemes, each on the largest file it converts in the sample dossiers, run
// in-process on the real file system as the update runs them.
#include <chrono>
#include <filesystem>
#include <functional>
#include <utility>
#include <stdexcept>

#include "layouts/resize_rows.h"
#include "conversions/convert_record_file.h"
#include "conversions/edit_records.h"
#include "conversions/guarded_copy.h"
#include "conversions/resize_records.h"
#include "conversions/rule_engine.h"
#include "conversions/tables_171.h"
#include "conversions/tables_commercial.h"
#include "records/progress.h"
#include "records/record_copy.h"
#include "run/commit_journal.h"
#include "run/staged_change.h"
#include "counting_file_system.h"
#include "whole_run/measurements.h"
#include "whole_run/plain_files.h"

namespace du::bench {
namespace {

struct SchemeCase {
  std::string name;    // the scheme, and the row or step it runs
  std::string source;  // the input file in a sample dossier
  std::string input;   // its name in the dossier folder
  std::string output;  // the name of the file the scheme produces
  std::size_t oldLength = 0;
  std::size_t newLength = 0;
  int version = 0;
  std::function<void(Dossier&)> run;  // runs the scheme in a dossier holding the input
};

// The largest file of `dossier` named `stem` followed by a code of the dossier, a trade
// dossier or an exercise; its name, or "" when there is none.
std::string LargestFile(const SampleDossier& dossier, std::string_view stem, std::uint64_t& size) {
  std::string largest;
  for (const auto& [name, state] : ListFiles(dossier.folder)) {
    if (name.size() <= stem.size() || !name.starts_with(stem)) continue;
    const std::string suffix = name.substr(stem.size());
    const bool code = suffix == kDossierCode || (suffix.size() == 3 && suffix.find_first_not_of("0123456789") == std::string::npos) ||
                      suffix.ends_with(std::string(".") + kDossierCode);
    if (code && state.size > size) {
      size = state.size;
      largest = name;
    }
  }
  return largest;
}

// Among the candidates (old stem, new stem, how to run it), the one with the largest input.
struct Candidate {
  std::string name;
  FileStem oldFile;
  FileStem newFile;
  std::function<void(StagedDossier&, const std::string& oldPath, const std::string& newPath)> run;
};

// A scheme on a staged change of the folder, its result then put in place as the commit does:
// every new file flushed, renamed over its name, the old files deleted, the folder flushed.
void PublishedScheme(Dossier& dossier, const std::function<void(StagedDossier&)>& scheme) {
  StagedChange change(dossier.fs, dossier.folder, 1, CommitCopies::kWhole, nullptr);
  StagedDossier staged(dossier, change, dossier.progress);
  scheme(staged);
  const std::vector<CommitOperation> operations = change.TakeOperations();
  dossier.fs.SyncAll(dossier.folder);
  ApplyCommitOperations(dossier.fs, dossier.folder, operations);
  dossier.fs.SyncFolder(dossier.folder);
}

SchemeCase Largest(const SampleDossier& dossier, const std::vector<Candidate>& candidates) {
  SchemeCase best;
  std::uint64_t bestSize = 0;
  for (const Candidate& c : candidates) {
    std::uint64_t size = bestSize;
    const std::string name = LargestFile(dossier, c.oldFile.stem, size);
    if (name.empty()) continue;
    bestSize = size;
    const std::string suffix = name.substr(c.oldFile.stem.size());
    best = {c.name, dossier.folder + name, name, std::string(c.newFile.stem) + suffix, c.oldFile.recordLength,
            c.newFile.recordLength, dossier.version, nullptr};
    const auto run = c.run;
    const std::string input = best.input, output = best.output;
    best.run = [run, input, output](Dossier& d) { PublishedScheme(d, [&](StagedDossier& s) { run(s, d.folder + input, d.folder + output); }); };
  }
  if (bestSize == 0) throw std::runtime_error("no input for " + candidates.front().name + " in '" + dossier.folder + "'");
  return best;
}

std::vector<Candidate> ResizeCandidates() {
  std::vector<Candidate> candidates;
  for (const ResizeRow& row : kResizeRows) {
    candidates.push_back({"ResizeRecords " + std::string(row.row), row.oldFile, row.newFile,
                          [row](StagedDossier& d, const std::string& oldPath, const std::string& newPath) {
                            const FileResize resize = row.Resize();
                            GuardedCopy(d,
                                        {oldPath, resize.oldFile.recordLength, newPath,
                                         resize.newFile.recordLength, CountWidth::k32, true},
                                        ResizeMapper(resize.oldFile.recordLength, resize.newFile.recordLength,
                                                     resize.position, resize.fill));
                          }});
  }
  return candidates;
}

std::vector<Candidate> Conversion17Candidates() {
  struct Conversion {
    FileStem oldFile;
    FileStem newFile;
    const RecordTable& table;
  };
  static const Conversion kConversions[] = {
      {stem::ECR13, stem::ECR17, kEntry13To17},           {stem::LGN71, stem::LGN17, kEntryLine71To17},
      {stem::RECOU_70, stem::RECOU_17, kCollection70To17}, {stem::ACOMP_70, stem::ACOMP_17, kCollection70To17},
      {stem::COTIS_73, stem::COTIS_17, kContribution73To17}, {stem::VERST_70, stem::VERST_17, kPayment70To17},
      {stem::RFISC_73, stem::RFISC_17, kTaxReceipt73To17}, {stem::ECR_PRG, stem::ECRPR_17, kEntryPrgTo17},
  };
  std::vector<Candidate> candidates;
  for (const Conversion& c : kConversions) {
    candidates.push_back({"ConvertRecordFile", c.oldFile, c.newFile,
                          [&c](StagedDossier& d, const std::string& oldPath, const std::string& newPath) {
                            ConvertRecordFile(d, oldPath, c.oldFile.recordLength, newPath, c.newFile.recordLength, c.table);
                          }});
  }
  return candidates;
}

// The guarded copies of the old releases run tables; the document lines' table (the whole
// old line, then a zero word) is the one of their largest files.

std::vector<Candidate> GuardedCopyCandidates() {
  std::vector<Candidate> candidates;
  for (const auto& [oldFile, newFile] : {std::pair{stem::C983_LFT, stem::LGFCT_55}, std::pair{stem::C991_LCM, stem::LGCMD_55}}) {
    candidates.push_back({"GuardedCopy", oldFile, newFile,
                          [oldFile, newFile](StagedDossier& d, const std::string& oldPath, const std::string& newPath) {
                            GuardedCopy(d, {oldPath, oldFile.recordLength, newPath, newFile.recordLength, CountWidth::k32},
                                        CompiledTable(kInvoiceLinesC983To55.table).Mapper());
                          }});
  }
  return candidates;
}

// The in-place edits of the old releases change a byte or a word of every record, as this one
// does to the customers' last byte.
std::vector<Candidate> EditCandidates() {
  return {{"EditRecords in place", stem::C204_CLI, stem::C204_CLI,
           [](StagedDossier& d, const std::string& path, const std::string&) {
             EditRecords(d, path, stem::C204_CLI.recordLength, [](ByteSpan customer) { customer.back() = 'N'; },
                         EditReads::kRecordOnly);
           }}};
}

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

ResultRow Measure(const BenchSetup& setup, const SchemeCase& c, double dossierMiB) {
  const std::string base = setup.work + "scheme/";
  const std::string folder = base + "S-VRN." + kDossierCode + "/";
  const std::string plain = setup.work + "plain/";
  const std::string staged = setup.work + "staged/";
  std::vector<std::uint8_t> buffer(kPlainCopyBlock);
  std::vector<double> times, plainTimes, plainOutTimes, deleteTimes, flushes;
  const std::uint64_t inBytes = std::filesystem::file_size(c.source);
  std::uint64_t outBytes = 0;
  for (int r = 0; r < setup.runs; ++r) {
    Recreate(folder);
    StageFile(c.source, folder + c.input);
    Settle(folder, setup.settleSeconds);
    CountingFileSystem fs(PosixFileSystem());
    SilentProgress progress;
    Dossier dossier(fs, progress);
    dossier.code = kDossierCode;
    dossier.folder = folder;
    times.push_back(Seconds([&] { c.run(dossier); }));
    flushes.push_back(static_cast<double>(fs.Counts().Flushes()));
    outBytes = std::filesystem::file_size(folder + c.output);

    // Each plain copy starts as the scheme did: its input copied in by the kernel and flushed,
    // and nothing that an earlier step wrote left in the page cache (files just written through
    // write() slow the writes that follow them on this machine).
    Recreate(staged);
    StageFile(folder + c.output, staged + c.output);
    std::filesystem::remove_all(base);
    Recreate(plain);
    Settle(plain, setup.settleSeconds);
    plainOutTimes.push_back(Seconds([&] { PlainCopy(staged + c.output, plain + c.output, buffer); }));
    std::filesystem::remove_all(staged);

    Recreate(folder);
    StageFile(c.source, folder + c.input);
    Recreate(plain);
    Settle(plain, setup.settleSeconds);
    plainTimes.push_back(Seconds([&] { PlainCopy(folder + c.input, plain + c.input, buffer); }));
    std::filesystem::remove_all(plain);
    Settle(folder, setup.settleSeconds);
    deleteTimes.push_back(Seconds([&] { std::filesystem::remove(folder + c.input); }));
  }
  std::filesystem::remove_all(base);
  std::filesystem::remove_all(plain);

  ResultRow row;
  row.group = "copy scheme";
  row.name = c.name;
  const std::uint64_t records = inBytes / c.oldLength;
  row.subject = c.input + " " + std::to_string(c.oldLength) + "->" + std::to_string(c.newLength) + " B, " +
                std::to_string(records) + " rec";
  row.dossierMiB = dossierMiB;
  row.version = c.version;
  row.runs = setup.runs;
  row.mibIn = static_cast<double>(inBytes) / kMiB;
  row.mibOut = static_cast<double>(outBytes) / kMiB;
  SetTimes(row, times);
  row.plainSeconds = Median(plainTimes);
  row.plainOutSeconds = Median(plainOutTimes);
  row.deleteSeconds = Median(deleteTimes);
  row.flushes = Median(flushes);
  row.goal = "ratio <= 1.25";
  row.met = row.Ratio() <= 1.25;
  return row;
}

}  // namespace

std::vector<ResultRow> MeasureCopySchemes(const BenchSetup& setup, const SampleDossier& oldest,
                                          const SampleDossier& recent, double dossierMiB) {
  const SchemeCase cases[] = {
      Largest(recent, ResizeCandidates()),
      Largest(recent, Conversion17Candidates()),
      Largest(oldest, GuardedCopyCandidates()),
      Largest(oldest, EditCandidates()),
  };
  std::vector<ResultRow> rows;
  for (const SchemeCase& c : cases) rows.push_back(Measure(setup, c, dossierMiB));
  return rows;
}

}  // namespace du::bench
