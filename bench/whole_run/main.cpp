// dossier-bench: how close the update comes to a plain copy of the same bytes, on large
// sample dossiers and on a small one run many times. Usage: dossier-bench --help.
#include <charconv>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "whole_run/measurements.h"
#include "whole_run/plain_files.h"
#include "whole_run/report.h"
#include "whole_run/sample_dossiers.h"

namespace du::bench {
namespace {

// main prints this text on standard output for --help, and on standard error after the message of
// any std::invalid_argument. The defaults it quotes are written by hand beside those in Options,
// so a changed default has to be changed in both places.
constexpr const char* kUsage =
    "usage: dossier-bench [--sizes MIB,MIB] [--runs N] [--small-mib MIB] [--small-runs N]\n"
    "                     [--batch-dossiers N] [--batch-only] [--check-only] [--backup-only]\n"
    "                     [--check-file-mib MIB] [--backup-name NAME] [--baseline-update EXE]\n"
    "                     [--work DIR] [--results DIR] [--keep]\n"
    "  Writes sample dossiers of version 0 and 150 of each size (default 100,1024 MiB), then\n"
    "  times on them each copy scheme, the whole update and its peak memory against plain\n"
    "  copies of the same bytes (median of --runs runs, default 7), and a small dossier\n"
    "  (default 4 MiB) updated --small-runs times (default 200). Every run starts from a\n"
    "  fresh copy of its input that is in the page cache and already flushed to disk; runs\n"
    "  --batch-dossiers small dossiers (default 200) as one batch, a job per core, against\n"
    "  as many single runs one after the other (--batch-only: that figure alone); runs\n"
    "  on large files and dossiers also wait half a second for the disk to settle first.\n"
    "  The check (--check) of the version-0 dossiers and of small dossiers each holding one\n"
    "  file of --check-file-mib (default 400) gives its peak memory (--check-only: that alone).\n"
    "  The update with --backup on the same file system, cp -a followed by the update, and a\n"
    "  flushed copy of the files the update keeps followed by the update, are timed against\n"
    "  the update alone on the same dossiers, in turn (--backup-only: that alone,\n"
    "  written to NAME.csv and NAME-run-info.txt, default backup); --baseline-update times\n"
    "  another dossier-update build in turn with this one's: the update and its --backup.\n"
    "  Prints one table and writes results.csv, throughput.svg and run-info.txt to --results.\n"
    "  The dossiers go to --work (default: bench-data in the build folder) and are removed\n"
    "  at the end unless --keep is given.\n";

// What the command line can set; ParseOptions starts from these defaults and overwrites what it is
// given. The three "only" flags narrow Run to one kind of measurement and also choose the names of
// the files written, so that a partial run doesn't overwrite results.csv.
struct Options {
  std::vector<int> sizesMiB{100, 1024};
  int runs = 7;
  int smallMiB = 4;
  int smallRuns = 200;
  int batchDossiers = 200;
  bool batchOnly = false;
  bool checkOnly = false;
  bool backupOnly = false;
  int checkFileMiB = 400;
  std::string backupName = "backup";
  std::string baselineUpdate;
  // The two folder defaults are macros given by the build. ParseOptions makes sure that `work`
  // ends with a slash, as paths are made by appending to it; `results` is kept as given, and Run
  // puts the slash in itself.
  std::string work = DU_BENCH_WORK;
  std::string results = DU_BENCH_RESULTS;
  bool keep = false;
};

// Reads a whole number of 1 or more. Going through std::from_chars means that leading blanks and a
// plus sign are refused and that a number too large for int comes back as an error. The exception
// type matters: main answers std::invalid_argument with the usage text.
int ParseInt(std::string_view option, std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end pointer has to reach the end of the text: "7x" parses as 7 but stops one character
  // early, so it is refused.
  if (error != std::errc() || end != text.data() + text.size() || value <= 0) {
    throw std::invalid_argument(std::string(option) + " wants a positive number, not '" + std::string(text) + "'");
  }
  return value;
}

// Goes through the arguments once, left to right, so when an option is repeated the later value
// wins. Flags are dealt with first and `continue`; whatever gets past them consumes the next
// argument as its value.
Options ParseOptions(const std::vector<std::string_view>& arguments) {
  Options options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view option = arguments[i];
    if (option == "--keep") {
      options.keep = true;
      continue;
    }
    if (option == "--batch-only") {
      options.batchOnly = true;
      continue;
    }
    if (option == "--check-only") {
      options.checkOnly = true;
      continue;
    }
    if (option == "--backup-only") {
      options.backupOnly = true;
      continue;
    }
    // A new flag without a value has to be handled above this point, or it would swallow the
    // argument that follows it.
    if (i + 1 >= arguments.size()) throw std::invalid_argument(std::string(option) + " wants a value");
    const std::string_view value = arguments[++i];
    if (option == "--sizes") {
      // The given sizes replace the default list instead of being added to it.
      options.sizesMiB.clear();
      std::size_t from = 0;
      // Takes one piece per turn. "100,1024" has 8 characters: the comma at 3 gives 100 and `from`
      // 4; then no comma is found, the minimum gives 8, 1024 is read and `from` becomes 9, which
      // ends the loop. The test is <= so that "100," still yields its empty last piece, which
      // ParseInt refuses.
      while (from <= value.size()) {
        const std::size_t comma = std::min(value.find(',', from), value.size());
        options.sizesMiB.push_back(ParseInt(option, value.substr(from, comma - from)));
        from = comma + 1;
      }
    } else if (option == "--runs") {
      options.runs = ParseInt(option, value);
    } else if (option == "--small-mib") {
      options.smallMiB = ParseInt(option, value);
    } else if (option == "--small-runs") {
      options.smallRuns = ParseInt(option, value);
    } else if (option == "--check-file-mib") {
      options.checkFileMiB = ParseInt(option, value);
    } else if (option == "--batch-dossiers") {
      options.batchDossiers = ParseInt(option, value);
    } else if (option == "--work") {
      options.work = value;
    } else if (option == "--backup-name") {
      // The name is appended to the results folder and given its endings in Run; a slash in it
      // would point into some other folder.
      if (value.find('/') != std::string_view::npos) {
        throw std::invalid_argument("--backup-name wants a file name, not '" + std::string(value) + "'");
      }
      options.backupName = value;
    } else if (option == "--baseline-update") {
      options.baselineUpdate = value;
    } else if (option == "--results") {
      options.results = value;
    } else {
      throw std::invalid_argument("unknown option '" + std::string(option) + "'");
    }
  }
  if (!options.work.ends_with('/')) options.work += '/';
  return options;
}

// The first three fields of /proc/loadavg, the averages over 1, 5 and 15 minutes. Run notes them
// at the start and at the end, so that a reader can tell whether the machine was busy with other
// work. If the file can't be read the strings stay empty and the run goes on.
std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// Local time, for people to read; the measurements take their times from a steady clock instead.
// The text has 19 characters and fits the buffer with its closing null.
std::string Now() {
  const std::time_t now = std::time(nullptr);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
  return text;
}

// The dossiers and their copies take about five times the largest dossier at once, and the
// smaller dossiers stay beside it.
void CheckFreeSpace(const Options& options) {
  // Counted in MiB up to the multiplication by kMiB. With the default sizes, two dossiers each of
  // 100 and 1024 make 2248, five times the largest adds 5120 and a reserve of 1024 makes 8392,
  // which the message rounds down to 8 GiB.
  std::uint64_t needed = 0;
  for (const int size : options.sizesMiB) needed += static_cast<std::uint64_t>(size) * 2;
  std::uint64_t largest = 0;
  for (const int size : options.sizesMiB) largest = std::max<std::uint64_t>(largest, static_cast<std::uint64_t>(size));
  needed = (needed + 5 * largest + 1024) * static_cast<std::uint64_t>(kMiB);
  // As `work` ends with a slash, the first parent_path only drops that slash and the second gives
  // the folder that holds it.
  const std::uint64_t free = FreeBytes(std::filesystem::path(options.work).parent_path().parent_path().string());
  if (free < needed) {
    throw std::runtime_error("the benchmark needs about " + std::to_string(needed >> 30) + " GiB free beside '" +
                             options.work + "', " + std::to_string(free >> 30) + " GiB are");
  }
}

// Measures everything first and writes the result files last. Large dossiers come first, one size
// after another, then the check of large files, the small dossiers and the batch; each "only" flag
// skips the parts it doesn't need. A measurement that throws ends the run through main, before any
// result file is written.
int Run(const Options& options) {
  std::filesystem::create_directories(options.work);
  // The estimate is made from --sizes, and a batch-only run writes none of those dossiers.
  if (!options.batchOnly) CheckFreeSpace(options);
  std::filesystem::create_directories(options.results);
  BenchSetup setup;
  setup.updateExe = DU_UPDATE_EXE;
  setup.sampleExe = DU_SAMPLE_EXE;
  setup.work = options.work;
  setup.runs = options.runs;
  setup.baselineExe = options.baselineUpdate;
  // Gathers the text of the run-info file. The same lines go to the console as they arise, so a
  // long run shows where it is.
  std::ostringstream info;
  info << "started " << Now() << ", load average " << LoadAverage() << '\n';
  info << "work folder " << options.work << " on " << FileSystemType(options.work) << '\n';
  if (!setup.baselineExe.empty()) info << "baseline: " << setup.baselineExe << '\n';
  std::cout << info.str() << std::flush;

  // Kept apart by kind, because the loop goes by size while the table is to be ordered by kind of
  // measurement.
  std::vector<ResultRow> schemes, migrations, checks, backups;
  // An empty list makes a batch-only run pass over the whole loop.
  for (const int size : options.batchOnly ? std::vector<int>{} : options.sizesMiB) {
    const auto bytes = static_cast<std::uint64_t>(size) * static_cast<std::uint64_t>(kMiB);
    const std::string prefix = options.work + "dossier-" + std::to_string(size);
    const auto tell = [&](const SampleDossier& d) {
      std::ostringstream line;
      line << "dossier of " << size << " MiB, version " << d.version << ": " << d.bytes / (1 << 20) << " MiB, "
           << d.tradeDossiers << " trade dossiers, --records " << d.records << '\n';
      info << line.str();
      std::cout << line.str() << std::flush;
    };
    // The version-0 dossier is needed in each mode that reaches this loop; the version-150 one is
    // written further down, only where it is used.
    const SampleDossier oldest = WriteSizedDossier(setup.sampleExe, prefix + "-v0/", 0, bytes);
    tell(oldest);
    // Backup-only goes its own way here: it needs both dossiers but neither the check nor the copy
    // schemes.
    if (options.backupOnly) {
      const SampleDossier recent = WriteSizedDossier(setup.sampleExe, prefix + "-v150/", 150, bytes);
      tell(recent);
      for (const SampleDossier* d : {&oldest, &recent}) {
        for (ResultRow& row : MeasureBackup(setup, *d, size)) backups.push_back(std::move(row));
      }
      // Both dossiers of a size go before the next size is written, which keeps the disk use down.
      std::filesystem::remove_all(oldest.base);
      std::filesystem::remove_all(recent.base);
      continue;
    }
    const std::string subject = "v0, " + std::to_string(oldest.tradeDossiers) + " trade doss., " +
                                std::to_string(oldest.records) + " rec/file";
    // The check is measured on version 0 alone. It comes before the second dossier is written, so
    // that a check-only run can stop here without paying for it.
    checks.push_back(MeasureCheck(setup, oldest, size, subject));
    if (options.checkOnly) {
      std::filesystem::remove_all(oldest.base);
      continue;
    }
    const SampleDossier recent = WriteSizedDossier(setup.sampleExe, prefix + "-v150/", 150, bytes);
    tell(recent);
    for (ResultRow& row : MeasureCopySchemes(setup, oldest, recent, size)) schemes.push_back(std::move(row));
    for (const SampleDossier* d : {&oldest, &recent}) {
      for (ResultRow& row : MeasureMigration(setup, *d, size)) migrations.push_back(std::move(row));
      for (ResultRow& row : MeasureBackup(setup, *d, size)) backups.push_back(std::move(row));
    }
    std::filesystem::remove_all(oldest.base);
    std::filesystem::remove_all(recent.base);
  }

  // This makes its own dossiers from --check-file-mib and doesn't depend on --sizes, so it runs
  // once, outside the loop.
  if (!options.batchOnly && !options.backupOnly) {
    for (ResultRow& row : MeasureCheckOfLargeFiles(setup, options.checkFileMiB)) checks.push_back(std::move(row));
  }

  // From here on the order of appending is the order of the table: copy schemes, migration, peak
  // memory, backups, checks, small dossiers, batch.
  std::vector<ResultRow> rows = schemes;
  // MeasureMigration returns times and peak memory mixed for each dossier; two passes put the
  // times of all sizes together, then the memory of all sizes. The strings must match the groups
  // set there: a row of any other group would be dropped without a word.
  for (const char* group : {"migration", "peak memory"}) {
    for (const ResultRow& row : migrations) {
      if (row.group == group) rows.push_back(row);
    }
  }
  rows.insert(rows.end(), backups.begin(), backups.end());
  rows.insert(rows.end(), checks.begin(), checks.end());
  const auto smallBytes = static_cast<std::uint64_t>(options.smallMiB) * static_cast<std::uint64_t>(kMiB);
  const bool alone = options.batchOnly || options.checkOnly || options.backupOnly;
  // Each of the three partial modes skips the small dossiers altogether.
  for (const int version : alone ? std::vector<int>{} : std::vector<int>{0, 150}) {
    const SampleDossier small = WriteSizedDossier(setup.sampleExe, options.work + "small-v" + std::to_string(version) + "/",
                                                  version, smallBytes);
    for (ResultRow& row : MeasureSmallDossier(setup, small, options.smallRuns)) rows.push_back(std::move(row));
    std::filesystem::remove_all(small.base);
  }
  if (!options.checkOnly && !options.backupOnly) {
    // The batch uses version 0 with 20 records. It runs in a full run as well as in a batch-only
    // one.
    for (ResultRow& row : MeasureBatch(setup, options.batchDossiers, 0, 20)) rows.push_back(std::move(row));
  }
  if (!options.keep) std::filesystem::remove_all(options.work);

  const std::string ended = "ended " + Now() + ", load average " + LoadAverage() + "\n";
  // Has to be added before the branches below, since each of them writes `info` to its own file
  // and returns.
  info << ended;
  PrintTable(rows, std::cout);
  std::cout << ended;
  if (options.batchOnly) {
    // The batch figure alone leaves the full run's results as they are.
    WriteCsv(rows, options.results + "/batch.csv");
    std::ofstream(options.results + "/batch-run-info.txt") << info.str();
    std::cout << "written: " << options.results << "/batch.csv, batch-run-info.txt\n";
    return 0;
  }
  if (options.backupOnly) {
    // The backup's figures alone leave the full run's results as they are.
    const std::string& name = options.backupName;
    WriteCsv(rows, options.results + "/" + name + ".csv");
    std::ofstream(options.results + "/" + name + "-run-info.txt") << info.str();
    std::cout << "written: " << options.results << "/" << name << ".csv, " << name << "-run-info.txt\n";
    return 0;
  }
  if (options.checkOnly) {
    // The check's figures alone leave the full run's results as they are.
    WriteCsv(rows, options.results + "/check.csv");
    std::ofstream(options.results + "/check-run-info.txt") << info.str();
    std::cout << "written: " << options.results << "/check.csv, check-run-info.txt\n";
    return 0;
  }
  // Only a full run gets here, and only it draws the chart.
  WriteCsv(rows, options.results + "/results.csv");
  WriteSvgChart(rows, options.results + "/throughput.svg");
  std::ofstream(options.results + "/run-info.txt") << info.str();
  std::cout << "written: " << options.results << "/results.csv, throughput.svg, run-info.txt\n";
  return 0;
}

}  // namespace
}  // namespace du::bench

int main(int argc, char** argv) {
  // The views point into argv, which lasts as long as the process, so they may be kept without
  // copying.
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  // --help counts only as the sole argument; ParseOptions doesn't know it.
  if (arguments.size() == 1 && arguments[0] == "--help") {
    std::cout << du::bench::kUsage;
    return 0;
  }
  try {
    return du::bench::Run(du::bench::ParseOptions(arguments));
  } catch (const std::invalid_argument& error) {
    // This handler has to stand before the general one, because std::invalid_argument is itself a
    // std::exception. A wrong command line gets the usage text; a failure during the run gets its
    // message alone.
    std::cerr << "dossier-bench: " << error.what() << '\n' << du::bench::kUsage;
    return 1;
  } catch (const std::exception& error) {
    std::cerr << "dossier-bench: " << error.what() << '\n';
    return 1;
  }
}
