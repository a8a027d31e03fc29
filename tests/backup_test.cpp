// The backup taken before a dossier changes: a complete copy that puts the dossier back byte
// for byte, and a backup that cannot be made (no space, a failing write) ends the run before
// anything changes and leaves nothing behind.
#include <sys/stat.h>
#ifndef _WIN32
#include <sys/mount.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <utility>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "run/backup.h"
#include "run/dossier_run.h"
#include "records/folder_copying.h"
#include "records/folder_view.h"
#include "base/errors.h"
#include "base/sha256.h"
#include "tests/crash_scenarios.h"
#include "tests/fault_injection.h"
#include "tests/test_support.h"

namespace du::test {
namespace {

namespace fs = std::filesystem;

// The single entry of a folder, or "" when it holds none or several.
std::string OnlyEntry(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names.size() == 1 ? names.front() : "";
}

void WriteSample(const std::string& base, int version, int records = 5) {
  ASSERT_EQ(RunProgram(DU_SAMPLE_EXE, {"--out", base, "--data-version", std::to_string(version), "--records", std::to_string(records)})
                .exitStatus,
            0);
}

// Updated with --backup, the dossier's backup holds every file as it was, with its
// permissions, and a manifest of sizes and checksums; copied back, it is the dossier again.
TEST(Backup, ABackupPutsTheDossierBackByteForByte) {
  const EnvironmentVariable language("LANGUAGE", std::nullopt);
  const TempFolder base;
  const TempFolder backups;
  WriteSample(base.Path(), 62);
  const std::string folder = base.Path() + "S-VRN.ABC" + kFolderSeparator;
#ifdef _WIN32
  WriteFile(folder + "name with space", "odd name");  // a backslash is a separator there
#else
  ::chmod((folder + "S-VRN_EX.ABC").c_str(), 0640);
  ::chmod(folder.c_str(), 02750);
  WriteFile(folder + "name with space and \\ backslash", "odd name");
#endif
  const FolderState before = StateOf(folder);

  const RunResult run = RunProgram(DU_UPDATE_EXE, {"--no-window", "--backup", backups.Path(), "ABC", base.Path()});

  ASSERT_EQ(run.exitStatus, 0) << run.errorOutput;
  EXPECT_EQ(run.output.rfind("ABC: updated from version 62 to 171", 0), 0u) << run.output;
  const std::string name = OnlyEntry(backups.Path());
  EXPECT_TRUE(std::regex_match(name, std::regex("S-VRN\\.ABC-62-[0-9]{8}-[0-9]{6}"))) << name;
  const std::string backup = backups.Path() + name + kFolderSeparator;
#ifndef _WIN32
  // The backup folder is the dossier folder's users' as the dossier folder is, so that a
  // copy of it put back in its place is theirs.
  struct stat dossierFolder {}, backupFolder {};
  ASSERT_EQ(::stat(folder.c_str(), &dossierFolder), 0);
  ASSERT_EQ(::stat(backup.c_str(), &backupFolder), 0);
  EXPECT_EQ(backupFolder.st_mode & 07777, 02750u);
  EXPECT_EQ(backupFolder.st_uid, dossierFolder.st_uid);
  EXPECT_EQ(backupFolder.st_gid, dossierFolder.st_gid);
#endif
  FolderState copied = StateOf(backup);
  const std::string manifest = copied.at(std::string(kBackupManifestName)).bytes;
  copied.erase(std::string(kBackupManifestName));
  EXPECT_EQ(Differences(before, copied), "");

  // The manifest: one line per file, its size, its SHA-256 and its name (escaped), then,
  // where the system has owners, a line of its owner, group and permissions; and the
  // dossier folder's.
  std::size_t lines = 0;
  for (const auto& [file, state] : before) {
    std::string escaped = std::regex_replace(file, std::regex("\\\\"), "\\\\");
    std::string line = std::to_string(state.bytes.size()) + " " + ToHex(Sha256Of(state.bytes)) + " " + escaped + "\n";
#ifndef _WIN32
    struct stat copy {};
    ASSERT_EQ(::stat((backup + file).c_str(), &copy), 0);
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", state.mode);
    line += "owner " + std::to_string(copy.st_uid) + " group " + std::to_string(copy.st_gid) + " mode " + mode + "\n";
    ++lines;
#endif
    EXPECT_NE(manifest.find(line), std::string::npos) << line << manifest;
    ++lines;
  }
#ifndef _WIN32
  const std::string folderLine = "\nfolder owner " + std::to_string(dossierFolder.st_uid) + " group " +
                                 std::to_string(dossierFolder.st_gid) + " mode 2750\n";
  EXPECT_NE(manifest.find(folderLine), std::string::npos) << manifest;
  ++lines;
#endif
  EXPECT_EQ(static_cast<std::size_t>(std::count(manifest.begin(), manifest.end(), '\n')), lines + 2) << manifest;

  // Put back as the README shows: the backup folder without its manifest.
  fs::remove_all(folder);
  CopyFolder(backup, folder);
  fs::remove(folder + std::string(kBackupManifestName));
#ifndef _WIN32
  for (const auto& [file, state] : before) ::chmod((folder + file).c_str(), state.mode);
#endif
  EXPECT_EQ(Differences(before, StateOf(folder)), "");
}

TEST(Backup, ACurrentDossierIsNotCopied) {
  DossierFixture fixture;
  const TempFolder backups;
  WriteFile(fixture.File("S-VRN_NM.ABC"), HeaderBytesWithVersion(171));
  const RunResult run = RunProgram(DU_UPDATE_EXE, {"--no-window", "--backup", backups.Path(), "ABC", fixture.Base()});
  EXPECT_EQ(run.exitStatus, 0) << run.errorOutput;
  EXPECT_EQ(OnlyEntry(backups.Path()), "");
  EXPECT_TRUE(fs::is_empty(backups.Path()));
}

// The system's folders, with copies made whole through `copies` (so that a file system that
// fails writes fails them), and little free space when `free` says so, as a nearly full disk
// reports.
class TestStorage final : public FolderCopying {
 public:
  TestStorage(FileSystem& copies, std::optional<std::uint64_t> free) : copies_(copies), free_(free) {}
  std::unique_ptr<FolderView> OpenCopyingFolder(const std::string& folder) override {
    SystemFolderCopying().OpenCopyingFolder(folder);  // a folder that is none fails as there
    return std::make_unique<ConfinedFolderView>(copies_, *this, folder);
  }
  void MakeFolder(const std::string& path) override { SystemFolderCopying().MakeFolder(path); }
  void RemoveFolder(const std::string& path) override { SystemFolderCopying().RemoveFolder(path); }
  std::uint64_t FreeSpace(const std::string& folder) override {
    return free_ ? *free_ : SystemFolderCopying().FreeSpace(folder);
  }
  void ReflinkOrCopy(File& from, const std::string& to) override { CopyWholeFile(from, *copies_.Open(to, OpenMode::kCreateNew)); }
  void SetOwnership(const std::string& path, const Ownership& ownership) override {
    SystemFolderCopying().SetOwnership(path, ownership);
  }

