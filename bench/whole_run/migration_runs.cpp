// Whole runs of the update: large dossiers run by the executable, a small one many times.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "run/migration.h"
#include "records/progress.h"
#include "whole_run/child_process.h"
#include "counting_file_system.h"
#include "whole_run/measurements.h"
#include "whole_run/plain_files.h"

namespace du::bench {
namespace {

// The limits that decide `met` in the rows below. The goals shown in the table ("ratio <= 1.3",
// "peak < 64 MiB", "< 0.1 s") are separate strings, to be changed along with these.
constexpr double kMigrationGoal = 1.3;
constexpr double kPeakGoalMiB = 64;
constexpr double kSmallDossierGoalSeconds = 0.1;

// Where a run works: a fresh copy of the sample dossier, in the page cache and flushed.
struct RunFolder {
  // `base` is what the executable is given, together with the dossier's code; `folder` is the
  // dossier itself inside it, used for listing files and for the run in this process.
  std::string base;
  std::string folder;
};

// Each call clears and refills the same place, so only one run folder exists at a time, and an
// earlier RunFolder then names the new copy. CopyFolder flushes before it returns, which keeps the
// writes of the copying out of the timed run.
RunFolder FreshCopy(const BenchSetup& setup, const SampleDossier& dossier) {
  RunFolder run{setup.work + "run/", setup.work + "run/S-VRN." + kDossierCode + "/"};
  std::filesystem::remove_all(run.base);
  CopyFolder(dossier.folder, run.folder);
  return run;
}

// The update of `run` by `program` (this build's by default, or the baseline's).
ChildRun RunUpdate(const BenchSetup& setup, const RunFolder& run, const std::string& program = {}) {
  const std::string& exe = program.empty() ? setup.updateExe : program;
  ChildRun child = RunChild(exe, {"--no-window", kDossierCode, run.base}, setup.work + "update-errors.txt");
  // A failed update stops the benchmark, so the time of a run that broke off early can't slip into
  // a median.
  if (child.exitStatus != 0) throw std::runtime_error(exe + " failed: " + child.errorOutput);
  return child;
}

// What one update inside this process gives beyond a child run: counts and times of single file
// operations, at the price of not including the start of a process.
struct InProcessRun {
  double seconds = 0;
  double cpuSeconds = 0;  // user and system time of this process during the run
  FileSystemCounts counts;
};

// The processor time used by this process since it started, user and system added; callers take
// the difference of two readings. RUSAGE_SELF leaves out child processes, so the updates run by
// RunUpdate don't count. A reading of 2 s and 500000 microseconds gives 2.5.
double CpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The update run in this process, through a file system that counts what it does.
InProcessRun RunInProcess(const RunFolder& run) {
  CountingFileSystem fs(PosixFileSystem());
  SilentProgress progress;
  Dossier dossier(fs, progress);
  dossier.code = kDossierCode;
  dossier.folder = run.folder;
  // The processor reading is taken outside the two clock readings, so that the call for it isn't
  // part of `seconds`.
  const double cpuStart = CpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  RunMigration(dossier);
  InProcessRun result;
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.cpuSeconds = CpuSeconds() - cpuStart;
  result.counts = fs.Counts();
  return result;
}

// The files of `before` that the run deleted or replaced.
std::vector<std::string> GoneFiles(const std::map<std::string, FileState>& before,
                                   const std::map<std::string, FileState>& after) {
  std::vector<std::string> gone;
  for (const auto& [name, state] : before) {
    const auto now = after.find(name);
    // A file of the same name with another inode is a new file put in place of the old one, whose
    // space had to be freed just as in a deletion. A file rewritten in place keeps its inode and
    // isn't listed.
    if (now == after.end() || now->second.inode != state.inode) gone.push_back(name);
  }
  return gone;
}

// Deletes those files from a fresh copy of the dossier, and returns the time it took.
double TimeDeletions(const BenchSetup& setup, const SampleDossier& dossier, const std::vector<std::string>& names) {
  // Works on a new copy because the run has already removed these files from its own. Settling
  // first keeps the writes of that copy out of the time. Only the removals are timed, with no
  // flush after them.
  const RunFolder run = FreshCopy(setup, dossier);
  Settle(run.folder, setup.settleSeconds);
  const auto start = std::chrono::steady_clock::now();
  for (const std::string& name : names) std::filesystem::remove(run.folder + name);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::filesystem::remove_all(run.base);
  return seconds;
}

// The wording matches the `subject` that Run builds for the check, so rows of one dossier read
// alike: version 0 with 12 trade dossiers and 30 records gives "v0, 12 trade doss., 30 rec/file".
std::string Describe(const SampleDossier& dossier) {
  return "v" + std::to_string(dossier.version) + ", " + std::to_string(dossier.tradeDossiers) + " trade doss., " +
         std::to_string(dossier.records) + " rec/file";
}

// printf formatting into a string, cut at 255 characters. The numbers pass through as they are, so
// each must have the type its place in the pattern asks for, such as double for %.2f.
template <class... Numbers>
std::string Format(const char* pattern, Numbers... numbers) {
  char text[256];
  std::snprintf(text, sizeof text, pattern, numbers...);
  return text;
}

}  // namespace

// Each round times the update on a fresh copy, finds what it produced, times a plain copy of just
// those files, and then times the deletions alone. Doing these in turn lets a slow spell of the
// machine touch them all instead of only one. A last run inside this process supplies the counts.
std::vector<ResultRow> MeasureMigration(const BenchSetup& setup, const SampleDossier& dossier, double dossierMiB) {
  const std::string plain = setup.work + "plain/";
  const std::string staged = setup.work + "staged/";
  // Allocated once for all rounds, so that no timed copy pays for the allocation.
  std::vector<std::uint8_t> buffer(kPlainCopyBlock);
  std::vector<double> times, plainTimes, deleteTimes, baselineTimes;
  double peak = 0, baselinePeak = 0;
  std::uint64_t produced = 0;
  std::size_t producedFiles = 0;
  for (int r = 0; r < setup.runs; ++r) {
    const RunFolder run = FreshCopy(setup, dossier);
    // Taken between the copy and the update: it is the state that the listing after the run is
    // compared with.
    const auto before = ListFiles(run.folder);
    Settle(run.folder, setup.settleSeconds);
    const ChildRun child = RunUpdate(setup, run);
    times.push_back(child.seconds);
    // Memory takes the worst of all runs, while times go by the median.
    peak = std::max(peak, child.peakMiB);

    const auto after = ListFiles(run.folder);
    const auto files = ProducedFiles(before, after);
    // Starts again in each round, so the rows carry the amount and the number of files of the last
    // run.
    produced = 0;
    std::vector<std::string> names;
    for (const auto& [name, size] : files) {
      produced += size;
      names.push_back(name);
    }
    producedFiles = files.size();

    // The plain copy starts as the update did: its input copied in by the kernel and flushed,
    // and nothing the update wrote left in the page cache (files just written through write()
    // slow the writes that follow them on this machine).
    Recreate(staged);
    // Has to come before the run folder is removed, as the produced files are read from there.
    StageFiles(run.folder, names, staged);
    std::filesystem::remove_all(run.base);
    // The empty folder must exist before Settle, which opens it, and before the copy, which only
    // creates files.
    Recreate(plain);
    Settle(plain, setup.settleSeconds);
    const auto start = std::chrono::steady_clock::now();
    // The timed copy includes its flush to disk, made once at the end.
    PlainCopyFiles(staged, names, plain, buffer);
    plainTimes.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    std::filesystem::remove_all(plain);
    std::filesystem::remove_all(staged);
    // Needs only the two listings, so the run folder may be gone by now; TimeDeletions makes its
    // own copy.
    deleteTimes.push_back(TimeDeletions(setup, dossier, GoneFiles(before, after)));

    // The baseline build on its own fresh copy, in turn with this build's runs, so that both
    // see the machine alike.
    if (!setup.baselineExe.empty()) {
      const RunFolder other = FreshCopy(setup, dossier);
      Settle(other.folder, setup.settleSeconds);
      const ChildRun baseline = RunUpdate(setup, other, setup.baselineExe);
      baselineTimes.push_back(baseline.seconds);
      baselinePeak = std::max(baselinePeak, baseline.peakMiB);
      std::filesystem::remove_all(other.base);
    }
  }
  std::filesystem::remove_all(plain);
  // One run more, not among the timed ones: its times go only into the flush columns and the note.
  const RunFolder last = FreshCopy(setup, dossier);
  Settle(last.folder, setup.settleSeconds);
  const InProcessRun counted = RunInProcess(last);
  std::filesystem::remove_all(setup.work + "run/");

  ResultRow row;
  row.group = "migration";
  row.name = "dossier-update";
  row.subject = Describe(dossier);
  row.dossierMiB = dossierMiB;
  row.version = dossier.version;
  row.runs = setup.runs;
  row.mibIn = static_cast<double>(dossier.bytes) / kMiB;
  row.mibOut = static_cast<double>(produced) / kMiB;
  SetTimes(row, times);
  row.plainSeconds = Median(plainTimes);
  row.deleteSeconds = Median(deleteTimes);
  row.peakMiB = peak;
  row.flushes = static_cast<double>(counted.counts.Flushes());
  row.flushSeconds = counted.counts.flushSeconds;
  row.goal = "ratio <= 1.3";
  // Asked only now that the times of both the update and the plain copy are in the row.
  row.met = row.Ratio() <= kMigrationGoal;
  // Compares the bytes written with the bytes kept: 300 MiB written for 200 MiB of produced files
  // shows as 1.50. The divisor is at least 1, so an update that produced nothing doesn't divide by
  // zero.
  const double written = static_cast<double>(counted.counts.bytesWritten);
  row.note = std::to_string(producedFiles) + " files produced; in-process run: " +
             Format("%.2f s (%.2f s processor), flushes %.3f s, deletions %.3f s, %.0f MiB written (%.2f x the files "
                    "produced), ", counted.seconds, counted.cpuSeconds, counted.counts.flushSeconds,
                    counted.counts.removeSeconds, written / kMiB,
                    written / static_cast<double>(std::max<std::uint64_t>(produced, 1))) +
             std::to_string(counted.counts.writes) + " writes, " + std::to_string(counted.counts.reads) + " reads";

  // Memory gets a row of its own because it has its own goal; Run picks it out by its group.
  ResultRow memory;
  memory.group = "peak memory";
  memory.name = "dossier-update";
  memory.subject = row.subject;
  memory.dossierMiB = dossierMiB;
  memory.version = dossier.version;
  memory.runs = setup.runs;
  memory.mibIn = row.mibIn;
  memory.peakMiB = peak;
  memory.goal = "peak < 64 MiB";
  memory.met = peak < kPeakGoalMiB;
  std::vector<ResultRow> rows{row, memory};
  if (!setup.baselineExe.empty()) {
    // Copied from the finished row, so it keeps the plain copy's time and the subject; what was
    // measured separately for the baseline is then replaced.
    ResultRow before = row;
    before.name = "dossier-update, baseline";
    SetTimes(before, baselineTimes);
    before.peakMiB = baselinePeak;
    before.flushes = kNone;  // counted for this build only
    before.flushSeconds = kNone;
    before.goal.clear();
    before.note = "the same with " + setup.baselineExe + ", run in turn with this build's; ratio: to the same plain copy";
    // Puts the baseline right after this build's time, ahead of the memory row.
    rows.insert(rows.begin() + 1, before);
  }
  return rows;
}

// Runs three series one after the other: whole updates as child processes, bare process starts,
// and updates inside this process. Together they show where the time of a small dossier goes.
// There is no pause before each run, unlike with the large ones. A baseline takes turns with this
// build in the first two series.
std::vector<ResultRow> MeasureSmallDossier(const BenchSetup& setup, const SampleDossier& dossier, int runs) {
  std::vector<double> whole, starts, inProcess, flushTimes, flushCounts, removeTimes, removeCounts, work, cpu;
  std::vector<double> baselineWhole, baselineStarts;
  double peak = 0, startPeak = 0;
  for (int r = 0; r < runs; ++r) {
    // The fresh copy is complete before RunUpdate is entered, so making it isn't part of the
    // child's time.
    const ChildRun child = RunUpdate(setup, FreshCopy(setup, dossier));
    whole.push_back(child.seconds);
    peak = std::max(peak, child.peakMiB);
    if (!setup.baselineExe.empty()) {
      baselineWhole.push_back(RunUpdate(setup, FreshCopy(setup, dossier), setup.baselineExe).seconds);
    }
  }
  for (int r = 0; r < runs; ++r) {
    // Printing the version touches no dossier, which leaves the cost of starting the program.
    const ChildRun start = RunChild(setup.updateExe, {"--version"}, setup.work + "update-errors.txt");
    starts.push_back(start.seconds);
    startPeak = std::max(startPeak, start.peakMiB);
    if (!setup.baselineExe.empty()) {
      baselineStarts.push_back(RunChild(setup.baselineExe, {"--version"}, setup.work + "update-errors.txt").seconds);
    }
  }
  for (int r = 0; r < runs; ++r) {
    const InProcessRun counted = RunInProcess(FreshCopy(setup, dossier));
    inProcess.push_back(counted.seconds);
    flushTimes.push_back(counted.counts.flushSeconds);
    flushCounts.push_back(static_cast<double>(counted.counts.Flushes()));
    removeTimes.push_back(counted.counts.removeSeconds);
    removeCounts.push_back(static_cast<double>(counted.counts.removes));
    // What is left once flushes and deletions are taken off, ordinary reads and writes included:
    // 0.050 s with 0.020 s of flushes and 0.005 s of deletions leaves 0.025 s.
    work.push_back(counted.seconds - counted.counts.flushSeconds - counted.counts.removeSeconds);
    cpu.push_back(counted.cpuSeconds);
  }
  std::filesystem::remove_all(setup.work + "run/");

  // Fills the columns that all rows of this dossier share; each row then adds or replaces its own.
  const auto line = [&](std::string name, double seconds) {
    ResultRow row;
    row.group = "small dossier";
    row.name = std::move(name);
    row.subject = Describe(dossier);
    row.dossierMiB = static_cast<double>(dossier.bytes) / kMiB;
    row.version = dossier.version;
    row.runs = runs;
    row.seconds = seconds;
    return row;
  };
  // The 0 only holds the place until SetTimes receives the times of all runs.
  ResultRow total = line("whole run (child)", 0);
  SetTimes(total, whole);
  total.peakMiB = peak;
  total.goal = "< 0.1 s";
  total.met = total.seconds < kSmallDossierGoalSeconds;
  ResultRow start = line("process start", Median(starts));
  start.subject = "dossier-update --version";
  start.peakMiB = startPeak;
  ResultRow flushes = line("flushes (in-process)", Median(flushTimes));
  flushes.flushes = Median(flushCounts);
  flushes.flushSeconds = flushes.seconds;
  // The median time over the median count, not a median of single flushes: 0.030 s over 12 flushes
  // gives 2.50 ms. The lower bound of 1 covers a run with no flushes, and the same goes for the
  // deletions below.
  flushes.note = Format("%.2f ms per flush", 1000 * Median(flushTimes) / std::max(1.0, Median(flushCounts)));
  ResultRow removes = line("deletions (in-process)", Median(removeTimes));
  removes.note = Format("%.0f files deleted, %.2f ms each", Median(removeCounts),
                        1000 * Median(removeTimes) / std::max(1.0, Median(removeCounts)));
  ResultRow conversion = line("work (in-process)", Median(work));
  conversion.note = Format("the in-process run but its flushes and deletions; %.1f ms of processor time in all",
                           1000 * Median(cpu));
  ResultRow inside = line("in-process total", Median(inProcess));
  std::vector<ResultRow> rows{total, start, flushes, removes, conversion, inside};
  if (!setup.baselineExe.empty()) {
    ResultRow before = line("whole run (child), baseline", 0);
    SetTimes(before, baselineWhole);
    before.note = "the same with " + setup.baselineExe + ", run in turn with this build's";
    ResultRow beforeStart = line("process start, baseline", Median(baselineStarts));
    beforeStart.subject = "dossier-update --version";
    beforeStart.note = before.note;
    rows.insert(rows.begin() + 1, before);
    // Counts on the insertion just made: the total is now at 0, its baseline at 1 and the process
    // start at 2, so place 3 is right behind the start it belongs to.
    rows.insert(rows.begin() + 3, beforeStart);
  }
  return rows;
}

}  // namespace du::bench
