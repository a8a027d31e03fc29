// What an administrator who runs the update, the backup, the restore or a whole practice as
// root must never be made to do by a user who owns one dossier and may write beside it: give
// anything a set-user-ID or an executable bit, follow a folder swapped for a link, take an
// owner or a mode from a name looked up again, or write where only a file of the user's says.
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <set>
#include <utility>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "records/file_system.h"
#include "records/folder_copying.h"
#include "records/progress.h"
#include "run/backup.h"
#include "run/batch.h"
#include "run/restore.h"
#include "run/dossier_names.h"
#include "run/dossier_run.h"
#include "base/sha256.h"
#include "tests/test_support.h"
#include "tools/sample_writer.h"

namespace du {
namespace {

using test::TempFolder;

mode_t SafetyModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

struct stat SafetyStatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

// A sample dossier of two records a file in a fresh base folder.
class SafetySample {
 public:
  explicit SafetySample(std::int16_t version = 0) {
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

// A sample dossier of the code `code`, two records a file, in the base folder `base`.
void WriteSecondSample(const std::string& base, const std::string& code) {
  sample::SampleOptions options;
  options.out = base;
  options.code = code;
  options.records = 2;
  sample::WriteSampleDossier(options);
}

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
    EXPECT_EQ(SafetyModeOf(target), c.expected) << "copied";
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    const struct stat st = SafetyStatOf(source);
    SystemFolderCopying().SetOwnership(target, Ownership{st.st_uid, st.st_gid, c.source});
    EXPECT_EQ(SafetyModeOf(target), c.expected) << "given";
  }
}

// What the update leaves alone (a subfolder, a link, a FIFO) the backup leaves out, and says
// so; every regular file is in it. A backup folder that is the dossier folder, or lies in it,
// is refused before anything changes.
TEST(RootSafety, TheBackupHoldsTheRegularFilesAndNeverNestsInTheDossier) {
  const SafetySample dossier;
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
  const struct stat copy = SafetyStatOf(made + "passwd");
  EXPECT_EQ(copy.st_uid, test::kOtherUser);
  EXPECT_EQ(copy.st_mode & 07777, 0640U);
  const struct stat held = SafetyStatOf(made);
  EXPECT_EQ(held.st_uid, test::kOtherUser);
  EXPECT_EQ(held.st_mode & 07777, 0770U);
}

class SafetyUnwatched final : public BatchObserver {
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
    const SafetySample dossier;
    WriteSecondSample(dossier.Base(), "XYZ");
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

    SafetyUnwatched observer;
    const std::vector<BatchResult> results = RunBatch(SystemFileSystem(), found, 2, DossierRunOptions{}, observer);

    EXPECT_FALSE(results[0].error) << *results[0].error;
    ASSERT_TRUE(results[1].error);
    EXPECT_NE(results[1].error->find("update that dossier by its own path"), std::string::npos) << *results[1].error;
    EXPECT_EQ(test::SnapshotTree(planted), before);
  }
}

// The backup of a dossier that a user owns, made by root with --backup, as the user finds it:
// the folder and its copies the user's, and so the manifest theirs to rewrite.
class OwnedBackup {
 public:
  OwnedBackup() {
    ::chmod(base_.Path().c_str(), 0711);
    sample::SampleOptions options;
    options.out = base_.Path();
    options.records = 2;
    sample::WriteSampleDossier(options);
    Own(Folder());
    for (const auto& [name, bytes] : test::Snapshot(Folder())) Own(Folder() + name);
    const std::string backups = base_.Path() + "backups/";
    ::mkdir(backups.c_str(), 0755);
    const test::RunResult run = test::RunProgram(DU_UPDATE_EXE, {"--no-window", "--backup", backups, "ABC", base_.Path()});
    EXPECT_EQ(run.exitStatus, 0) << run.errorOutput;
    for (const auto& entry : std::filesystem::directory_iterator(backups)) backup_ = entry.path().string() + "/";
    // The manifest root wrote is replaced by one of the user's, as the user may.
    const std::string manifest = Manifest();
    const test::ByteString text = test::ReadFile(manifest);
    std::filesystem::remove(manifest);
    test::WriteFile(manifest, text);
    Own(manifest);
  }
  const std::string& Base() const { return base_.Path(); }
  std::string Folder() const { return base_.Path() + "S-VRN.ABC/"; }
  const std::string& Backup() const { return backup_; }
  std::string Manifest() const { return backup_ + "dossier-update-manifest.txt"; }
  static void Own(const std::string& path, unsigned user = test::kOtherUser) {
    ASSERT_EQ(::chown(path.c_str(), user, user), 0) << path;
  }
  test::RunResult Restore(const std::optional<std::string>& base) const {
    std::vector<std::string> arguments{"--restore", backup_};
    if (base) arguments.push_back(*base);
    return test::RunProgram(DU_UPDATE_EXE, arguments);
  }