 private:
  FileSystem& copies_;
  std::optional<std::uint64_t> free_;
};

// A backup that cannot be made ends the run: the dossier keeps every byte, and the backup
// folder holds nothing.
TEST(Backup, ABackupThatCannotBeMadeEndsTheRunBeforeAnythingChanges) {
  struct Case {
    std::string what;
    std::string message;
  };
  for (const Case& c : {Case{"too little free space", "bytes are free"}, Case{"the disk fills while copying", "No space left"}}) {
    SCOPED_TRACE(c.what);
    const TempFolder base;
    const TempFolder backups;
    WriteSample(base.Path(), 0);
    const std::string folder = base.Path() + "S-VRN.ABC/";
    const FolderState before = StateOf(folder);
    DossierRunOptions options;
    options.backupFolder = backups.Path();
    SilentProgress progress;
    DossierRun run;
    FaultInjectingFileSystem filling;
    filling.InjectAt(3, Fault::kDiskFull);  // the third file written into the backup
    const bool nearlyFull = c.what == "too little free space";
    FileSystem& fs = nearlyFull ? SystemFileSystem() : filling;
    TestStorage storage(fs, nearlyFull ? std::optional<std::uint64_t>(1000) : std::nullopt);
    options.backupStorage = &storage;

    try {
      UpdateDossier(fs, progress, LocateDossier("ABC", base.Path()), options, run);
      ADD_FAILURE() << "the run went on";
    } catch (const DossierError& error) {
      EXPECT_NE(std::string(error.what()).find("no backup of the dossier"), std::string::npos) << error.what();
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
    EXPECT_EQ(Differences(before, StateOf(folder)), "");
    EXPECT_TRUE(fs::is_empty(backups.Path()));
  }
}

#ifndef _WIN32
// The same on a real file system too small for the backup: a small memory file system,
// mounted when the tests run as root and may mount; skipped otherwise.
TEST(Backup, ABackupFolderWithoutTheSpaceIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  const TempFolder base;
  const TempFolder small;
  if (::mount("tmpfs", small.Path().c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "cannot mount here";
  WriteSample(base.Path(), 0, 40);
  const std::string folder = base.Path() + "S-VRN.ABC/";
  const FolderState before = StateOf(folder);

  const RunResult run = RunProgram(DU_UPDATE_EXE, {"--no-window", "--backup", small.Path(), "ABC", base.Path()});
  const bool empty = fs::is_empty(small.Path());
  ::umount(small.Path().c_str());

  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.errorOutput.find("bytes are free"), std::string::npos) << run.errorOutput;
  EXPECT_TRUE(empty);
  EXPECT_EQ(Differences(before, StateOf(folder)), "");
}

// A backup killed before it ended leaves its partial folder; the next backup of the same
// dossier removes it, recognised by the marker inside that names this dossier folder, and
// nothing else: not another dossier's, not one without a marker, not a link named like one.
TEST(Backup, APartialFolderThatAKilledBackupLeftIsRemovedByTheNext) {
  const TempFolder base;
  const TempFolder backups;
  WriteSample(base.Path(), 62);
  const std::string folder = base.Path() + "S-VRN.ABC/";
  const std::string marker = PartialBackupMarker(*SystemFileSystem().Status(folder));
  const auto partial = [&](const std::string& token) {
    return backups.Path() + "S-VRN.ABC-62-20260101-000000." + token + std::string(kPartialBackupSuffix);
  };
  const auto make = [&](const std::string& token, const std::optional<std::string>& markerText) {
    fs::create_directory(partial(token));
    WriteFile(partial(token) + "/C201_CDM.001", "copied");
    if (markerText) WriteFile(partial(token) + "/" + std::string(kPartialBackupMarkerName), *markerText);
  };
  make("00000000000000aa", marker);
  make("00000000000000bb", PartialBackupMarker(*SystemFileSystem().Status(base.Path())));
  make("00000000000000cc", std::nullopt);
  const TempFolder elsewhere;
  WriteFile(elsewhere.Path() + std::string(kPartialBackupMarkerName), marker);
  WriteFile(elsewhere.Path() + "ledger", "kept");
  fs::create_directory_symlink(elsewhere.Path(), partial("00000000000000dd"));

  const RunResult run = RunProgram(DU_UPDATE_EXE, {"--no-window", "--backup", backups.Path(), "ABC", base.Path()});

  ASSERT_EQ(run.exitStatus, 0) << run.errorOutput;
  EXPECT_FALSE(fs::exists(partial("00000000000000aa")));
  for (const std::string token : {"00000000000000bb", "00000000000000cc"}) {
    EXPECT_EQ(ReadFile(partial(token) + "/C201_CDM.001"), "copied") << token;
  }
  EXPECT_TRUE(fs::is_symlink(partial("00000000000000dd")));
  EXPECT_EQ(ReadFile(elsewhere.Path() + "ledger"), "kept");
  std::size_t complete = 0;
  for (const auto& entry : fs::directory_iterator(backups.Path())) {
    const std::string name = entry.path().filename().string();
    if (std::regex_match(name, std::regex("S-VRN\\.ABC-62-[0-9]{8}-[0-9]{6}"))) {
      ++complete;
      EXPECT_FALSE(fs::exists(entry.path() / std::string(kPartialBackupMarkerName))) << "the marker stayed in the backup";
    }
  }
  EXPECT_EQ(complete, 1u);
}

// Another user who may write the backup folder swaps the backup's partial folder, as soon as
// it appears (or once the run has opened it), for a link to a folder of root's: the backup
// fails, nothing in the linked folder is created, changed or removed, and the dossier is
// not changed.
class SwappingView final : public FolderView {
 public:
  SwappingView(std::unique_ptr<FolderView> inner, std::function<void(const std::string&)> afterMake,
               std::function<void(const std::string&)> afterOpen)
      : inner_(std::move(inner)), afterMake_(std::move(afterMake)), afterOpen_(std::move(afterOpen)) {}
  FileSystemCapabilities Capabilities() const override { return inner_->Capabilities(); }
  std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override { return inner_->Open(path, mode); }
  std::optional<FileStatus> Status(const std::string& path) override { return inner_->Status(path); }
  void Remove(const std::string& path) override { inner_->Remove(path); }
  void Rename(const std::string& from, const std::string& to) override { inner_->Rename(from, to); }
  void CopyPermissions(const std::string& from, const std::string& to) override { inner_->CopyPermissions(from, to); }
  void SyncFolder(const std::string& folder) override { inner_->SyncFolder(folder); }
  void SyncAll(const std::string& folder) override { inner_->SyncAll(folder); }
  std::vector<std::string> ListFolder(const std::string& folder) override { return inner_->ListFolder(folder); }
  std::unique_ptr<FileSystem> OpenFolder(const std::string& folder) override { return inner_->OpenFolder(folder); }
  std::unique_ptr<FolderView> OpenCopyingFolder(const std::string& folder) override {
    std::unique_ptr<FolderView> opened = inner_->OpenCopyingFolder(folder);
    if (afterOpen_) std::exchange(afterOpen_, nullptr)(folder);
    return opened;
  }
  void MakeFolder(const std::string& path) override {
    inner_->MakeFolder(path);
    if (afterMake_) std::exchange(afterMake_, nullptr)(path);
  }
  void RemoveFolder(const std::string& path) override { inner_->RemoveFolder(path); }
  std::uint64_t FreeSpace(const std::string& folder) override { return inner_->FreeSpace(folder); }
  void ReflinkOrCopy(File& from, const std::string& to) override { inner_->ReflinkOrCopy(from, to); }
  void SetOwnership(const std::string& path, const Ownership& ownership) override { inner_->SetOwnership(path, ownership); }

 private:
  std::unique_ptr<FolderView> inner_;
  std::function<void(const std::string&)> afterMake_;
  std::function<void(const std::string&)> afterOpen_;
};

TEST(Backup, APartialFolderSwappedForALinkByAnotherUserLeadsNowhere) {
  if (!RunningAsRoot()) GTEST_SKIP() << "needs root, to play another user";
  for (const bool afterOpen : {false, true}) {
    SCOPED_TRACE(afterOpen ? "swapped once the run opened it" : "swapped as soon as it appeared");
    const TempFolder shared;
    ::chmod(shared.Path().c_str(), 0711);
    const std::string backups = shared.Path() + "backups/";
    fs::create_directory(backups);
    ASSERT_EQ(::chown(backups.c_str(), kOtherUser, kOtherUser), 0);
    const std::string victim = shared.Path() + "root-only/";
    fs::create_directory(victim);
    WriteFile(victim + "C201_CDM.001", "root's own");
    WriteFile(victim + "ledger", "root's ledger");
    const auto victimBefore = SnapshotTree(victim);
    const TempFolder base;
    WriteSample(base.Path(), 62);
    const FolderState before = StateOf(base.Path() + "S-VRN.ABC/");

    const auto swap = [&](const std::string& partial) {
      std::string name = partial;
      if (name.back() == '/') name.pop_back();
      ASSERT_TRUE(AsOtherUser([&] {
        fs::rename(name, backups + "moved");
        fs::create_directory_symlink(victim, name);
      }));
    };
    class : public FolderCopying {
     public:
      std::function<void(const std::string&)> afterMake, afterOpen;
      std::unique_ptr<FolderView> OpenCopyingFolder(const std::string& folder) override {
        return std::make_unique<SwappingView>(SystemFolderCopying().OpenCopyingFolder(folder), afterMake, afterOpen);
      }
      void MakeFolder(const std::string&) override { ADD_FAILURE() << "made a folder by its path"; }
      void RemoveFolder(const std::string&) override { ADD_FAILURE() << "removed a folder by its path"; }
      std::uint64_t FreeSpace(const std::string&) override { ADD_FAILURE() << "free space by a path"; return 0; }
      void ReflinkOrCopy(File&, const std::string&) override { ADD_FAILURE() << "copied by a path"; }
      void SetOwnership(const std::string&, const Ownership&) override { ADD_FAILURE() << "permissions by a path"; }
    } storage;
    (afterOpen ? storage.afterOpen : storage.afterMake) = swap;
    DossierRunOptions options;
    options.backupFolder = backups;
    options.backupStorage = &storage;
    SilentProgress progress;
    DossierRun run;

    try {
      UpdateDossier(SystemFileSystem(), progress, LocateDossier("ABC", base.Path()), options, run);
      ADD_FAILURE() << "the run went on";
    } catch (const DossierError& error) {
      EXPECT_NE(std::string(error.what()).find("no backup of the dossier"), std::string::npos) << error.what();
    }
    int links = 0;
    for (const auto& entry : fs::directory_iterator(backups)) links += entry.is_symlink() ? 1 : 0;
    EXPECT_EQ(links, 1) << "the swap did not happen, or its link was renamed";
    EXPECT_EQ(SnapshotTree(victim), victimBefore);
    EXPECT_EQ(Differences(before, StateOf(base.Path() + "S-VRN.ABC/")), "");
  }
}
#endif

}  // namespace
}  // namespace du::test
