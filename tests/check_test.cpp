// The check: what an update would do, told without changing anything, and told exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#ifndef _WIN32
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "app/check_text.h"
#include "run/batch_check.h"
#include "run/command_line.h"
#include "records/folder_copying.h"
#include "run/dossier_check.h"
#include "conversions/catalogue.h"
#include "tests/check_prediction.h"
#include "tests/crash_scenarios.h"
#include "tests/test_support.h"
#include "tools/sample_writer.h"

namespace du {
namespace {

using test::ByteString;

// Each scenario gets its own base folder, because the helper first checks the dossier and then
// really updates it, comparing the names and lengths of the files left with those predicted.
TEST(Check, PredictsTheFolderEveryUpdateLeavesAndChangesNothing) {
  std::vector<test::CrashScenario> scenarios = test::SampleScenarios(7);
  scenarios.push_back(test::EmptyFolderScenario());
  scenarios.push_back(test::LeftoverScenario());
  for (const test::CrashScenario& scenario : scenarios) {
    test::TempFolder base;
    scenario.write(base.Path());
    test::ExpectCheckPredictsUpdate("ABC", base.Path(), scenario.name);
  }
}

TEST(Check, PredictsDamagedDossiersAndInterruptedUpdates) {
  struct Case {
    std::string name;
    std::function<void(const std::string& folder)> damage;
  };
  const std::vector<Case> cases{
      {"partial trailing records", [](const std::string& folder) {
         for (const char* name : {"C995_CLI.001", "S-VRN21.ABC", "C204_BNQ.ABC"}) {
           std::ofstream(folder + name, std::ios::app | std::ios::binary) << "xyz";
         }
       }},
      {"short header", [](const std::string& folder) { std::filesystem::resize_file(folder + "S-VRN_NM.ABC", 100); }},
      {"no header", [](const std::string& folder) { std::filesystem::remove(folder + "S-VRN_NM.ABC"); }},
      {"leftovers of an interrupted run", [](const std::string& folder) {
         test::WriteFile(folder + "CLIEN_55.001.dossier-update-new", "half");
         test::WriteFile(folder + "C203_FCT.001.dossier-update-tmp", "half");
       }},
      {"unknown file", [](const std::string& folder) { test::WriteFile(folder + "NOTES.TXT", "notes"); }},
      // Named as the update names its files, but no file it can remove as its own leftover.
      {"folder under a shadow file's name", [](const std::string& folder) {
         std::filesystem::create_directory(test::NativePath(folder + "C995_CLI.001.dossier-update-new"));
       }},
      {"too many records for a 16-bit count", [](const std::string& folder) {
         test::WriteFile(folder + "C995_CLI.001", ByteString(390 * 32768, 'c'));
       }},
  };
  for (const Case& c : cases) {
    test::TempFolder base;
    test::SampleScenarios(5).front().write(base.Path());  // version 0: every stage runs
    c.damage(base.Path() + "S-VRN.ABC/");
    test::ExpectCheckPredictsUpdate("ABC", base.Path(), c.name);
  }

  // An update interrupted after its journal was written: the check sees it finished.
  test::TempFolder base;
  test::SampleScenarios(5).back().write(base.Path());
  test::CrashDuringCommit(base.Path());
  test::ExpectCheckPredictsUpdate("ABC", base.Path(), "interrupted commit");
}

// Runs the check alone, in this process and on the real file system, so a test can look at the
// report itself; no update follows.
CheckReport CheckIn(const std::string& base) {
  SilentProgress progress;
  Dossier dossier(SystemFileSystem(), progress);
  const DossierLocation location = LocateDossier("ABC", base);
  dossier.code = location.code;
  dossier.folder = location.folder;
  return CheckDossier(dossier);
}

// The file name must match exactly but the words need only occur in the message, so the rest of
// its wording can change without breaking the tests.
bool HasNote(const std::vector<CheckNote>& notes, const std::string& file, const std::string& words) {
  return std::any_of(notes.begin(), notes.end(), [&](const CheckNote& note) {
    return note.file == file && note.message.find(words) != std::string::npos;
  });
}

TEST(Check, WarnsOfWhatAPersonShouldKnowBeforeTheUpdate) {
  test::TempFolder base;
  test::SampleScenarios(5).front().write(base.Path());
  const std::string folder = base.Path() + "S-VRN.ABC/";
  std::ofstream(folder + "C995_CLI.001", std::ios::app | std::ios::binary) << "xyz";
  test::WriteFile(folder + "CLIEN_73.001", ByteString(622 * 2, ' '));  // a later layout, filled already
  test::WriteFile(folder + "C994_FCT.001.dossier-update-new", "half");
  test::WriteFile(folder + "NOTES.TXT", "notes");
#ifndef _WIN32  // Windows lets no ordinary user make a link
  std::filesystem::create_symlink("/etc/hostname", folder + "LINK.ABC");
#endif
  ByteString tradeDossiers = test::ReadFile(folder + "C983_DOS.ABC");
  tradeDossiers += tradeDossiers.substr(0, 542);  // a second trade dossier "001"
  test::WriteFile(folder + "C983_DOS.ABC", tradeDossiers);

  const CheckReport report = CheckIn(base.Path());
  EXPECT_EQ(report.GetOutcome(), CheckReport::Outcome::kWarnings) << CheckReportText(report, true);
  EXPECT_EQ(report.ExitStatus(), 2);
  EXPECT_TRUE(HasNote(report.warnings, "C995_CLI.001", "3 bytes")) << CheckReportText(report, true);
  EXPECT_TRUE(HasNote(report.warnings, "C994_FCT.001.dossier-update-new", "interrupted update"));
  EXPECT_TRUE(HasNote(report.warnings, "NOTES.TXT", "not a file of the dossier"));
#ifndef _WIN32
  EXPECT_TRUE(HasNote(report.warnings, "LINK.ABC", "symbolic link"));
#endif
  EXPECT_TRUE(HasNote(report.warnings, "C983_DOS.ABC", "same trade-dossier code '001'"));
  EXPECT_TRUE(report.blockers.empty());

  // An old file of the folder that stays beside its filled new file (version 119: the
  // customers are widened from "CLIEN_55." to "CLIEN_73.").
  test::TempFolder older;
  test::SampleScenarios(5)[4].write(older.Path());
  test::WriteFile(older.Path() + "S-VRN.ABC/CLIEN_73.001", ByteString(622 * 2, ' '));
  const CheckReport kept = CheckIn(older.Path());
  EXPECT_TRUE(HasNote(kept.warnings, "CLIEN_55.001", "'CLIEN_73.001' already holds 2 records")) << CheckReportText(kept, true);
  EXPECT_TRUE(kept.after.contains("CLIEN_55.001"));

#ifndef _WIN32  // Windows finds a name in any letter case
  // A file the update reads, present only under a name in another letter case, stops the
  // run before anything changes: the check says so with the run's own message.
  test::TempFolder lowerCase;
  test::SampleScenarios(5).front().write(lowerCase.Path());
  const std::string lowerFolder = lowerCase.Path() + "S-VRN.ABC/";
  std::filesystem::rename(lowerFolder + "C204_BNQ.ABC", lowerFolder + "c204_bnq.abc");
  const CheckReport blocked = CheckIn(lowerCase.Path());
  EXPECT_EQ(blocked.GetOutcome(), CheckReport::Outcome::kBlocked) << CheckReportText(blocked, true);
  ASSERT_EQ(blocked.blockers.size(), 1U) << CheckReportText(blocked, true);
  EXPECT_NE(blocked.blockers[0].message.find("'c204_bnq.abc', whose name differs only in letter case"), std::string::npos)
      << CheckReportText(blocked, true);
#endif
}

TEST(Check, BlockersCarryTheUpdatesOwnMessage) {
  test::TempFolder base;
  test::SampleScenarios(5).front().write(base.Path());
  const std::string folder = base.Path() + "S-VRN.ABC/";
  test::WriteFile(folder + "C995_CLI.001", ByteString(390 * 32768, 'c'));
  const CheckReport tooMany = CheckIn(base.Path());
  const test::RunResult run = test::RunUpdate("ABC", base.Path());
  ASSERT_EQ(run.exitStatus, 1);
  ASSERT_EQ(tooMany.blockers.size(), 1U) << CheckReportText(tooMany, true);
  EXPECT_EQ(tooMany.blockers[0].file, "C995_CLI.001");
  EXPECT_NE(run.errorOutput.find(tooMany.blockers[0].message), std::string::npos) << run.errorOutput;
  EXPECT_EQ(tooMany.ExitStatus(), 1);

  // Another run holds the dossier: the check says so, and takes no lock itself.
  test::WriteFile(folder + "C995_CLI.001", "");
  std::unique_ptr<File> header = SystemFileSystem().Open(folder + "S-VRN_NM.ABC", OpenMode::kRead);
  ASSERT_TRUE(header->TryLockExclusive());
  const CheckReport locked = CheckIn(base.Path());
  header.reset();
  ASSERT_EQ(locked.blockers.size(), 1U) << CheckReportText(locked, true);
  // Another run of this process, when the system's list of locks names it; else one it does not name.
  const std::string& said = locked.blockers[0].message;
  EXPECT_TRUE(said.find("is being updated by another run") != std::string::npos ||
              said.find("is locked by another run or another program, which the system does not name") != std::string::npos)
      << said;
  EXPECT_EQ(CheckIn(base.Path()).ExitStatus(), 0) << "the check let go of the lock it tried";
}

#ifndef _WIN32
// Marks a file or a folder immutable (or `mark`), or takes the mark away; false where the
// system does not let it.
bool SetImmutable(const std::string& path, bool on, int mark = FS_IMMUTABLE_FL) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = on ? (flags | mark) : (flags & ~mark);
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return done;
}

// What a run of the check and then of the update printed, run as the user of the cases.
struct CheckThenUpdate {
  int check = -1;
  int update = -1;
  std::string checkOutput;
  std::string updateError;
};

// Runs `--check` and then the update of dossier "ABC" of `base`: as root, both as another user
// (who owns nothing there unless a case gives it), each told through a file of `scratch`.
CheckThenUpdate CheckThenUpdateAsCaseUser(const std::string& base, const std::string& scratch) {
  const auto both = [&] {
    const test::RunResult check = test::RunProgram(DU_UPDATE_EXE, {"--check", "ABC", base});
    const test::RunResult update = test::RunUpdate("ABC", base);
    return CheckThenUpdate{check.exitStatus, update.exitStatus, check.output, update.errorOutput};
  };
  if (!test::RunningAsRoot()) return both();
  const bool ran = test::AsOtherUser([&] {
    const CheckThenUpdate result = both();
    test::WriteFile(scratch + "check", std::to_string(result.check) + "\n" + result.checkOutput);
    test::WriteFile(scratch + "update", std::to_string(result.update) + "\n" + result.updateError);
  });
  if (!ran) return {};
  const auto split = [](const std::string& text, int& status, std::string& rest) {
    const std::size_t end = text.find('\n');
    status = std::stoi(text.substr(0, end));
    rest = text.substr(end + 1);
  };
  CheckThenUpdate result;
  split(test::ReadFile(scratch + "check"), result.check, result.checkOutput);
  split(test::ReadFile(scratch + "update"), result.update, result.updateError);
  return result;
}

// The check never says a dossier can be updated when its update then fails for a reason that
// could be known beforehand: in each case it is blocked exactly when the update fails, with
// the update's own words, and a failed update leaves the dossier as it was.
TEST(Check, IsBlockedExactlyWhenTheUpdateFails) {
  const bool root = test::RunningAsRoot();
  // As root the cases run as another user, to whom a case gives the dossier; otherwise as this
  // user, from whom a case takes the folder's write permission.
  const auto giveToUser = [root](const std::string& folder) {
    if (!root) return;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      ASSERT_EQ(::lchown(entry.path().c_str(), test::kOtherUser, test::kOtherUser), 0);
    }
    ASSERT_EQ(::chown(folder.c_str(), test::kOtherUser, test::kOtherUser), 0);
  };
  const auto takeWriting = [root](const std::string& folder) {
    // Root's folder is not the other user's; this user's folder loses its write permission.
    if (!root) ::chmod(folder.c_str(), 0555);
  };
  // What another program holds while the runs happen.
  using Held = std::shared_ptr<File>;
  const auto holdLocked = [&](const std::string& folder) -> Held {
    giveToUser(folder);
    Held header = SystemFileSystem().Open(folder + "S-VRN_NM.ABC", OpenMode::kRead);
    EXPECT_TRUE(header->TryLockExclusive());
    return header;
  };
  const auto holdForWriting = [&](const std::string& folder) -> Held {
    giveToUser(folder);
    return SystemFileSystem().Open(folder + "C201_CDM.001", OpenMode::kCreate);
  };
  struct Case {
    std::string name;
    std::function<Held(const std::string& folder)> arrange;
    bool fails;
    std::string said;  // in the failure's message
  };
  const auto only = [](auto arrange) {
    return [arrange](const std::string& folder) -> Held {
      arrange(folder);
      return nullptr;
    };
  };
  std::vector<Case> cases{
      {"a dossier the user may change", only(giveToUser), false, ""},
      {"a folder the user may not write in", only(takeWriting), true,
       root ? "the folder belongs to root: run the update as that user, or as root"
            : "give its owner write permission on the folder, or run the update as root"},
      {"a folder without a header that the user may not write in", only([&](const std::string& folder) {
         std::filesystem::remove(folder + "S-VRN_NM.ABC");
         takeWriting(folder);
       }),
       true, "may not create, rename or remove files in its folder (Permission denied)"},
      {"a data file the user may not read", only([&](const std::string& folder) {
         giveToUser(folder);
         if (root) {
           ASSERT_EQ(::chown((folder + "C201_CDM.001").c_str(), 0, 0), 0);
         }
         ::chmod((folder + "C201_CDM.001").c_str(), 0);
       }),
       true, "C201_CDM.001"},
      {"a dossier already current in a folder the user may not write in", only([&](const std::string& folder) {
         test::TempFolder current;
         test::SampleScenarios(5).front().write(current.Path());
         ASSERT_EQ(test::RunUpdate("ABC", current.Path()).exitStatus, 0);
         std::filesystem::remove_all(folder);
         std::filesystem::copy(current.Path() + "S-VRN.ABC", folder);
         takeWriting(folder);
       }),
       false, ""},
      {"a dossier whose header another program holds locked", holdLocked, true, "is locked by dossier_tests (process "},
      {"a data file another program holds open for writing", holdForWriting, true,
       "C201_CDM.001' is open for writing in another program"},
  };
  // What only root can set up: a sticky folder of another user, whose files the user may not
  // replace or remove; a file marked immutable (where the file system and the test may mark it).
  if (root) {
    cases.push_back({"a sticky folder of root's holding root's files", only([&](const std::string& folder) {
                       for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                         ::chmod(entry.path().c_str(), 0666);
                       }
                       ::chmod(folder.c_str(), 01777);
                     }),
                     true, "it is sticky and belongs to root"});
    test::TempFolder probe;
    test::WriteFile(probe.Path() + "f", "x");
    if (SetImmutable(probe.Path() + "f", true)) {
      SetImmutable(probe.Path() + "f", false);
      cases.push_back({"a data file marked immutable", only([&](const std::string& folder) {
                         giveToUser(folder);
                         ASSERT_TRUE(SetImmutable(folder + "C201_CDM.001", true));
                       }),
                       true, "C201_CDM.001' is marked immutable or append-only"});
      cases.push_back({"a dossier folder marked append-only", only([&](const std::string& folder) {
                         giveToUser(folder);
                         ASSERT_TRUE(SetImmutable(folder, true, FS_APPEND_FL));
                       }),
                       true, "the folder is marked immutable or append-only"});
    }
  }
  for (const Case& c : cases) {
    test::TempFolder base;
    test::TempFolder scratch;
    ::chmod(base.Path().c_str(), 0755);
    ::chmod(scratch.Path().c_str(), 0777);
    test::SampleScenarios(5).front().write(base.Path());
    const std::string folder = base.Path() + "S-VRN.ABC/";
    Held held = c.arrange(folder);
    // The files as they are, read with this user's rights (a file no one may read is made
    // readable for a moment).
    const auto snapshot = [&] {
      const std::string hidden = folder + "C201_CDM.001";
      struct stat st {};
      const bool unreadable = ::stat(hidden.c_str(), &st) == 0 && (st.st_mode & 0444) == 0;
      if (unreadable) ::chmod(hidden.c_str(), 0444);
      auto files = test::SnapshotTree(base.Path());
      if (unreadable) ::chmod(hidden.c_str(), 0);
      return files;
    };
    const auto before = snapshot();
    const CheckThenUpdate run = CheckThenUpdateAsCaseUser(base.Path(), scratch.Path());
    held.reset();
    ::chmod(folder.c_str(), 0755);  // for the folder to be read and removed
    if (root) {
      SetImmutable(folder + "C201_CDM.001", false);
      SetImmutable(folder, false, FS_APPEND_FL);
    }
    ASSERT_GE(run.check, 0) << c.name << ": the runs as the other user did not happen";
    EXPECT_EQ(run.update != 0, c.fails) << c.name << ": " << run.updateError;
    EXPECT_EQ(run.check == 1, run.update != 0) << c.name << ": the check said\n" << run.checkOutput << "and the update\n"
                                               << run.updateError;
    if (!c.fails) continue;
    EXPECT_NE(run.updateError.find(c.said), std::string::npos) << c.name << ": " << run.updateError;
    EXPECT_NE(run.checkOutput.find(c.said), std::string::npos) << c.name << ": " << run.checkOutput;
    EXPECT_EQ(snapshot(), before) << c.name << ": the failed update changed the dossier";
  }
}
#endif

