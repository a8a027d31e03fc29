// The accounting application left open beside the update: a program that holds a file of the
// dossier open for writing when the update starts stops it before anything changes, named; one
// that opens a file for writing while the update runs waits, and the update then ends with the
// dossier unchanged, so that every record that program writes lands in the dossier's own file.
#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "run/command_line.h"
#include "run/dossier_run.h"
#include "tests/test_support.h"
#include "tools/sample_writer.h"

namespace du::test {
namespace {

std::string WriteLiveSample(const std::string& base, const std::string& code = "ABC") {
  sample::SampleOptions options;
  options.out = base;
  options.code = code;
  options.records = 3;
  sample::WriteSampleDossier(options);
  return base + "S-VRN." + code + "/";
}

// Waits (a few seconds at most) until a program waits on the lease of the file `path`: the
// system's list of locks shows its lease being broken.
void WaitForALeaseBreakOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return;
  const std::string inode = ":" + std::to_string(st.st_ino) + " ";
  for (int i = 0; i < 500; ++i) {
    std::istringstream locks(ReadFile("/proc/locks"));
    for (std::string line; std::getline(locks, line);) {
      if (line.find("BREAK") != std::string::npos && line.find(inode) != std::string::npos) return;
    }
    ::usleep(10000);
  }
}

// A program named `name` (a copy of sleep) that holds `path` open for writing until killed.
class HoldingWriter {
 public:
  HoldingWriter(const std::string& path, const std::string& name) {
    const std::string program = programs_.Path() + name;
    std::filesystem::copy_file("/bin/sleep", program);
    id_ = ::fork();
    if (id_ == 0) {
      if (::open(path.c_str(), O_RDWR) < 0) ::_exit(126);
      ::execl(program.c_str(), program.c_str(), "60", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    for (int i = 0; i < 500 && ReadFile("/proc/" + std::to_string(id_) + "/comm") != name + "\n"; ++i) ::usleep(10000);
  }
  ~HoldingWriter() {
    ::kill(id_, SIGKILL);
    ::waitpid(id_, nullptr, 0);
  }
  pid_t Id() const { return id_; }

 private:
  TempFolder programs_;
  pid_t id_ = -1;
};

// Open for writing when the update starts: the update, the check and a practice's run refuse
// the dossier, naming the file and the program, and change nothing.
TEST(LiveWriters, AFileOpenForWritingStopsTheRunBeforeAnythingChanges) {
  const TempFolder base;
  const std::string folder = WriteLiveSample(base.Path());
  WriteLiveSample(base.Path(), "XYZ");
  const HoldingWriter compta(folder + "C995_CLI.001", "compta");
  const auto before = SnapshotTree(folder);
  const std::string said = "'" + folder + "C995_CLI.001' is open for writing in another program, compta (process " +
                           std::to_string(compta.Id()) + ")";

  const RunResult run = RunUpdate("ABC", base.Path());
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.errorOutput.find(said), std::string::npos) << run.errorOutput;
  EXPECT_EQ(SnapshotTree(folder), before);

  const RunResult check = RunProgram(DU_UPDATE_EXE, {"--check", "ABC", base.Path()});
  EXPECT_EQ(check.exitStatus, 1);
  EXPECT_NE(check.output.find(said), std::string::npos) << check.output;

  const RunResult all = RunProgram(DU_UPDATE_EXE, {"--all", base.Path()});
  EXPECT_EQ(all.exitStatus, 1);
  EXPECT_NE(all.output.find("ABC: failed: " + said), std::string::npos) << all.output;
  EXPECT_NE(all.output.find("XYZ: updated"), std::string::npos) << all.output;
  EXPECT_EQ(SnapshotTree(folder), before);
}

// A file system that starts a writer at a moment of the run: once the stages are at work (the
// first open of one of the run's own files), or once the commit puts the new files in place
// (the first rename of one of them to its final name).
class StartingAWriter final : public ForwardingFileSystem {
 public:
  enum class When { kDuringTheStages, kDuringTheCommit };
  explicit StartingAWriter(std::function<void()> start, When when = When::kDuringTheStages)
      : start_(std::move(start)), when_(when) {}
  std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override {
    if (when_ == When::kDuringTheStages && start_ && path.ends_with(".dossier-update-new")) std::exchange(start_, nullptr)();
    return ForwardingFileSystem::Open(path, mode);
  }
  void Rename(const std::string& from, const std::string& to) override {
    if (when_ == When::kDuringTheCommit && start_ && from.ends_with(".dossier-update-new") &&
        !to.ends_with(".dossier-update-new")) {
      std::exchange(start_, nullptr)();
    }
    ForwardingFileSystem::Rename(from, to);
  }