 private:
  TempFolder base_;
  std::string backup_;
};

// Replaces `from` by `to` in the text of a file.
void Rewrite(const std::string& path, const std::string& from, const std::string& to) {
  test::ByteString text = test::ReadFile(path);
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
  test::WriteFile(path, text);
}

// The user adds a copy of a program to their backup, listed as root's and set-user-ID, and
// lists every file as root's: the restore gives each file the owner of the dossier folder,
// and read and write bits only.
TEST(RootSafety, ARestoreGivesOwnersFromTheDossierFolderAndNoSetIdOrExecutableBit) {
  if (!test::RunningAsRoot()) GTEST_SKIP() << "needs root, to play another user";
  const OwnedBackup owned;
  const test::ByteString program = test::ReadFile("/usr/bin/id");
  test::WriteFile(owned.Backup() + "IDCOPY", program);
  test::ByteString manifest = test::ReadFile(owned.Manifest());
  for (std::size_t at = 0; (at = manifest.find("owner 65534 group 65534", at)) != std::string::npos;) {
    manifest.replace(at, 23, "owner 0 group 0 xxxxxxx");
  }
  for (std::size_t at = 0; (at = manifest.find(" xxxxxxx", at)) != std::string::npos;) manifest.erase(at, 8);
  manifest += std::to_string(program.size()) + " " + ToHex(Sha256Of(program)) + " IDCOPY\nowner 0 group 0 mode 6755\n";
  test::WriteFile(owned.Manifest(), manifest);

  const test::RunResult run = owned.Restore(owned.Base());

  ASSERT_EQ(run.exitStatus, 0) << run.errorOutput;
  ASSERT_TRUE(test::FileExists(owned.Folder() + "IDCOPY"));
  for (const auto& [name, bytes] : test::Snapshot(owned.Folder())) {
    const struct stat st = SafetyStatOf(owned.Folder() + name);
    EXPECT_EQ(st.st_uid, test::kOtherUser) << name;
    EXPECT_EQ(st.st_mode & 07111, 0U) << name << std::oct << " " << (st.st_mode & 07777);
  }
}

// A file only root may read, put by the user in their backup (a link of it, where the system
// lets links be made of others' files) and listed with its checksum: the restore, as root,
// refuses to hand it to the user.
TEST(RootSafety, ARestoreNeverHandsTheUserAFileOnlyRootMayRead) {
  if (!test::RunningAsRoot()) GTEST_SKIP() << "needs root, to play another user";
  const OwnedBackup owned;
  const test::ByteString secret = "root's secret\n";
  test::WriteFile(owned.Backup() + "NOTES.TXT", secret);
  ASSERT_EQ(::chmod((owned.Backup() + "NOTES.TXT").c_str(), 0600), 0);
  test::WriteFile(owned.Manifest(), test::ReadFile(owned.Manifest()) + std::to_string(secret.size()) + " " +
                                        ToHex(Sha256Of(secret)) + " NOTES.TXT\nowner 0 group 0 mode 0600\n");
  OwnedBackup::Own(owned.Manifest());
  const auto before = test::SnapshotTree(owned.Base());

  const test::RunResult run = owned.Restore(owned.Base());

  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.errorOutput.find("NOTES.TXT' belongs to user 0, and the owner of the dossier folder (user 65534) may not read it"),
            std::string::npos)
      << run.errorOutput;
  EXPECT_EQ(test::SnapshotTree(owned.Base()), before);
}

