// The run's record for administrators: the local time it is stamped with, and the log that a
// run appends to as each dossier ends.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "app/log_block.h"
#include "base/errors.h"
#include "base/local_time.h"
#include "run/run_log.h"
#include "tests/test_support.h"
#include "tools/sample_writer.h"

namespace du::test {
namespace {

// A time zone for the programs and calls of one test, put back afterwards.
class TimeZone {
 public:
  // The member variable_ sets TZ before this body runs, so tzset() makes the C library read the
  // new zone; without the call, local time could still follow the old one.
  explicit TimeZone(const std::string& zone) : variable_("TZ", zone) { ::tzset(); }

 private:
  // Destroyed last: the zone is read again once the variable is put back.
  struct ReadAgain {
    ~ReadAgain() { ::tzset(); }
  } readAgain_;
  // Has to stay declared after readAgain_. Members are destroyed in reverse order, so TZ is put
  // back first and only then does ~ReadAgain call tzset().
  EnvironmentVariable variable_;
};

TEST(LocalTime, GivesTheLocalTimeWithTheZonesOffsetAtThatMoment) {
  // 2026-07-01 10:20:30 UTC, then the same in winter.
  const auto summer = std::chrono::system_clock::from_time_t(1782901230);
  // Going back 182 days of 86400 seconds from 1 July 2026 lands on 31 December 2025 at the same
  // UTC time, where the CET zone is out of summer time.
  const auto winter = std::chrono::system_clock::from_time_t(1782901230 - 182 * 86400);
  // POSIX zone strings count hours west of Greenwich, so their sign is the reverse of the printed
  // offset: "<-0330>3:30" prints -03:30, and 10:20:30 UTC becomes 06:50:30. The second zone has
  // summer time from the last Sunday of March to the last Sunday of October, so its two texts
  // differ in offset as well as in hour.
  const struct {
    std::string zone;
    std::string summer;
    std::string winter;
  } cases[] = {
      {"UTC0", "2026-07-01T10:20:30+00:00", "2025-12-31T10:20:30+00:00"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", "2026-07-01T12:20:30+02:00", "2025-12-31T11:20:30+01:00"},
      {"<-0330>3:30", "2026-07-01T06:50:30-03:30", "2025-12-31T06:50:30-03:30"},
      {"<+0545>-5:45", "2026-07-01T16:05:30+05:45", "2025-12-31T16:05:30+05:45"},
  };
  for (const auto& c : cases) {
    // Lives for one pass of the loop, so each zone is undone before the next one is set.
    const TimeZone zone(c.zone);
    EXPECT_EQ(LocalTimeText(summer), c.summer) << c.zone;
    EXPECT_EQ(LocalTimeText(winter), c.winter) << c.zone;
  }
}

TEST(RunLog, AppendsToWhatTheLogHoldsAndCreatesANewLogForItsOwnerOnly) {
  const TempFolder folder;
  const std::string kept = folder.Path() + "kept.log";
  WriteFile(kept, "earlier run\n");
  // This temporary is gone at the end of the statement, so the next RunLog opens the file again
  // and has to add after "one" rather than truncate.
  RunLog(SystemFileSystem(), kept).Append("one\n");
  {
    RunLog log(SystemFileSystem(), kept);
    log.Append("two\n");
    log.Append("three\n");
  }
  EXPECT_EQ(ReadFile(kept), "earlier run\none\ntwo\nthree\n");

  const std::string made = folder.Path() + "new.log";
  RunLog(SystemFileSystem(), made).Append("first\n");
  EXPECT_EQ(ReadFile(made), "first\n");
  struct stat st {};
  ASSERT_EQ(::stat(made.c_str(), &st), 0);
  // The mask drops the file-type bits and keeps the permissions with the set-id and sticky bits,
  // so this one comparison also shows that none of those is set.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(RunLog, RefusesALogThatIsNoRegularFileWithTheReason) {
  const TempFolder folder;
  WriteFile(folder.Path() + "target", "someone else's file\n");
  std::filesystem::create_symlink(folder.Path() + "target", folder.Path() + "link.log");
  // The target does not exist. Opening through this link with creation allowed would make
  // "nowhere", which the last check of this test rules out.
  std::filesystem::create_symlink(folder.Path() + "nowhere", folder.Path() + "dangling.log");
  std::filesystem::create_directory(folder.Path() + "folder.log");
  // A plain blocking open of a FIFO for writing waits for a reader, and there is none here, so the
  // refusal must come without such a wait.
  ASSERT_EQ(::mkfifo((folder.Path() + "fifo.log").c_str(), 0600), 0);
  const struct {
    std::string name;
    std::string reason;
  } cases[] = {
      {"link.log", "it is a symbolic link, which the log is never written through"},
      {"dangling.log", "it is a symbolic link, which the log is never written through"},
      {"folder.log", "it is a folder, not a regular file"},
      {"fifo.log", "it is not a regular file (a FIFO, a socket or a device)"},
      {"missing/run.log", "No such file or directory"},
  };
  for (const auto& c : cases) {
    const std::string path = folder.Path() + c.name;
    try {
      RunLog log(SystemFileSystem(), path);
      // Reached only if the constructor did not throw. ADD_FAILURE does not end the test, so the
      // remaining cases still run.
      ADD_FAILURE() << c.name << " was opened";
    } catch (const FileError& error) {
      // The quoted path, a colon and the reason must stand together; the message may have other
      // text around them.
      EXPECT_NE(std::string(error.what()).find("'" + path + "': " + c.reason), std::string::npos) << error.what();
    }
  }
  EXPECT_EQ(ReadFile(folder.Path() + "target"), "someone else's file\n");
  EXPECT_FALSE(FileExists(folder.Path() + "nowhere"));
}

TEST(LogBlock, TellsEachFieldAsAKeyAndAValueOnItsOwnLine) {
  BatchDossier dossier;
  dossier.location = LocateDossier("ABC", "/srv/compta/");
  BatchResult updated;
  // The first warning names a file, which is quoted before its text; the second has an empty name,
  // so only its text appears. The newline inside it is written as \x0A, which keeps the warning on
  // one line. The three numbers in the inner braces do not show in the block.
  updated.run.report = {RunOutcome::kUpdated, 62, 171, {37, 12, 1000}, {{"NOTES.TXT", "is not a file of the dossier"}, {"", "a note\nsplit"}}};
  // Written with three decimals, so 0.4123 becomes 0.412.
  updated.run.seconds = 0.4123;
  updated.run.backupFolder = "/srv/backup/S-VRN.ABC-62-20261216-190312/";
  EXPECT_EQ(LogBlock("2026-12-16T19:03:12+01:00", dossier, updated),
            "time: 2026-12-16T19:03:12+01:00\n"
            "program_version: 17.1\n"
            "folder: /srv/compta/S-VRN.ABC/\n"
            "version_before: 62\n"
            "version_after: 171\n"
            "outcome: updated\n"
            "warnings: 2\n"
            "warning: 'NOTES.TXT' is not a file of the dossier\n"
            "warning: a note\\x0Asplit\n"
            "backup: /srv/backup/S-VRN.ABC-62-20261216-190312/\n"
            "error: -\n"
            "seconds: 0.412\n"
            "\n");

  // A failure: the version when it was read, no version after, its message; a name made safe.
  BatchDossier odd;
  odd.location = LocateDossier("X\x1b]", "/srv/\ncompta/");
  BatchResult failed;
  failed.run.seconds = 0.05;
  failed.error = "cannot open '/srv/\ncompta/S-VRN.X\x1b]/BANQUE_6.X\x1b]': Is a directory";
  EXPECT_EQ(LogBlock("2026-12-16T19:03:13+01:00", odd, failed),
            "time: 2026-12-16T19:03:13+01:00\n"
            "program_version: 17.1\n"
            "folder: /srv/\\x0Acompta/S-VRN.X\\x1B]/\n"
            "version_before: -\n"
            "version_after: -\n"
            "outcome: failed\n"
            "warnings: 0\n"
            "backup: -\n"
            "error: cannot open '/srv/\\x0Acompta/S-VRN.X\\x1B]/BANQUE_6.X\\x1B]': Is a directory\n"
            "seconds: 0.050\n"
            "\n");
  // Zero counts as a version that was read, so it must print as 0 and not as the "-" used above
  // when none was seen.
  failed.run.versionSeen = 0;
  // The leading newline ties the match to the start of a line.
  EXPECT_NE(LogBlock("t", odd, failed).find("\nversion_before: 0\n"), std::string::npos);
}

void WriteRecordSample(const std::string& base, const std::string& code, int version) {
  sample::SampleOptions options;
  options.out = base;
  options.code = code;
  options.version = version;
  options.records = 3;
  sample::WriteSampleDossier(options);
}

// The blocks of a log, each as its `key: value` lines.
std::vector<std::string> LogBlocks(const std::string& log) {
  std::vector<std::string> blocks;
  const std::string text = ReadFile(log);
  // Relies on each block ending in a blank line, as LogBlock writes it. The piece taken keeps the
  // newline of its last line but not the blank line: for "a\n\nb\n\n", end is 1, the block is
  // "a\n" and the next starts at 3.
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\n\n", at);
    blocks.push_back(text.substr(at, end - at + 1));
    at = end + 2;
  }
  return blocks;
}

// The log of a batch and of single runs: one block per dossier, appended run after run.
TEST(RunLog, EveryRunAppendsABlockPerDossierItEnded) {
  const TempFolder base;
  WriteRecordSample(base.Path(), "ABC", 62);
  WriteRecordSample(base.Path(), "XYZ", 0);
  // A trade-dossier code that would leave the folder: XYZ fails before its commit, and so has
  // no backup.
  const std::string tradeDossiers = base.Path() + "S-VRN.XYZ/C983_DOS.XYZ";
  // Three bytes replace three, so the file keeps its length and everything after them stays at its
  // offset.
  WriteFile(tradeDossiers, ReadFile(tradeDossiers).replace(539, 3, "0/1"));
  const TempFolder backups;
  const std::string log = base.Path() + "update.log";

  const RunResult batch = RunProgram(DU_UPDATE_EXE, {"--log", log, "--backup", backups.Path(), "--all", base.Path(), "--jobs", "2"});
  // One failed dossier is enough for status 1, even though ABC is updated in the same batch.
  EXPECT_EQ(batch.exitStatus, 1) << batch.output << batch.errorOutput;
  // The batch has already brought ABC to 171, so this run finds it current, makes no backup and
  // adds a third block.
  const RunResult single = RunProgram(DU_UPDATE_EXE, {"--no-window", "--log", log, "ABC", base.Path()});
  EXPECT_EQ(single.exitStatus, 0) << single.errorOutput;

  std::vector<std::string> blocks = LogBlocks(log);
  // Fatal on purpose: the sort and the loop below index three blocks.
  ASSERT_EQ(blocks.size(), 3u) << ReadFile(log);
  // The batch's dossiers end in any order.
  std::sort(blocks.begin(), blocks.begin() + 2, [](const std::string& a, const std::string& b) {
    return a.find("S-VRN.ABC") != std::string::npos && b.find("S-VRN.XYZ") != std::string::npos;
  });
  const std::string time = "time: 20[0-9]{2}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}[+-][0-9]{2}:[0-9]{2}\n"
                           "program_version: 17\\.1\n";
  const std::string folder = base.Path() + "S-VRN\\.";
  const std::string expected[] = {
      time + "folder: " + folder + "ABC/\nversion_before: 62\nversion_after: 171\noutcome: updated\nwarnings: 0\n"
      "backup: " + backups.Path() + "S-VRN\\.ABC-62-[0-9-]+/\nerror: -\nseconds: [0-9]+\\.[0-9]{3}\n",
      time + "folder: " + folder + "XYZ/\nversion_before: 0\nversion_after: -\noutcome: failed\nwarnings: 0\n"
      "backup: -\nerror: [^\n]*trade-dossier code[^\n]*\n"
      "seconds: [0-9]+\\.[0-9]{3}\n",
      time + "folder: " + folder + "ABC/\nversion_before: 171\nversion_after: 171\noutcome: current\nwarnings: 0\n"
      "backup: -\nerror: -\nseconds: [0-9]+\\.[0-9]{3}\n",
  };
  // regex_match has to cover the whole block, so an extra, missing or reordered line fails.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(std::regex_match(blocks[i], std::regex(expected[i]))) << blocks[i];
}

// A log that cannot be written through stops the run before any dossier changes.
TEST(RunLog, ALogThatIsRefusedStopsTheRunBeforeAnyDossierChanges) {
  const TempFolder base;
  WriteRecordSample(base.Path(), "ABC", 62);
  // Taken before the FIFO exists, so the snapshot holds the dossier alone.
  const auto before = SnapshotTree(base.Path());
  ASSERT_EQ(::mkfifo((base.Path() + "update.log").c_str(), 0600), 0);
  // The batch form and the single-dossier form must both refuse the log.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--log", base.Path() + "update.log", "--all", base.Path()},
        std::vector<std::string>{"--no-window", "--log", base.Path() + "update.log", "ABC", base.Path()}}) {
    const RunResult run = RunProgram(DU_UPDATE_EXE, arguments);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.errorOutput.find("cannot open the log '" + base.Path() + "update.log': it is not a regular file"), std::string::npos)
        << run.errorOutput;
    // The FIFO is not in the snapshot, so it is removed for the comparison and made again for the
    // next pass.
    std::filesystem::remove(base.Path() + "update.log");
    EXPECT_EQ(SnapshotTree(base.Path()), before);
    ASSERT_EQ(::mkfifo((base.Path() + "update.log").c_str(), 0600), 0);
  }
}

}  // namespace
}  // namespace du::test
