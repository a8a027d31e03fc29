// The update with a backup (--backup on the dossier's own file system) against the update
// alone, against `cp -a` of the dossier folder followed by the update, and against a plain
// flushed copy of the files the update keeps followed by the update: where blocks cannot be
// shared, a backup must write those files and flush them, and cannot cost less.
#include <chrono>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "whole_run/child_process.h"
#include "whole_run/measurements.h"
#include "whole_run/plain_files.h"

namespace du::bench {
namespace {

constexpr double kBackupGoal = 1.2;

// A fresh copy of the dossier to run on, in the page cache and flushed, and an empty folder
// for its backup beside it.
struct BackupRun {
  std::string base;
  std::string folder;
  std::string backups;
};

BackupRun Prepare(const BenchSetup& setup, const SampleDossier& dossier) {
  BackupRun run{setup.work + "run/", setup.work + "run/S-VRN." + std::string(kDossierCode) + "/", setup.work + "backups/"};
  std::filesystem::remove_all(run.base);
  Recreate(run.backups);
  CopyFolder(dossier.folder, run.folder);
  Settle(run.folder, setup.settleSeconds);
  return run;
}

double Timed(const BenchSetup& setup, const std::string& program, const std::vector<std::string>& arguments) {
  const ChildRun child = RunChild(program, arguments, setup.work + "backup-errors.txt");
  if (child.exitStatus != 0) throw std::runtime_error(program + " failed: " + child.errorOutput);
  return child.seconds;
}

}  // namespace

std::vector<ResultRow> MeasureBackup(const BenchSetup& setup, const SampleDossier& dossier, double dossierMiB) {
  std::vector<double> alone, withBackup, baseline, copyFirst, keptFirst;
  // The files the update keeps: the same file, length and time of last change after it.
  std::vector<std::string> kept;
  std::uint64_t keptBytes = 0;
  std::vector<std::uint8_t> buffer(kPlainCopyBlock);
  for (int r = 0; r < setup.runs; ++r) {
    BackupRun run = Prepare(setup, dossier);
    const std::map<std::string, FileState> found = ListFiles(run.folder);
    alone.push_back(Timed(setup, setup.updateExe, {"--no-window", kDossierCode, run.base}));
    if (r == 0) {
      for (const auto& [name, state] : ListFiles(run.folder)) {
        const auto was = found.find(name);
        if (was == found.end() || !(was->second == state)) continue;
        kept.push_back(name);
        keptBytes += state.size;
      }
    }

    run = Prepare(setup, dossier);
    withBackup.push_back(Timed(setup, setup.updateExe, {"--no-window", "--backup", run.backups, kDossierCode, run.base}));
    if (!setup.baselineExe.empty()) {
      run = Prepare(setup, dossier);
      baseline.push_back(Timed(setup, setup.baselineExe, {"--no-window", "--backup", run.backups, kDossierCode, run.base}));
    }

    // `cp -a`, then the whole file system flushed as the backup flushes its copies, then the
    // update.
    run = Prepare(setup, dossier);
    const auto start = std::chrono::steady_clock::now();
    Timed(setup, "/bin/cp", {"-a", run.folder, run.backups + "copy"});
    SyncFileSystem(run.backups);
    const double copied = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    copyFirst.push_back(copied + Timed(setup, setup.updateExe, {"--no-window", kDossierCode, run.base}));

    // The kept files alone, read once, written once and flushed at once, then the update.
    run = Prepare(setup, dossier);
    const auto keptStart = std::chrono::steady_clock::now();
    PlainCopyFiles(run.folder, kept, run.backups, buffer);
    const double keptCopied = std::chrono::duration<double>(std::chrono::steady_clock::now() - keptStart).count();
    keptFirst.push_back(keptCopied + Timed(setup, setup.updateExe, {"--no-window", kDossierCode, run.base}));
  }
  std::filesystem::remove_all(setup.work + "run/");
  std::filesystem::remove_all(setup.work + "backups/");

  const auto line = [&](std::string name, const std::vector<double>& times) {
    ResultRow row;
    row.group = "backup";
    row.name = std::move(name);
    row.subject = "v" + std::to_string(dossier.version) + ", " + std::to_string(dossier.bytes / (1 << 20)) + " MiB";
    row.dossierMiB = dossierMiB;
    row.version = dossier.version;
    row.runs = setup.runs;
    row.mibIn = static_cast<double>(dossier.bytes) / kMiB;
    SetTimes(row, times);
    row.plainSeconds = Median(alone);  // the ratio is to the update alone
    return row;
  };
  ResultRow update = line("update alone", alone);
  ResultRow backup = line("update --backup", withBackup);
  backup.goal = "ratio <= 1.2";
  backup.met = backup.Ratio() <= kBackupGoal;
  backup.note = "--backup on the dossier's file system; ratio: to the update alone";
  std::vector<ResultRow> rows{update, backup};
  if (!setup.baselineExe.empty()) {
    ResultRow before = line("update --backup, baseline", baseline);
    before.note = "the same with " + setup.baselineExe + ", run in turn with this build's";
    rows.push_back(before);
  }
  ResultRow copy = line("cp -a, then update", copyFirst);
  copy.note = "cp -a of the dossier folder and a flush of the file system, then the update; ratio: to the update alone";
  ResultRow floor = line("kept files copied, then update", keptFirst);
  floor.mibOut = static_cast<double>(keptBytes) / kMiB;
  floor.note = std::to_string(kept.size()) +
               " files the update keeps, copied (read once, written once, flushed at once), then the update: "
               "the least a backup without shared blocks costs; ratio: to the update alone";
  rows.push_back(copy);
  rows.push_back(floor);
  return rows;
}

}  // namespace du::bench