// The log named in a folder the user writes is a hard link of a file only root may write
// (where the system lets such links be made): it is refused, and that file is left as it was.
TEST(RootSafety, ALogThatIsAHardLinkIsNeverWritten) {
  const SafetySample dossier;
  const TempFolder logs;
  test::WriteFile(logs.Path() + "victim", "root's own\n");
  ASSERT_EQ(::link((logs.Path() + "victim").c_str(), (logs.Path() + "update.log").c_str()), 0);

  const test::RunResult run =
      test::RunProgram(DU_UPDATE_EXE, {"--no-window", "--log", logs.Path() + "update.log", "ABC", dossier.Base()});

  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.errorOutput.find("'" + logs.Path() + "update.log': it has other names (hard links)"), std::string::npos)
      << run.errorOutput;
  EXPECT_EQ(test::ReadFile(logs.Path() + "victim"), "root's own\n");
}

// The dossier's owner, who may write in its folder, hard-links a file of someone else's under
// every name the run will give its new files, the moment the run makes its first one: the
// run writes into none of them and gives none of them an owner or bits; it ends before its
// commit journal, the dossier as it was, and the file elsewhere is as it was.
class PlantingLinks final : public test::ForwardingFileSystem {
 public:
  enum class When {
    kBeforeTheRunsFiles,  // at the run's first file of its own: under the names not taken yet
    kOverTheRunsFiles,    // once the run gives its files their owners: in place of each of them
  };
  PlantingLinks(std::string victim, std::vector<std::string> names, When when)
      : victim_(std::move(victim)), names_(std::move(names)), when_(when) {}
  std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override {
    if (when_ == When::kBeforeTheRunsFiles && path.ends_with(".dossier-update-new")) Plant();
    return ForwardingFileSystem::Open(path, mode);
  }
  void CopyPermissions(const std::string& from, const std::string& to) override {
    if (when_ == When::kOverTheRunsFiles) Plant();
    ForwardingFileSystem::CopyPermissions(from, to);
  }

 private:
  void Plant() {
    if (std::exchange(planted_, true)) return;
    for (const std::string& name : names_) {
      if (when_ == When::kBeforeTheRunsFiles) {
        ::link(victim_.c_str(), name.c_str());  // a name taken already stays the run's
      } else if (test::FileExists(name)) {
        const std::string planted = name + ".planted";
        ASSERT_EQ(::link(victim_.c_str(), planted.c_str()), 0);
        ASSERT_EQ(::rename(planted.c_str(), name.c_str()), 0);
      }
    }
  }

  std::string victim_;
  std::vector<std::string> names_;
  When when_;
  bool planted_ = false;
};

