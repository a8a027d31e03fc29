// What an administrator who runs the update, the backup, the restore or a whole practice as
// root must never be made to do by a user who owns one dossier and may write beside it: give
// anything a set-user-ID or an executable bit, follow a folder swapped for a link, take an
// owner or a mode from a name looked up again, or write where only a file of the user's says.
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "records/file_system.h"
#include "records/folder_copying.h"
#include "run/backup.h"
#include "run/batch.h"
#include "tests/test_support.h"
#include "tools/sample_writer.h"

namespace du {
namespace {

using test::TempFolder;

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

// A sample dossier of two records a file in a fresh base folder.
class SampleDossier {
 public:
  explicit SampleDossier(std::int16_t version = 0) {
    sample::SampleOptions options;
    options.out = base_.Path();
    options.records = 2;
    options.version = version;
    sample::WriteSampleDossier(options);
  }
  const std::string& Base() const { return base_.Path(); }
  std::string Folder() const { return base_.Path() + "S-VRN.ABC/"; }

 private:
  TempFolder base_;
};

// Whatever bits the file or folder it copies has, a file takes its read and write bits only,
// and a folder those, its search bits and its set-group-ID bit: from another file, from a
// folder, and from an owner and mode given as such.
TEST(RootSafety, NothingTheUpdateMakesIsSetIdOrExecutable) {
  const TempFolder temp;
  struct Case {
    mode_t source;
    bool sourceIsFolder;
    bool targetIsFolder;
    mode_t expected;
  };
  const Case cases[] = {
      {06755, false, false, 0644}, {01777, false, false, 0666}, {0600, false, false, 0600},
      {0775, true, false, 0664},   {07777, true, true, 02777},  {0750, true, true, 0750},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << c.source << (c.sourceIsFolder ? " folder" : " file") << " to a "
                                    << (c.targetIsFolder ? "folder" : "file"));
    const std::string source = temp.Path() + "source" + std::to_string(n);
    const std::string target = temp.Path() + "target" + std::to_string(n++);
    if (c.sourceIsFolder) {
      ASSERT_EQ(::mkdir(source.c_str(), 0700), 0);
    } else {
      test::WriteFile(source, "bytes");
    }
    ASSERT_EQ(::chmod(source.c_str(), c.source), 0);
    if (c.targetIsFolder) {
      ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
    } else {
      test::WriteFile(target, "bytes");
    }
    PosixFileSystem().CopyPermissions(source, target);
    EXPECT_EQ(ModeOf(target), c.expected) << "copied";
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    const struct stat st = StatOf(source);
    SystemFolderCopying().SetOwnership(target, Ownership{st.st_uid, st.st_gid, c.source});
    EXPECT_EQ(ModeOf(target), c.expected) << "given";
  }
}

// What the update leaves alone (a subfolder, a link, a FIFO) the backup leaves out, and says
// so; every regular file is in it. A backup folder that is the dossier folder, or lies in it,
// is refused before anything changes.
TEST(RootSafety, TheBackupHoldsTheRegularFilesAndNeverNestsInTheDossier) {
  const SampleDossier dossier;
  const std::string folder = dossier.Folder();
  const std::map<std::string, test::ByteString> files = test::Snapshot(folder);
  ASSERT_EQ(::mkdir((folder + "SUB").c_str(), 0700), 0);
  ASSERT_EQ(::symlink("/etc/hostname", (folder + "LINK").c_str()), 0);
  ASSERT_EQ(::mkfifo((folder + "PIPE").c_str(), 0600), 0);
  const auto before = test::SnapshotTree(folder);

  for (const std::string& inside : {folder, folder + "SUB/", folder + "SUB"}) {
    SCOPED_TRACE(inside);
    const test::RunResult run = test::RunProgram(DU_UPDATE_EXE, {"--no-window", "--backup", inside, "ABC", dossier.Base()});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.errorOutput.find("lies inside it"), std::string::npos) << run.errorOutput;
    EXPECT_EQ(test::SnapshotTree(folder), before);
  }

  const std::string backups = dossier.Base() + "backups/";
  std::filesystem::create_directories(backups);
  const test::RunResult run = test::RunProgram(DU_UPDATE_EXE, {"--no-window", "--backup", backups, "ABC", dossier.Base()});
  ASSERT_EQ(run.exitStatus, 0) << run.errorOutput;
  EXPECT_NE(run.errorOutput.find("3 entries are not in the backup, which holds the dossier's regular files only: 'LINK', "
                                 "'PIPE', 'SUB'"),
            std::string::npos)
      << run.errorOutput;
  std::vector<std::string> made;
  for (const auto& entry : std::filesystem::directory_iterator(backups)) made.push_back(entry.path().filename().string());
  ASSERT_EQ(made.size(), 1U);
  std::map<std::string, test::ByteString> held = test::Snapshot(backups + made[0] + "/");
  held.erase("dossier-update-manifest.txt");
  EXPECT_EQ(held, files);
}