// The check says about how long the update would take, from what it reads and writes and the
// speed of this machine measured on files that leave nothing behind; never as a promise.
TEST(Check, EstimatesTheTimeOfTheUpdateFromItsBytesAndFiles) {
  test::TempFolder base;
  test::SampleScenarios(5).front().write(base.Path());
  const std::string folder = base.Path() + "S-VRN.ABC/";
  const auto before = test::SnapshotTree(base.Path());
#ifndef _WIN32
  const std::optional<WriteSpeed> speed = SystemFileSystem().MeasureWriting(folder);
  // Measured where a hundredth of the free space covers the measure.
  if (SystemFolderCopying().FreeSpace(folder) >= (std::uint64_t{1} << 30)) {
    ASSERT_TRUE(speed.has_value());
  }
  if (speed) {
    EXPECT_GT(speed->bytesPerSecond, 0);
    EXPECT_GT(speed->secondsPerFile, 0);
  }
  EXPECT_EQ(test::SnapshotTree(base.Path()), before) << "the measure left something in the folder";
#endif
  const CheckReport report = CheckIn(base.Path());
  EXPECT_FALSE(report.secondsEstimate) << "no estimate without a measured speed";
  EXPECT_GT(report.bytesRead, 0U);
  EXPECT_GT(report.bytesWritten, 0U);
  EXPECT_GE(report.filesTouched, report.after.size() / 2);
  // More to do takes longer; a slower disk too.
  const WriteSpeed fast{1e9, 1e-5, 1e-3};
  const WriteSpeed slow{1e8, 1e-4, 1e-2};
  EXPECT_LT(EstimatedSeconds(1000, 1000, 10, fast), EstimatedSeconds(1000, 1000000, 10, fast));
  EXPECT_LT(EstimatedSeconds(1000, 1000, 10, fast), EstimatedSeconds(1000, 1000, 1000, fast));
  EXPECT_LT(EstimatedSeconds(1000, 1000, 10, fast), EstimatedSeconds(1000, 1000, 10, slow));

  const test::RunResult text = test::RunProgram(DU_UPDATE_EXE, {"--check", "ABC", base.Path()});
  const test::RunResult json = test::RunProgram(DU_UPDATE_EXE, {"--check", "--json", "ABC", base.Path()});
#ifndef _WIN32
  if (speed) {
    EXPECT_TRUE(std::regex_search(text.output, std::regex("\n  time: about [0-9.]+ s on this machine \\(an estimate, not a promise\\)\n")))
        << text.output;
  }
  EXPECT_TRUE(std::regex_search(json.output, std::regex("\"estimate\": \\{\"seconds\": [0-9]+\\.[0-9]{3}, \"bytes_read\": [1-9]")))
      << json.output;
#endif
  EXPECT_EQ(test::SnapshotTree(base.Path()), before);

  struct Case {
    double seconds;
    std::string text;
  };
  for (const Case& c : std::vector<Case>{{0.01, "about 0.1 s"}, {0.25, "about 0.3 s"}, {12.4, "about 12 s"}, {200, "about 3 min"}, {4800, "about 1 h 20 min"}}) {
    EXPECT_EQ(AboutTime(c.seconds), c.text);
  }
  // A batch: the dossiers share the jobs, and none takes less than the longest.
  std::vector<BatchCheckResult> results(3);
  for (std::size_t i = 0; i < results.size(); ++i) {
    results[i].report.emplace();
    results[i].report->secondsEstimate = 1.0 + static_cast<double>(i);  // 1, 2, 3
  }
  EXPECT_DOUBLE_EQ(*BatchSecondsEstimate(results, 1), 6.0);
  EXPECT_DOUBLE_EQ(*BatchSecondsEstimate(results, 2), 3.0);
  EXPECT_DOUBLE_EQ(*BatchSecondsEstimate(results, 4), 3.0);
}