TEST(RootSafety, AFileLinkedUnderTheRunsOwnNamesIsNeverWrittenNorGivenOwners) {
  const SafetySample clean;
  SilentProgress quiet;
  DossierRun cleanRun;
  UpdateDossier(SystemFileSystem(), quiet, LocateDossier("ABC", clean.Base()), DossierRunOptions{}, cleanRun);
  for (const auto when : {PlantingLinks::When::kBeforeTheRunsFiles, PlantingLinks::When::kOverTheRunsFiles}) {
    SCOPED_TRACE(when == PlantingLinks::When::kBeforeTheRunsFiles ? "before the run's files" : "over the run's files");
    const SafetySample dossier;
    std::vector<std::string> shadows;
    for (const auto& [name, bytes] : test::Snapshot(clean.Folder())) shadows.push_back(dossier.Folder() + name + ".dossier-update-new");
    const TempFolder elsewhere;
    const std::string victim = elsewhere.Path() + "victim";
    test::WriteFile(victim, "someone else's\n");
    ASSERT_EQ(::chmod(victim.c_str(), 0600), 0);
    const auto before = test::SnapshotTree(dossier.Folder());

    PlantingLinks planting(victim, shadows, when);
    DossierRun run;
    EXPECT_THROW(UpdateDossier(planting, quiet, LocateDossier("ABC", dossier.Base()), DossierRunOptions{}, run), FileError);

    EXPECT_EQ(test::ReadFile(victim), "someone else's\n");
    EXPECT_EQ(SafetyModeOf(victim), 0600u);
    EXPECT_EQ(SafetyStatOf(victim).st_uid, ::geteuid());
    // The names planted are the run's own leftovers: the next run removes them.
    auto after = test::SnapshotTree(dossier.Folder());
    std::erase_if(after, [](const auto& entry) { return entry.first.ends_with(".dossier-update-new"); });
    EXPECT_EQ(after, before);
  }
}

// The user points their backup at another user's dossier: by the manifest's code, by the
// folder the manifest says it was taken from, or by naming the backup folder for that
// dossier. Root restores the user's backup as documented, with or without a base folder:
// nothing is restored, and the other dossier is as it was.
TEST(RootSafety, ARestoreWritesOnlyWhereTheBackupsOwnerCould) {
  if (!test::RunningAsRoot()) GTEST_SKIP() << "needs root, to play another user";
  constexpr unsigned kVictim = 4242;
  enum class Trick { kCodeInManifest, kTakenFromElsewhere, kBackupRenamed };
  for (const Trick trick : {Trick::kCodeInManifest, Trick::kTakenFromElsewhere, Trick::kBackupRenamed}) {
    SCOPED_TRACE(static_cast<int>(trick));
    const OwnedBackup owned;
    // The other user's dossiers: XYZ beside the user's, and ABC in a base folder of their own.
    const TempFolder elsewhere;
    WriteSecondSample(owned.Base(), "XYZ");
    WriteSecondSample(elsewhere.Path(), "ABC");
    for (const std::string& folder : {owned.Base() + "S-VRN.XYZ/", elsewhere.Path() + "S-VRN.ABC/"}) {
      OwnedBackup::Own(folder, kVictim);
      for (const auto& [name, bytes] : test::Snapshot(folder)) OwnedBackup::Own(folder + name, kVictim);
    }
    const auto xyz = test::SnapshotTree(owned.Base() + "S-VRN.XYZ/");
    const auto other = test::SnapshotTree(elsewhere.Path());

    std::optional<std::string> base = owned.Base();
    std::string backup = owned.Backup();
    switch (trick) {
      case Trick::kCodeInManifest:
        Rewrite(owned.Manifest(), "backup of dossier ABC", "backup of dossier XYZ");
        break;
      case Trick::kTakenFromElsewhere:
        Rewrite(owned.Manifest(), " from " + owned.Base(), " from " + elsewhere.Path());
        base.reset();
        break;
      case Trick::kBackupRenamed: {
        Rewrite(owned.Manifest(), "backup of dossier ABC", "backup of dossier XYZ");
        std::string renamed = backup;
        renamed.replace(renamed.rfind("S-VRN.ABC-"), 10, "S-VRN.XYZ-");
        std::filesystem::rename(backup, renamed);
        backup = renamed;
        break;
      }
    }
    std::vector<std::string> arguments{"--restore", backup};
    if (base) arguments.push_back(*base);
    const test::RunResult run = test::RunProgram(DU_UPDATE_EXE, arguments);

    EXPECT_EQ(run.exitStatus, 1) << run.output;
    EXPECT_NE(run.errorOutput.find("nothing was restored"), std::string::npos) << run.errorOutput;
    EXPECT_EQ(test::SnapshotTree(owned.Base() + "S-VRN.XYZ/"), xyz);
    EXPECT_EQ(test::SnapshotTree(elsewhere.Path()), other);
  }
}