// The user renames their dossier folder away once the backup's run has opened it and puts a
// link to a folder of root's in its place, where a file of the same name is set-user-ID
// root: each copy still takes the owner and mode of the user's file, read from the file the
// run opened, and the folder's from the folder it opened.
TEST(RootSafety, TheBackupTakesOwnersFromWhatItOpenedNotFromANameLookedUpAgain) {
  if (!test::RunningAsRoot()) GTEST_SKIP() << "needs root, to play another user";
  const TempFolder base;
  const std::string folder = base.Path() + "S-VRN.ABC/";
  const std::string rootOwned = base.Path() + "root-owned/";
  ASSERT_EQ(::mkdir(folder.c_str(), 0770), 0);
  ASSERT_EQ(::mkdir(rootOwned.c_str(), 04755), 0);
  test::WriteFile(folder + "passwd", "the user's");
  test::WriteFile(rootOwned + "passwd", "root's");
  ASSERT_EQ(::chmod((rootOwned + "passwd").c_str(), 04755), 0);
  for (const std::string& path : {folder, folder + "passwd"}) {
    ASSERT_EQ(::chown(path.c_str(), test::kOtherUser, test::kOtherUser), 0);
  }
  ASSERT_EQ(::chmod((folder + "passwd").c_str(), 0640), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0770), 0);
  const std::string backups = base.Path() + "backups/";
  ASSERT_EQ(::mkdir(backups.c_str(), 0700), 0);

  const std::unique_ptr<FileSystem> opened = PosixFileSystem().OpenFolder(folder);
  std::filesystem::rename(base.Path() + "S-VRN.ABC", base.Path() + "moved");
  ASSERT_EQ(::symlink(rootOwned.c_str(), (base.Path() + "S-VRN.ABC").c_str()), 0);

  const std::string made = BackUpDossier(*opened, SystemFolderCopying(), folder, "ABC", 0, backups);

  EXPECT_EQ(test::ReadFile(made + "passwd"), "the user's");
  const struct stat copy = StatOf(made + "passwd");
  EXPECT_EQ(copy.st_uid, test::kOtherUser);
  EXPECT_EQ(copy.st_mode & 07777, 0640U);
  const struct stat held = StatOf(made);
  EXPECT_EQ(held.st_uid, test::kOtherUser);
  EXPECT_EQ(held.st_mode & 07777, 0770U);
}

class Unwatched final : public BatchObserver {
 public:
  void Started(std::size_t) override {}
  void Finished(std::size_t, const BatchResult&) override {}
};

// A dossier folder that a practice-wide run listed, swapped afterwards for a link to a folder
// of someone else's, or for another folder: the run refuses it and changes nothing there, and
// updates the others.
TEST(RootSafety, ABatchOpensEachDossierFolderItListedAndNoOther) {
  for (const bool link : {true, false}) {
    SCOPED_TRACE(link ? "a link" : "another folder");
    const SampleDossier dossier;
    sample::SampleOptions options;
    options.out = dossier.Base();
    options.code = "XYZ";
    options.records = 2;
    sample::WriteSampleDossier(options);
    const std::string victim = dossier.Base() + "victim/";
    ASSERT_EQ(::mkdir(victim.c_str(), 0700), 0);
    test::WriteFile(victim + "S-VRN_NM.XYZ", "");

    const std::vector<BatchDossier> found = FindDossiers(SystemFileSystem(), dossier.Base());
    ASSERT_EQ(found.size(), 2U);
    std::filesystem::rename(dossier.Base() + "S-VRN.XYZ", dossier.Base() + "moved");
    if (link) {
      ASSERT_EQ(::symlink(victim.c_str(), (dossier.Base() + "S-VRN.XYZ").c_str()), 0);
    } else {
      std::filesystem::rename(victim, dossier.Base() + "S-VRN.XYZ");
    }
    const std::string planted = link ? victim : dossier.Base() + "S-VRN.XYZ/";
    const auto before = test::SnapshotTree(planted);

    Unwatched observer;
    const std::vector<BatchResult> results = RunBatch(SystemFileSystem(), found, 2, DossierRunOptions{}, observer);

    EXPECT_FALSE(results[0].error) << *results[0].error;
    ASSERT_TRUE(results[1].error);
    EXPECT_NE(results[1].error->find("update that dossier by its own path"), std::string::npos) << *results[1].error;
    EXPECT_EQ(test::SnapshotTree(planted), before);
  }
}

}  // namespace
}  // namespace du
#endif  // POSIX owners, modes and links