// The same dossier is checked three times with more damage each time, taking the exit status from
// 0 to 2 to 1.
TEST(Check, TheExecutableTellsItsOutcomeByItsExitStatusAndItsJsonDocument) {
  test::TempFolder base;
  test::SampleScenarios(3).back().write(base.Path());
  const std::string folder = base.Path() + "S-VRN.ABC/";
  // Each call starts a new process on the folder as it is at that moment.
  const auto check = [&] { return test::RunProgram(DU_UPDATE_EXE, {"--check", "--json", "ABC", base.Path()}); };
  const auto before = test::SnapshotTree(base.Path());

  const test::RunResult ok = check();
  EXPECT_EQ(ok.exitStatus, 0) << ok.output << ok.errorOutput;
  EXPECT_NE(ok.output.find("\"outcome\": \"ok\""), std::string::npos) << ok.output;
  // This sample is recent enough that the last stage is the only one left to run.
  EXPECT_NE(ok.output.find("\"stages\": [171]"), std::string::npos) << ok.output;
  // The colon belongs to the search: the file must appear as a key with a value, not merely be
  // mentioned in a message.
  EXPECT_NE(ok.output.find("\"COTIS_17.001\": "), std::string::npos) << ok.output;

  test::WriteFile(folder + "NOTES.TXT", "notes");
  const test::RunResult warned = check();
  EXPECT_EQ(warned.exitStatus, 2) << warned.output;
  EXPECT_NE(warned.output.find("{\"file\": \"NOTES.TXT\", \"message\": "), std::string::npos) << warned.output;

  ByteString tradeDossiers = test::ReadFile(folder + "C983_DOS.ABC");
  // This overwrites the code of the first trade dossier with one that contains a slash. NOTES.TXT
  // is still there, so the blocker must outweigh its warning in the outcome.
  tradeDossiers.replace(539, 3, "0/1");
  test::WriteFile(folder + "C983_DOS.ABC", tradeDossiers);
  // Taken after the damage, so a difference can come from nothing but the check that follows.
  const auto damaged = test::SnapshotTree(base.Path());
  const test::RunResult blocked = check();
  EXPECT_EQ(blocked.exitStatus, 1) << blocked.output;
  EXPECT_NE(blocked.output.find("\"outcome\": \"blocked\""), std::string::npos) << blocked.output;
  EXPECT_EQ(test::SnapshotTree(base.Path()), damaged) << "the check changed the dossier";

  // Without --json the same finding is told as text, with the same exit status.
  const test::RunResult text = test::RunProgram(DU_UPDATE_EXE, {"--check", "ABC", base.Path()});
  EXPECT_EQ(text.exitStatus, 1);
  EXPECT_NE(text.output.find("blocked: refusing the trade-dossier code"), std::string::npos) << text.output;
  EXPECT_EQ(test::RunProgram(DU_UPDATE_EXE, {"--json", "ABC", base.Path()}).exitStatus, 1) << "--json alone is no check";
  (void)before;
}