// The dossier a restore writes into is the one the backup folder's name gives: a manifest that
// names another, or a backup folder under a name that gives none, restores nothing.
TEST(RootSafety, ARestoreTakesItsDossierFromTheBackupFoldersName) {
  for (const bool renamed : {false, true}) {
    SCOPED_TRACE(renamed ? "backup folder renamed" : "manifest rewritten");
    const SafetySample dossier;
    WriteSecondSample(dossier.Base(), "XYZ");
    const std::string backups = dossier.Base() + "backups/";
    std::filesystem::create_directories(backups);
    ASSERT_EQ(test::RunProgram(DU_UPDATE_EXE, {"--no-window", "--backup", backups, "ABC", dossier.Base()}).exitStatus, 0);
    std::string backup;
    for (const auto& entry : std::filesystem::directory_iterator(backups)) backup = entry.path().string() + "/";
    Rewrite(backup + "dossier-update-manifest.txt", "backup of dossier ABC", "backup of dossier XYZ");
    if (renamed) {
      std::filesystem::rename(backup, backups + "saved");
      backup = backups + "saved/";
    }
    const auto before = test::SnapshotTree(dossier.Base());

    const test::RunResult run = test::RunProgram(DU_UPDATE_EXE, {"--restore", backup, dossier.Base()});

    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.errorOutput.find(renamed ? "does not say which dossier it holds" : "its manifest says dossier 'XYZ'"),
              std::string::npos)
        << run.errorOutput;
    EXPECT_EQ(test::SnapshotTree(dossier.Base()), before);
  }
}

// A manifest replaced by a huge sparse file is refused without being read.
TEST(RootSafety, AHugeManifestIsRefusedUnread) {
  const SafetySample dossier;
  const std::string backups = dossier.Base() + "backups/";
  std::filesystem::create_directories(backups);
  ASSERT_EQ(test::RunProgram(DU_UPDATE_EXE, {"--no-window", "--backup", backups, "ABC", dossier.Base()}).exitStatus, 0);
  std::string backup;
  for (const auto& entry : std::filesystem::directory_iterator(backups)) backup = entry.path().string() + "/";
  const std::string manifest = backup + "dossier-update-manifest.txt";
  const int fd = ::open(manifest.c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, off_t{4} << 30), 0);
  ::close(fd);

  const test::RunResult run = test::RunProgram(DU_UPDATE_EXE, {"--restore", backup, dossier.Base()});

  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.errorOutput.find("more than any backup writes"), std::string::npos) << run.errorOutput;
  EXPECT_LT(run.peakMemoryKiB, 200 * 1024);
}