 private:
  std::function<void()> start_;
  When when_;
};

// Opened for writing while the update runs: the writer waits, the update ends before its
// commit with the dossier unchanged and says why, and the writer's record is then in the file.
TEST(LiveWriters, AWriterThatComesDuringTheRunWaitsAndLosesNothing) {
  const TempFolder base;
  const std::string folder = WriteLiveSample(base.Path());
  const std::string customers = folder + "C995_CLI.001";
  const ByteString record(390, 'R');
  WriteFile(base.Path() + "record", record);
  const auto before = SnapshotTree(folder);
  pid_t writer = -1;
  StartingAWriter starting([&] {
    writer = ::fork();
    if (writer == 0) {
      ::execl("/bin/sh", "sh", "-c", ("cat '" + base.Path() + "record' >> '" + customers + "'").c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    WaitForALeaseBreakOf(customers);
  });
  SilentProgress progress;
  DossierRun run;
  try {
    UpdateDossier(starting, progress, LocateDossier("ABC", base.Path()), DossierRunOptions{}, run);
    ADD_FAILURE() << "the update went on beside a writer";
  } catch (const DossierError& error) {
    EXPECT_NE(std::string(error.what()).find("another program wrote '" + customers + "' while the update was running"),
              std::string::npos)
        << error.what();
  }
  ASSERT_GT(writer, 0);
  int status = 0;
  ::waitpid(writer, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  auto expected = before;
  expected["C995_CLI.001"] += record;
  EXPECT_EQ(SnapshotTree(folder), expected);
}

// A program that puts a new file under a data file's name (a copy renamed over it, as an
// editor saves), or writes a data file the folder did not hold, while the update runs: the
// update ends before its commit, the dossier unchanged but for what that program wrote.
TEST(LiveWriters, AFileReplacedOrCreatedDuringTheRunStopsItBeforeItsCommit) {
  struct Case {
    const char* what;
    const char* name;
    bool replaced;  // else created
    bool empty;     // created empty, to be written later (the program holds it open)
  };
  for (const Case c : {Case{"a copy renamed over a data file", "C995_CLI.001", true, false},
                       Case{"a data file the folder did not hold", "C203_CLI.002", false, false},
                       Case{"an empty data file the folder did not hold", "C203_CLI.002", false, true}}) {
    SCOPED_TRACE(c.what);
    const TempFolder base;
    const std::string folder = WriteLiveSample(base.Path());
    const std::string path = folder + c.name;
    ASSERT_EQ(FileExists(path), c.replaced);
    const ByteString bytes = c.empty ? ByteString() : (c.replaced ? ReadFile(path) : ByteString()) + ByteString(390, 'R');
    auto expected = SnapshotTree(folder);
    expected[c.name] = bytes;
    StartingAWriter starting([&] {
      WriteFile(base.Path() + "copy", bytes);
      std::filesystem::rename(base.Path() + "copy", path);
    });
    SilentProgress progress;
    DossierRun run;
    try {
      UpdateDossier(starting, progress, LocateDossier("ABC", base.Path()), DossierRunOptions{}, run);
      ADD_FAILURE() << "the update went on over the other program's file";
    } catch (const DossierError& error) {
      EXPECT_NE(std::string(error.what()).find("another program wrote '" + path + "' while the update was running"),
                std::string::npos)
          << error.what();
    }
    EXPECT_EQ(SnapshotTree(folder), expected);
  }
}

// A program that opens a file for writing while the commit puts the new files in place waits
// for the file as it was: the update is complete, but it does not end well, and says that
// what that program writes is lost.
TEST(LiveWriters, AWriterThatComesDuringTheCommitIsToldAsALoss) {
  const TempFolder base;
  const std::string folder = WriteLiveSample(base.Path());
  const std::string customers = folder + "C995_CLI.001";
  pid_t writer = -1;
  StartingAWriter starting(
      [&] {
        writer = ::fork();
        if (writer == 0) {
          ::execl("/bin/sh", "sh", "-c", ("printf R >> '" + customers + "'").c_str(), static_cast<char*>(nullptr));
          ::_exit(127);
        }
        WaitForALeaseBreakOf(customers);
      },
      StartingAWriter::When::kDuringTheCommit);
  SilentProgress progress;
  DossierRun run;
  try {
    UpdateDossier(starting, progress, LocateDossier("ABC", base.Path()), DossierRunOptions{}, run);
    ADD_FAILURE() << "the update ended well";
  } catch (const DossierError& error) {
    EXPECT_NE(std::string(error.what()).find("is complete, but another program opened '" + customers +
                                             "' for writing while the update put its new files in place"),
              std::string::npos)
        << error.what();
  }
  EXPECT_FALSE(run.interrupted);
  ASSERT_GT(writer, 0);
  ::waitpid(writer, nullptr, 0);
}

// Run by a user who owns neither the files nor the right to leases: nothing keeps other
// programs away, and the run says so, and that it could not look into other users' programs.
// A program that makes, while the commit puts the new files in place, a file under a name
// the dossier did not hold: its file is never replaced. The update stops, interrupted, and
// says to move the file away; once it is moved, the next run finishes the update.
TEST(LiveWriters, AFileMadeUnderANewNameDuringTheCommitIsNeverReplaced) {
  const TempFolder cleanBase;
  const std::string cleanFolder = WriteLiveSample(cleanBase.Path());
  const auto originals = Snapshot(cleanFolder);
  SilentProgress progress;
  DossierRun cleanRun;
  UpdateDossier(SystemFileSystem(), progress, LocateDossier("ABC", cleanBase.Path()), DossierRunOptions{}, cleanRun);
  const auto expected = Snapshot(cleanFolder);
  std::vector<std::string> made;  // the names the update gives files the folder did not hold
  for (const auto& [name, bytes] : expected) {
    if (!originals.contains(name)) made.push_back(name);
  }
  ASSERT_FALSE(made.empty());

  const TempFolder base;
  const std::string folder = WriteLiveSample(base.Path());
  StartingAWriter starting(
      [&] {
        for (const std::string& name : made) {
          if (!FileExists(folder + name)) WriteFile(folder + name, "the program's");
        }
      },
      StartingAWriter::When::kDuringTheCommit);
  DossierRun run;
  try {
    UpdateDossier(starting, progress, LocateDossier("ABC", base.Path()), DossierRunOptions{}, run);
    ADD_FAILURE() << "the update replaced the other program's files";
  } catch (const DossierError& error) {
    EXPECT_NE(std::string(error.what()).find("another program made that file"), std::string::npos) << error.what();
  }
  EXPECT_TRUE(run.interrupted);
  int kept = 0;
  for (const std::string& name : made) {
    if (!FileExists(folder + name) || ReadFile(folder + name) != "the program's") continue;
    ++kept;
    std::filesystem::remove(folder + name);  // moved away, as the message says
  }
  EXPECT_GT(kept, 0) << "no file of the other program's is left as it wrote it";

  DossierRun again;
  UpdateDossier(SystemFileSystem(), progress, LocateDossier("ABC", base.Path()), DossierRunOptions{}, again);
  EXPECT_EQ(Snapshot(folder), expected);
}

TEST(LiveWriters, WithoutLeasesTheRunSaysThatNothingKeptWritersAway) {
  if (!RunningAsRoot()) GTEST_SKIP() << "needs root, to play another user";
  const TempFolder base;
  const std::string folder = WriteLiveSample(base.Path());
  ASSERT_EQ(::chmod(base.Path().c_str(), 0777), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  for (const auto& [name, bytes] : SnapshotTree(folder)) ASSERT_EQ(::chmod((folder + name).c_str(), 0666), 0);
  const TempFolder programs;
  const std::string program = programs.Path() + "dossier-update";
  std::filesystem::copy_file(DU_UPDATE_EXE, program);
  ASSERT_EQ(::chmod(programs.Path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(program.c_str(), 0755), 0);

  const RunResult run = RunProgram("/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", program,
                                                        "--no-window", "ABC", base.Path()});

  EXPECT_EQ(run.exitStatus, 0) << run.errorOutput;
  EXPECT_NE(run.errorOutput.find("other programs were not kept from writing the dossier's files during the update"),
            std::string::npos)
      << run.errorOutput;
  EXPECT_NE(run.errorOutput.find("the programs of other users could not be looked into"), std::string::npos) << run.errorOutput;
}

// A dossier of more files than the usual limit of files open at once (1024): the run, which
// holds every data file open for its leases, raises its own limit as far as the system lets it.
TEST(LiveWriters, ADossierOfMoreFilesThanTheUsualLimitIsUpdated) {
  struct rlimit limit {};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < 4096) GTEST_SKIP() << "the system allows fewer open files";
  const TempFolder base;
  sample::SampleOptions options;
  options.out = base.Path();
  options.tradeDossiers = 80;
  options.records = 1;
  sample::WriteSampleDossier(options);
  const RunResult run = RunProgram("/bin/sh", {"-c", "ulimit -Sn 1024 && exec '" DU_UPDATE_EXE "' --no-window ABC '" + base.Path() + "'"});
  EXPECT_EQ(run.exitStatus, 0) << run.errorOutput;
}

}  // namespace
}  // namespace du::test
#endif  // the leases of Linux