// Every dossier of a practice at once: one clean, one with warnings, one whose update would
// fail; the check changes nothing, tells each in the order of their codes and sums them up.
TEST(Check, EveryDossierOfABaseFolderAtOnce) {
  test::TempFolder base;
  for (const char* code : {"XYZ", "ABC", "DEF"}) {
    sample::SampleOptions options;
    options.out = base.Path();
    options.code = code;
    options.version = 150;
    options.records = 3;
    sample::WriteSampleDossier(options);
  }
  test::WriteFile(base.Path() + "S-VRN.DEF/NOTES.TXT", "notes");  // an unknown file: a warning
  std::filesystem::remove(base.Path() + "S-VRN.XYZ/C983_DOS.XYZ");
  std::filesystem::create_directory(base.Path() + "S-VRN.XYZ/C983_DOS.XYZ");  // no regular file: the update fails
  const auto tree = test::SnapshotTree(base.Path());

  const std::vector<BatchDossier> dossiers = FindDossiers(SystemFileSystem(), base.Path());
  const std::vector<BatchCheckResult> results = CheckEveryDossier(SystemFileSystem(), dossiers, 2);

  EXPECT_TRUE(test::SnapshotTree(base.Path()) == tree);
  const std::string text = BatchCheckText(dossiers, results, false);
  ASSERT_EQ(results.size(), 3U) << text;
  ASSERT_TRUE(results[0].report && results[1].report && results[2].report) << text;
  EXPECT_EQ(results[0].report->GetOutcome(), CheckReport::Outcome::kOk) << text;
  EXPECT_EQ(results[1].report->GetOutcome(), CheckReport::Outcome::kWarnings) << text;
  EXPECT_EQ(results[2].report->GetOutcome(), CheckReport::Outcome::kBlocked) << text;
  // One line per dossier, the blocker on its dossier's line, then the summary naming them.
  EXPECT_TRUE(text.starts_with("ABC: data version 150, ok\nDEF: data version 150, 1 warning\nXYZ: data version 150, ")) << text;
  EXPECT_NE(text.find(", would fail: cannot open '" + LocateDossier("XYZ", base.Path()).folder + "C983_DOS.XYZ': it is a folder"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\nchecked 3 dossiers: 1 ok, 1 with warnings, 1 would fail\n  with warnings: DEF\n  would fail: XYZ\n"),
            std::string::npos)
      << text;
  // Verbose: each dossier's whole report in place of its line.
  const std::string verbose = BatchCheckText(dossiers, results, true);
  EXPECT_NE(verbose.find("dossier '" + LocateDossier("DEF", base.Path()).folder + "': data version 150\n  stages: 171\n"),
            std::string::npos)
      << verbose;
  EXPECT_NE(verbose.find("  warning: 'NOTES.TXT' is not a file of the dossier"), std::string::npos) << verbose;
  EXPECT_NE(verbose.find("\n  stage 171:\n    "), std::string::npos) << verbose;
  EXPECT_EQ(BatchCheckExitStatus(results), 1);
  EXPECT_EQ(BatchCheckExitStatus({results[0], results[1]}), 2);
  EXPECT_EQ(BatchCheckExitStatus({results[0]}), 0);
  const std::string json = BatchCheckJson(dossiers, results);
  EXPECT_TRUE(json.starts_with("{\n  \"outcome\": \"blocked\",\n  \"estimate\": {\"seconds\": null, \"jobs\": 1},\n  \"dossiers\": [\n    {\"code\": \"ABC\", \"folder\": ")) << json;
  EXPECT_NE(json.find("\"code\": \"DEF\", \"folder\": "), std::string::npos) << json;
}

std::size_t LinesIn(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

// The text reads as a list to go through before the update; the steps, the files after it and
// each warning on its own come only with --verbose.
TEST(Check, TheTextIsAShortListAndVerboseAddsTheSteps) {
  test::TempFolder base;
  test::SampleScenarios(5).front().write(base.Path());  // version 0: every stage runs
  const std::string folder = base.Path() + "S-VRN.ABC/";
  std::vector<std::string> leftovers;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("C99")) leftovers.push_back(name + ".dossier-update-new");
  }
  ASSERT_GE(leftovers.size(), 5U);
  std::sort(leftovers.begin(), leftovers.end());  // the warnings come in the order of the names
  for (const std::string& name : leftovers) test::WriteFile(folder + name, "half");
  std::ofstream(folder + "C995_CLI.001", std::ios::app | std::ios::binary) << "xyz";
  test::WriteFile(folder + "NOTES.TXT", "notes");

  const CheckReport report = CheckIn(base.Path());
  const std::string text = CheckReportText(report, false);

  const std::string shown = LocateDossier("ABC", base.Path()).folder;  // as the system spells it
  EXPECT_TRUE(text.starts_with("dossier '" + shown + "': data version 0\n  stages: 80, 120, 121, 130, 131, 171\n  files: ")) << text;
  EXPECT_TRUE(std::regex_search(text, std::regex("\n  files: [0-9]+ files converted, [0-9]+ removed, [^\n]*; afterwards the folder "
                                                 "holds [0-9]+ files, [0-9]+\\.[0-9] KiB\n")))
      << text;
  EXPECT_TRUE(std::regex_search(text, std::regex("\n  space: the update needs at most [0-9]+\\.[0-9] KiB beside the dossier's files; "
                                                 "[0-9]+\\.[0-9] [KMG]iB are free\n")))
      << text;
  // The leftovers make one line with their count and the first three names; other warnings
  // keep their own line.
  EXPECT_NE(text.find("  warning: " + std::to_string(leftovers.size()) +
                      " files left by an interrupted update; the update removes them: '" + leftovers[0] + "', '" +
                      leftovers[1] + "', '" + leftovers[2] + "' and " + std::to_string(leftovers.size() - 3) + " more\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find(leftovers.back()), std::string::npos) << text;
  EXPECT_NE(text.find("  warning: 'NOTES.TXT' is not a file of the dossier that the update knows; it stays as it is\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("  warning: 'C995_CLI.001' ends with 3 bytes"), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with("\n  outcome: warnings\n")) << text;
  EXPECT_EQ(text.find("stage 80:"), std::string::npos) << text;
  EXPECT_LE(LinesIn(text), 8U) << text;

  const std::string verbose = CheckReportText(report, true);
  EXPECT_NE(verbose.find("\n  stage 80:\n"), std::string::npos) << verbose;
  EXPECT_TRUE(std::regex_search(verbose, std::regex("\n      C995_CLI\\.001: removed \\([0-9]+ records and 3 bytes\\)\n"))) << verbose;
  EXPECT_NE(verbose.find("  after the update, the folder holds " + std::to_string(report.after.size()) + " files:\n"),
            std::string::npos)
      << verbose;
  for (const std::string& name : leftovers) {
    EXPECT_NE(verbose.find("  warning: '" + name + "' left by an interrupted update; the update removes it\n"), std::string::npos)
        << verbose;
  }
}

// A header's name that holds no regular file is no missing header: the check reads no version
// and its warning says what the name holds, beside the update's own refusal.
TEST(Check, AHeaderThatIsNoFileIsNamedForWhatItIs) {
  struct Case {
    std::string what;
    std::function<void(const std::string& header)> make;
    std::string warning;
  };
  std::vector<Case> cases{
      {"folder", [](const std::string& header) { std::filesystem::create_directory(header); }, "is a folder, not a regular file"},
  };
#ifndef _WIN32
  cases.push_back({"FIFO", [](const std::string& header) { ASSERT_EQ(::mkfifo(header.c_str(), 0600), 0); },
                   "is a FIFO, a socket or a device, not a regular file"});
  cases.push_back({"link", [](const std::string& header) { std::filesystem::create_symlink("/etc/hostname", header); },
                   "is a symbolic link"});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempFolder base;
    test::SampleScenarios(3).front().write(base.Path());
    const std::string header = base.Path() + "S-VRN.ABC/S-VRN_NM.ABC";
    std::filesystem::remove(header);
    c.make(header);

    const CheckReport report = CheckIn(base.Path());

    const std::string text = CheckReportText(report, false);
    EXPECT_FALSE(report.version) << text;
    EXPECT_TRUE(report.stages.empty()) << text;
    EXPECT_EQ(report.GetOutcome(), CheckReport::Outcome::kBlocked) << text;
    EXPECT_TRUE(HasNote(report.warnings, "S-VRN_NM.ABC", c.warning)) << text;
    EXPECT_NE(text.find("data version not read\n  stages: none\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  warning: 'S-VRN_NM.ABC' " + c.warning + "\n"), std::string::npos) << text;
  }
}

// Twenty dossiers of a practice, a few with warnings (one with dozens of leftovers) and one
// whose update would fail, checked by the executable: about a line per dossier, and a summary
// that names each dossier with warnings or a blocker.
TEST(Check, EveryDossierOfAPracticeTakesAboutALineEach) {
  test::TempFolder base;
  std::vector<std::string> codes;
  for (int i = 0; i < 20; ++i) {
    sample::SampleOptions options;
    options.out = base.Path();
    options.code = std::string("D") + static_cast<char>('A' + i / 10) + static_cast<char>('0' + i % 10);
    options.version = std::array{0, 62, 120, 150}[static_cast<std::size_t>(i % 4)];
    options.records = 3;
    options.seed = static_cast<std::uint32_t>(i + 1);
    sample::WriteSampleDossier(options);
    codes.push_back(options.code);
  }
  const std::string many = base.Path() + "S-VRN.DA4/";
  for (const auto& entry : std::filesystem::directory_iterator(many)) {
    test::WriteFile(many + entry.path().filename().string() + ".dossier-update-new", "half");
  }
  test::WriteFile(base.Path() + "S-VRN.DB1/NOTES.TXT", "notes");
  std::filesystem::remove(base.Path() + "S-VRN.DB6/C983_DOS.DB6");
  std::filesystem::create_directory(base.Path() + "S-VRN.DB6/C983_DOS.DB6");

  const test::RunResult run = test::RunProgram(DU_UPDATE_EXE, {"--check", "--all", base.Path()});

  EXPECT_EQ(run.exitStatus, 1) << run.output << run.errorOutput;
  EXPECT_LE(LinesIn(run.output), 2 * codes.size()) << run.output;
  std::istringstream lines(run.output);
  std::string line;
  for (const std::string& code : codes) {
    ASSERT_TRUE(std::getline(lines, line)) << run.output;
    EXPECT_TRUE(line.starts_with(code + ": data version ")) << line;
  }
  EXPECT_TRUE(std::regex_search(run.output, std::regex("\nDA4: data version 0, [0-9]{2} warnings\n"))) << run.output;
  EXPECT_NE(run.output.find("\nDB6: data version 0, "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("checked 20 dossiers: 17 ok, 2 with warnings, 1 would fail\n  with warnings: DA4, DB1\n"
                            "  would fail: DB6\n"),
            std::string::npos)
      << run.output;
}

}  // namespace
}  // namespace du