// Everything a view of the system's folders does, but the renames and flushes a test makes
// fail once the restored folder has taken the dossier's name.
class FailingAfterSwap final : public FolderView {
 public:
  enum class Fails { kRenameOfTheOldFolder, kFlush };
  FailingAfterSwap(std::unique_ptr<FolderView> inner, Fails fails) : inner_(std::move(inner)), fails_(fails) {}
  FileSystemCapabilities Capabilities() const override { return inner_->Capabilities(); }
  std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override { return inner_->Open(path, mode); }
  std::optional<FileStatus> Status(const std::string& path) override { return inner_->Status(path); }
  void Remove(const std::string& path) override { inner_->Remove(path); }
  void Rename(const std::string& from, const std::string& to) override {
    if (swapped_ && fails_ == Fails::kRenameOfTheOldFolder) throw FileError(op::kRenameTo.On(from), to, "no room left");
    inner_->Rename(from, to);
  }
  void CopyPermissions(const std::string& from, const std::string& to) override { inner_->CopyPermissions(from, to); }
  void SyncFolder(const std::string& folder) override {
    if (swapped_ && fails_ == Fails::kFlush) throw FileError(op::kFlushFolder, folder, "input/output error");
    inner_->SyncFolder(folder);
  }
  void SyncAll(const std::string& folder) override { inner_->SyncAll(folder); }
  std::vector<std::string> ListFolder(const std::string& folder) override { return inner_->ListFolder(folder); }
  std::unique_ptr<FileSystem> OpenFolder(const std::string& folder) override { return inner_->OpenFolder(folder); }
  std::unique_ptr<FolderView> OpenCopyingFolder(const std::string& folder) override { return inner_->OpenCopyingFolder(folder); }
  void MakeFolder(const std::string& path) override { inner_->MakeFolder(path); }
  void RemoveFolder(const std::string& path) override { inner_->RemoveFolder(path); }
  std::uint64_t FreeSpace(const std::string& folder) override { return inner_->FreeSpace(folder); }
  void ReflinkOrCopy(File& from, const std::string& to) override { inner_->ReflinkOrCopy(from, to); }
  bool HardLink(File& from, const std::string& to) override { return inner_->HardLink(from, to); }
  void SetOwnership(const std::string& path, const Ownership& ownership) override { inner_->SetOwnership(path, ownership); }
  bool ExchangeNames(const std::string& a, const std::string& b) override { return swapped_ = inner_->ExchangeNames(a, b); }

 private:
  std::unique_ptr<FolderView> inner_;
  Fails fails_;
  bool swapped_ = false;
};

// A restore that fails once the restored folder holds the dossier's name says that the
// dossier is restored, what did not finish, and where the folder it replaced is.
TEST(RootSafety, ARestoreThatFailsAfterTheSwapSaysTheDossierIsRestored) {
  for (const FailingAfterSwap::Fails fails : {FailingAfterSwap::Fails::kRenameOfTheOldFolder, FailingAfterSwap::Fails::kFlush}) {
    const SafetySample dossier;
    const std::string backups = dossier.Base() + "backups/";
    std::filesystem::create_directories(backups);
    const auto before = test::Snapshot(dossier.Folder());
    ASSERT_EQ(test::RunProgram(DU_UPDATE_EXE, {"--no-window", "--backup", backups, "ABC", dossier.Base()}).exitStatus, 0);
    std::string backup;
    for (const auto& entry : std::filesystem::directory_iterator(backups)) backup = entry.path().string() + "/";
    class : public FolderCopying {
     public:
      FailingAfterSwap::Fails fails{};
      std::unique_ptr<FolderView> OpenCopyingFolder(const std::string& folder) override {
        return std::make_unique<FailingAfterSwap>(SystemFolderCopying().OpenCopyingFolder(folder), fails);
      }
      void MakeFolder(const std::string& path) override { SystemFolderCopying().MakeFolder(path); }
      void RemoveFolder(const std::string& path) override { SystemFolderCopying().RemoveFolder(path); }
      std::uint64_t FreeSpace(const std::string& folder) override { return SystemFolderCopying().FreeSpace(folder); }
      void ReflinkOrCopy(File& from, const std::string& to) override { SystemFolderCopying().ReflinkOrCopy(from, to); }
      bool HardLink(File& from, const std::string& to) override { return SystemFolderCopying().HardLink(from, to); }
      void SetOwnership(const std::string& path, const Ownership& o) override { SystemFolderCopying().SetOwnership(path, o); }
    } storage;
    storage.fails = fails;
    try {
      RestoreDossier(SystemFileSystem(), storage, backup, dossier.Base());
      ADD_FAILURE() << "the restore did not fail";
    } catch (const DossierError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find("is restored from the backup"), std::string::npos) << message;
      EXPECT_NE(message.find(fails == FailingAfterSwap::Fails::kFlush ? "input/output error" : "no room left"), std::string::npos)
          << message;
    }
    EXPECT_EQ(test::Snapshot(dossier.Folder()), before);
  }
}

}  // namespace
}  // namespace du
#endif  // POSIX owners, modes and links
