// The check (--check) of large dossiers: its peak memory against the update's goal.
//
// The check runs the whole update as a dry run; what it writes is kept in memory only up to a
// budget, so its peak must not grow with the dossier, nor with its largest file.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "layouts/stems.h"
#include "records/record_file.h"
#include "whole_run/child_process.h"
#include "whole_run/measurements.h"
#include "whole_run/plain_files.h"

namespace du::bench {
namespace {

constexpr double kPeakGoalMiB = 64;

// A small dossier whose one file is grown to a large one.
constexpr std::uint64_t kSmallDossierBytes = std::uint64_t{8} << 20;

// The first file of the folder of that stem.
std::string FileOfStem(const std::string& folder, const FileStem& stem) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(stem.stem)) names.push_back(name);
  }
  if (names.empty()) throw std::runtime_error("the sample dossier has no file '" + std::string(stem.stem) + "*'");
  return *std::min_element(names.begin(), names.end());
}

// Repeats the whole records of a file until it holds `count` of them.
void GrowFile(const std::string& path, std::size_t recordLength, std::uint64_t count) {
  std::vector<char> records;
  {
    std::ifstream in(path, std::ios::binary);
    records.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  records.resize(records.size() / recordLength * recordLength);
  if (records.empty()) throw std::runtime_error("'" + path + "' holds no record to repeat");
  const std::uint64_t bytes = count * recordLength;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (std::uint64_t written = 0; written < bytes;) {
    const std::uint64_t piece = std::min<std::uint64_t>(records.size(), bytes - written);
    out.write(records.data(), static_cast<std::streamsize>(piece));
    written += piece;
  }
  if (!out.flush()) throw std::runtime_error("cannot write '" + path + "'");
}

}  // namespace

ResultRow MeasureCheck(const BenchSetup& setup, const SampleDossier& dossier, double dossierMiB, const std::string& subject) {
  std::vector<double> times;
  double peak = 0;
  for (int r = 0; r < setup.runs; ++r) {
    const ChildRun child =
        RunChild(setup.updateExe, {"--check", kDossierCode, dossier.base}, setup.work + "check-errors.txt");
    // 0: the update would succeed, 2: with warnings; 1 (blocked) would measure less than the whole update.
    if (child.exitStatus != 0 && child.exitStatus != 2) {
      throw std::runtime_error("the check of " + subject + " ended with status " + std::to_string(child.exitStatus) +
                               ": " + child.errorOutput);
    }
    times.push_back(child.seconds);
    peak = std::max(peak, child.peakMiB);
  }
  ResultRow row;
  row.group = "check memory";
  row.name = "dossier-update --check";
  row.subject = subject;
  row.dossierMiB = dossierMiB;
  row.version = dossier.version;
  row.runs = setup.runs;
  row.mibIn = static_cast<double>(dossier.bytes) / kMiB;
  SetTimes(row, times);
  row.peakMiB = peak;
  row.goal = "peak < 64 MiB";
  row.met = peak < kPeakGoalMiB;
  return row;
}

std::vector<ResultRow> MeasureCheckOfLargeFiles(const BenchSetup& setup, int fileMiB) {
  const SampleDossier small = WriteSizedDossier(setup.sampleExe, setup.work + "check-small/", 0, kSmallDossierBytes);
  const auto bytes = static_cast<std::uint64_t>(fileMiB) * static_cast<std::uint64_t>(kMiB);
  struct LargeFile {
    const FileStem& stem;
    std::uint64_t records;
    const char* why;
  };
  const auto fill = [bytes](const FileStem& stem) { return (bytes + stem.recordLength - 1) / stem.recordLength; };
  // The customers of a trade dossier are rewritten in place by a later step, but their
  // conversions count records in 16 bits: that file is as large as its count allows.
  const LargeFile files[] = {
      {stem::C201_IMM, fill(stem::C201_IMM), "converted"},
      {stem::C201_CDM, fill(stem::C201_CDM), "its first record rewritten in place"},
      {stem::S_VRN_NM, fill(stem::S_VRN_NM), "the header, which the update rewrites"},
      {stem::C204_CLI, static_cast<std::uint64_t>(kMaxCount16), "re-cut in place: 32767 records, as many as its count allows"},
  };
  std::vector<ResultRow> rows;
  for (const LargeFile& file : files) {
    SampleDossier grown = small;
    grown.base = setup.work + "check-large/";
    grown.folder = grown.base + "S-VRN." + kDossierCode + "/";
    std::filesystem::remove_all(grown.base);
    CopyFolder(small.folder, grown.folder);
    const std::string name = FileOfStem(grown.folder, file.stem);
    GrowFile(grown.folder + name, file.stem.recordLength, file.records);
    grown.bytes = FolderBytes(grown.folder);
    const double fileOnlyMiB = static_cast<double>(std::filesystem::file_size(grown.folder + name)) / kMiB;
    ResultRow row = MeasureCheck(setup, grown, static_cast<double>(grown.bytes) / kMiB,
                                 "v0, " + name + " " + std::to_string(static_cast<int>(fileOnlyMiB)) + " MiB");
    row.note = "a small dossier with one large file, " + name + ": " + file.why;
    rows.push_back(std::move(row));
    std::filesystem::remove_all(grown.base);
  }
  std::filesystem::remove_all(small.base);
  return rows;
}

}  // namespace du::bench
