// The report of a batch, written where the administrator asked, in a folder that other users
// may write too: checked before any dossier changes, never written through a name someone
// planted, never waiting on one, and replacing an older report with its permissions.
#include "run/report_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "base/errors.h"
#include "tests/test_support.h"
#include "tools/sample_writer.h"

namespace du::test {
namespace {

namespace fs = std::filesystem;

std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const FileError& error) {
    return error.what();
  }
  return "";
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(ReportFile, ReplacesAnOlderReportKeepingItsPermissionsAndLeavesNothingElse) {
  const TempFolder folder;
  const std::string path = folder.Path() + "report.json";
  ReportFile(SystemFileSystem(), path).Write("{\"first\":1}\n");
  EXPECT_EQ(ModeOf(path), 0600u);
  ::chmod(path.c_str(), 0640);

  ReportFile(SystemFileSystem(), path).Write("{\"second\":2}\n");

  EXPECT_EQ(Snapshot(folder.Path()), (std::map<std::string, ByteString>{{"report.json", "{\"second\":2}\n"}}));
  EXPECT_EQ(ModeOf(path), 0640u);
}

// What cannot hold a report is refused when the report is set up, with its reason, and
// nothing is created or changed.
TEST(ReportFile, RefusesAtOnceWhatCannotHoldTheReport) {
  const TempFolder folder;
  WriteFile(folder.Path() + "target", "kept");
  fs::create_directory(folder.Path() + "adir");
  fs::create_symlink(folder.Path() + "target", folder.Path() + "alink");
  ASSERT_EQ(::mkfifo((folder.Path() + "afifo").c_str(), 0600), 0);
  // (Names only: reading the FIFO would wait for a writer.)
  const auto names = [&] {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder.Path())) found.insert(entry.path().filename().string());
    return found;
  };
  const std::set<std::string> before = names();
  const struct {
    std::string name;
    std::string message;
  } cases[] = {
      {"missing/report.json", "cannot open the folder '" + folder.Path() + "missing/': No such file or directory"},
      {"adir", "cannot write the report '" + folder.Path() + "adir': it is a folder, not a regular file"},
      {"alink", "cannot write the report '" + folder.Path() + "alink': it is a symbolic link, which the update never follows"},
      {"afifo", "cannot write the report '" + folder.Path() + "afifo': it is not a regular file"},
      {"adir/", "cannot write the report '" + folder.Path() + "adir/': it names no file in a folder"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf([&] { ReportFile(SystemFileSystem(), folder.Path() + c.name); }), c.message) << c.name;
  }
  EXPECT_EQ(names(), before);
  EXPECT_EQ(ReadFile(folder.Path() + "target"), "kept");
}

// A report whose folder does not exist ends the batch before any dossier changes.
TEST(ReportFile, ABatchWhoseReportCannotBeWrittenChangesNoDossier) {
  const TempFolder base;
  sample::SampleOptions options;
  options.out = base.Path();
  options.records = 2;
  sample::WriteSampleDossier(options);
  const auto before = SnapshotTree(base.Path());

  const RunResult run = RunProgram(DU_UPDATE_EXE, {"--all", base.Path(), "--report", base.Path() + "missing/r.json"});

  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.errorOutput.find("cannot open the folder '" + base.Path() + "missing/'"), std::string::npos) << run.errorOutput;
  EXPECT_EQ(SnapshotTree(base.Path()), before);
}

// Another user of a shared folder (/tmp) plants a link to a file only root may write, or a
// FIFO, at the name where a report used to be written first: the administrator's batch
// writes neither, does not wait, and its report is in place.
TEST(ReportFile, NamesPlantedByAnotherUserAreNeitherWrittenNorWaitedOn) {
  if (!RunningAsRoot()) GTEST_SKIP() << "needs root, to play another user";
  for (const bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "a FIFO" : "a link");
    const TempFolder base;
    sample::SampleOptions options;
    options.out = base.Path();
    options.records = 2;
    sample::WriteSampleDossier(options);
    const TempFolder shared;
    ::chmod(shared.Path().c_str(), 01777);
    const TempFolder secrets;
    const std::string secret = secrets.Path() + "root-only";
    WriteFile(secret, "secret");
    ::chmod(secret.c_str(), 0600);
    const std::string report = shared.Path() + "report.json";
    ASSERT_TRUE(AsOtherUser([&] {
      const std::string planted = report + ".dossier-update-tmp";
      if (fifo ? ::mkfifo(planted.c_str(), 0666) != 0 : ::symlink(secret.c_str(), planted.c_str()) != 0) throw 1;
    }));

    const RunResult run = RunProgram("/usr/bin/timeout", {"60", DU_UPDATE_EXE, "--all", base.Path(), "--report", report});

    EXPECT_EQ(run.exitStatus, 0) << run.errorOutput;
    EXPECT_EQ(ReadFile(secret), "secret");
    EXPECT_NE(ReadFile(report).find("\"dossiers\""), std::string::npos);
    EXPECT_EQ(fs::symlink_status(report + ".dossier-update-tmp").type(), fifo ? fs::file_type::fifo : fs::file_type::symlink);
  }
}

}  // namespace
}  // namespace du::test
