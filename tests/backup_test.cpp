// The backup taken before a dossier changes: a complete copy that puts the dossier back byte
// for byte, and a backup that cannot be made (no space, a failing write) ends the run before
// anything changes and leaves nothing behind.
#include <sys/stat.h>
#ifndef _WIN32
#include <sys/mount.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <filesystem>
#include <fstream>
#include <utility>
#include <functional>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "run/backup.h"
#include "run/backup_manifest.h"
#include "run/commit_journal.h"
#include "run/dossier_run.h"
#include "run/early_digests.h"
#include "records/folder_copying.h"
#include "records/folder_view.h"
#include "records/forwarding_file.h"
#include "tests/memory_file_system.h"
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

#ifndef _WIN32
// The command the README gives to check a backup by hand, the indented line that follows
// "To check a backup by hand".
std::string ReadmeManifestCheck() {
  std::ifstream readme(DU_README);
  std::string line;
  bool found = false;
  while (std::getline(readme, line)) {
    if (line.starts_with("To check a backup by hand")) found = true;
    if (found && line.starts_with("    ")) return line.substr(4);
  }
  ADD_FAILURE() << "no command to check a backup in " << DU_README;
  return "false";
}
#endif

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
  WriteFile(folder + "name with a\nline break", "odd name too");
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
    escaped = std::regex_replace(escaped, std::regex("\n"), "\\n");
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
#ifndef _WIN32
  // The README's command checks the backup against its manifest, names with a backslash or a
  // line break included, and finds a copy that differs.
  const std::string check = ReadmeManifestCheck();
  const RunResult checked = RunProgram("/bin/sh", {"-c", check}, backup);
  EXPECT_EQ(checked.exitStatus, 0) << check << "\n" << checked.output << checked.errorOutput;
  EXPECT_EQ(std::count(checked.output.begin(), checked.output.end(), '\n'), static_cast<long>(before.size())) << checked.output;
  WriteFile(backup + "name with a\nline break", "changed");
  EXPECT_NE(RunProgram("/bin/sh", {"-c", check}, backup).exitStatus, 0);
  WriteFile(backup + "name with a\nline break", "odd name too");
#endif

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
  // No links: every file is copied, so that each of them needs the space and is written.
  bool HardLink(File&, const std::string&) override { return false; }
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
    filling.InjectAt(3, Fault::kDiskFull);  // the third change made in the backup folder
    const bool nearlyFull = c.what == "too little free space";
    TestStorage storage(nearlyFull ? SystemFileSystem() : filling, nearlyFull ? std::optional<std::uint64_t>(1000) : std::nullopt);
    options.backupStorage = &storage;

    try {
      UpdateDossier(SystemFileSystem(), progress, LocateDossier("ABC", base.Path()), options, run);
      ADD_FAILURE() << "the run went on";
    } catch (const DossierError& error) {
      EXPECT_NE(std::string(error.what()).find("no backup of the dossier"), std::string::npos) << error.what();
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
    EXPECT_EQ(Differences(before, StateOf(folder)), "");
    EXPECT_TRUE(fs::is_empty(backups.Path()));
  }
}

// The identity of a file (device and file number), and of each file of a folder.
using Identity = std::pair<std::uint64_t, std::uint64_t>;
std::map<std::string, Identity> IdentitiesIn(const std::string& folder) {
  std::map<std::string, Identity> identities;
  for (const std::string& name : SystemFileSystem().ListFolder(folder)) {
    const std::optional<FileStatus> status = SystemFileSystem().Status(folder + name);
    if (status && status->kind == FileStatus::Kind::kRegular) identities[name] = {status->device, status->fileNumber};
  }
  return identities;
}

// On the dossier's own file system, the backup holds each file the update replaces or
// removes as that very file (a link: the update never writes it again), and every file it
// keeps as a file of its own, which the accounting application may later write in the
// dossier alone. Written so afterwards, the dossier is still put back as it was before the
// update, byte for byte.
TEST(Backup, LinksTheFilesTheUpdateReplacesOrRemovesAndCopiesTheKeptOnes) {
  const EnvironmentVariable language("LANGUAGE", std::nullopt);
  for (const int version : {0, 150}) {
    SCOPED_TRACE("version " + std::to_string(version));
    const TempFolder base;
    const TempFolder backups;
    if (SystemFileSystem().Status(base.Path())->device != SystemFileSystem().Status(backups.Path())->device) {
      GTEST_SKIP() << "the temporary folders are on different file systems";
    }
    WriteSample(base.Path(), version);
    const std::string folder = base.Path() + "S-VRN.ABC" + kFolderSeparator;
    WriteFile(folder + "NOTES.TXT", "kept as it is");  // a file the update keeps
    const FolderState before = StateOf(folder);
    const std::map<std::string, Identity> original = IdentitiesIn(folder);

    const RunResult run = RunProgram(DU_UPDATE_EXE, {"--no-window", "--backup", backups.Path(), "ABC", base.Path()});
    ASSERT_EQ(run.exitStatus, 0) << run.errorOutput;

    const std::string backup = backups.Path() + OnlyEntry(backups.Path()) + kFolderSeparator;
    const std::map<std::string, Identity> updated = IdentitiesIn(folder);
    std::map<std::string, Identity> backedUp = IdentitiesIn(backup);
    backedUp.erase(std::string(kBackupManifestName));
    ASSERT_EQ(backedUp.size(), original.size());
    int linked = 0;
    for (const auto& [name, identity] : original) {
      const auto now = updated.find(name);
      const bool kept = now != updated.end() && now->second == identity;
      EXPECT_EQ(backedUp.at(name) == identity, !kept) << name << (kept ? " is kept, but linked" : " goes, but is copied");
      linked += kept ? 0 : 1;
    }
    EXPECT_GT(linked, 0);
    EXPECT_NE(backedUp.at("NOTES.TXT"), original.at("NOTES.TXT"));

    // The accounting application writes a kept file in place; the backup's file stays.
    std::ofstream(folder + "NOTES.TXT", std::ios::app | std::ios::binary) << " and written later";
    const RunResult restore = RunProgram(DU_UPDATE_EXE, {"--no-window", "--restore", backup});
    ASSERT_EQ(restore.exitStatus, 0) << restore.errorOutput;
    EXPECT_EQ(Differences(before, StateOf(folder)), "");
  }
}

// A run that fails before its commit (here: a folder where a data file must go) leaves no
// backup, whose links would share files that are still the dossier's, and the dossier as it
// was.
TEST(Backup, ARunThatFailsBeforeItsCommitLeavesNoBackup) {
  const TempFolder base;
  const TempFolder backups;
  WriteSample(base.Path(), 0);
  const std::string folder = base.Path() + "S-VRN.ABC" + kFolderSeparator;
  const FolderState before = StateOf(folder);
  fs::create_directory(folder + "CLIEN_73.001");

  const RunResult run = RunProgram(DU_UPDATE_EXE, {"--no-window", "--backup", backups.Path(), "ABC", base.Path()});

  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.errorOutput.find("CLIEN_73.001"), std::string::npos) << run.errorOutput;
  EXPECT_TRUE(fs::is_empty(backups.Path()));
  EXPECT_TRUE(fs::is_directory(folder + "CLIEN_73.001"));
  fs::remove(folder + "CLIEN_73.001");
  EXPECT_EQ(Differences(before, StateOf(folder)), "");
}

// The update of a dossier in memory with a backup, its operations counted and faulted as the
// crash tests' runs are.
void UpdateWithBackup(MemoryFileSystem& memory, FaultInjectingFileSystem& faulty, const std::string& backups) {
  FaultInjectingFolderCopying storage(faulty, memory);
  DossierRunOptions options;
  options.backupFolder = backups;
  options.backupStorage = &storage;
  SilentProgress progress;
  DossierRun run;
  UpdateDossier(faulty, progress, LocateDossier("ABC", MemoryDossier::Base()), options, run);
}

// A copy that does not hold its original's bytes (a disk that wrote one wrong) is found by
// reading it back against the original: no backup is made, and nothing is left.
TEST(Backup, ACopyThatDiffersFromItsOriginalIsRefused) {
  class : public FolderCopying {
   public:
    MemoryFileSystem* memory = nullptr;
    std::unique_ptr<FolderView> OpenCopyingFolder(const std::string& folder) override {
      memory->OpenCopyingFolder(folder);
      return std::make_unique<ConfinedFolderView>(*memory, *this, folder);
    }
    void MakeFolder(const std::string& path) override { memory->MakeFolder(path); }
    void RemoveFolder(const std::string& path) override { memory->RemoveFolder(path); }
    std::uint64_t FreeSpace(const std::string& folder) override { return memory->FreeSpace(folder); }
    // The copy of the customers comes out with its first byte changed.
    void ReflinkOrCopy(File& from, const std::string& to) override {
      memory->ReflinkOrCopy(from, to);
      if (!to.ends_with("C995_CLI.001")) return;
      const std::unique_ptr<File> copy = memory->Open(to, OpenMode::kCreate);
      Byte first{};
      copy->ReadAt(0, ByteSpan(&first, 1));
      first = static_cast<Byte>(first ^ 0x01);
      copy->WriteAt(0, ConstByteSpan(&first, 1));
    }
    bool HardLink(File&, const std::string&) override { return false; }
    void SetOwnership(const std::string& path, const Ownership& ownership) override { memory->SetOwnership(path, ownership); }
  } corrupting;
  const MemoryDossier prepared(SampleScenarios(2)[0]);
  const std::unique_ptr<MemoryFileSystem> memory = prepared.Copy();
  corrupting.memory = memory.get();
  const std::string folder = MemoryDossier::Folder();
  const std::string backups = MemoryDossier::Base() + "backups/";
  memory->MakeFolder(backups);
  ASSERT_TRUE(Exists(*memory, folder + "C995_CLI.001"));

  try {
    BackUpDossier(*memory, corrupting, folder, "ABC", 0, backups);
    ADD_FAILURE() << "a copy that differs from its original was kept";
  } catch (const DossierError& error) {
    EXPECT_NE(std::string(error.what()).find("does not match the original"), std::string::npos) << error.what();
  }
  EXPECT_TRUE(memory->ListFolder(backups).empty());
}

// Where no file can be linked (another file system, one without links), every file of the
// backup is a copy of its own, and the backup is as complete as with links.
TEST(Backup, WhereNoFileCanBeLinkedEveryFileIsCopied) {
  class : public FolderCopying {
   public:
    MemoryFileSystem* memory = nullptr;
    std::unique_ptr<FolderView> OpenCopyingFolder(const std::string& folder) override {
      memory->OpenCopyingFolder(folder);  // a folder that is none fails as there
      return std::make_unique<ConfinedFolderView>(*memory, *this, folder);
    }
    void MakeFolder(const std::string& path) override { memory->MakeFolder(path); }
    void RemoveFolder(const std::string& path) override { memory->RemoveFolder(path); }
    std::uint64_t FreeSpace(const std::string& folder) override { return memory->FreeSpace(folder); }
    void ReflinkOrCopy(File& from, const std::string& to) override { memory->ReflinkOrCopy(from, to); }
    bool HardLink(File&, const std::string&) override { return false; }
    void SetOwnership(const std::string& path, const Ownership& ownership) override { memory->SetOwnership(path, ownership); }
  } noLinks;
  const MemoryDossier prepared(SampleScenarios(2)[0]);
  const std::unique_ptr<MemoryFileSystem> memory = prepared.Copy();
  noLinks.memory = memory.get();
  const std::string folder = MemoryDossier::Folder();
  const std::string backups = MemoryDossier::Base() + "backups/";
  memory->MakeFolder(backups);
  const FolderState before = StateOf(*memory, folder);
  std::map<std::string, std::uint64_t> numbers;
  for (const auto& [name, state] : before) numbers[name] = memory->Status(folder + name)->fileNumber;
  DossierRunOptions options;
  options.backupFolder = backups;
  options.backupStorage = &noLinks;
  SilentProgress progress;
  DossierRun run;

  UpdateDossier(*memory, progress, LocateDossier("ABC", MemoryDossier::Base()), options, run);

  ASSERT_TRUE(run.backupFolder);
  FolderState held = StateOf(*memory, *run.backupFolder);
  held.erase(std::string(kBackupManifestName));
  EXPECT_EQ(Differences(before, held), "");
  for (const auto& [name, number] : numbers) EXPECT_NE(memory->Status(*run.backupFolder + name)->fileNumber, number) << name;
}

// Copies made in memory and reported to the backup as `made` says: a whole copy whose bytes
// go through the backup's reader, one whose bytes it never sees, or one said to share its
// original's blocks. `damage` spoils each copy once it is written, as a faulty copy would.
class ReportingStorage final : public FolderCopying {
 public:
  ReportingStorage(MemoryFileSystem& memory, CopyMade made, bool damage) : memory_(memory), made_(made), damage_(damage) {}
  std::unique_ptr<FolderView> OpenCopyingFolder(const std::string& folder) override {
    memory_.OpenCopyingFolder(folder);  // a folder that is none fails as there
    return std::make_unique<ConfinedFolderView>(memory_, *this, folder);
  }
  void MakeFolder(const std::string& path) override { memory_.MakeFolder(path); }
  void RemoveFolder(const std::string& path) override { memory_.RemoveFolder(path); }
  std::uint64_t FreeSpace(const std::string& folder) override { return memory_.FreeSpace(folder); }
  void ReflinkOrCopy(File& from, const std::string& to) override { ReflinkOrCopyReading(from, to, {}); }
  CopyMade ReflinkOrCopyReading(File& from, const std::string& to, const CopiedBytes& reader) override {
    const std::unique_ptr<File> copy = memory_.Open(to, OpenMode::kCreateNew);
    CopyWholeFile(from, *copy, made_ == CopyMade::kWholeSeen ? reader : CopiedBytes{});
    if (damage_) copy->WriteAt(0, ConstByteSpan(reinterpret_cast<const Byte*>("!"), 1));
    return made_;
  }
  bool HardLink(File&, const std::string&) override { return false; }
  void SetOwnership(const std::string& path, const Ownership& ownership) override { memory_.SetOwnership(path, ownership); }

 private:
  MemoryFileSystem& memory_;
  CopyMade made_;
  bool damage_;
};

// A small dossier folder in memory: a file of several copy blocks, a short one, an empty one.
FolderState WriteFolderToBackUp(MemoryFileSystem& memory, const std::string& folder) {
  memory.MakeFolders(folder);
  std::string large(5 << 19, '\0');
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 % 251);
  memory.WriteFile(folder + "C201_CDM.001", large);
  memory.WriteFile(folder + "NOTES.TXT", "kept as it is");
  memory.WriteFile(folder + "EMPTY.TXT", "");
  return StateOf(memory, folder);
}

// The backup in memory at `backup` holds the files `before`, and its manifest gives each its
// size and checksum.
void ExpectBackupOf(MemoryFileSystem& memory, const std::string& backup, const FolderState& before) {
  FolderState held = StateOf(memory, backup);
  const BackupManifest manifest = ParseManifest(held.at(std::string(kBackupManifestName)).bytes, backup);
  held.erase(std::string(kBackupManifestName));
  EXPECT_EQ(Differences(before, held), "");
  ASSERT_EQ(manifest.files.size(), before.size());
  for (const ManifestFile& file : manifest.files) {
    const std::string& bytes = before.at(file.name).bytes;
    EXPECT_EQ(file.size, bytes.size()) << file.name;
    EXPECT_EQ(file.digest, Sha256Of(bytes)) << file.name;
  }
}

// However a copy is made, the manifest gives each file the size and checksum of what the
// backup holds, and a whole copy that does not hold the bytes copied is found by its
// read-back: the backup is refused and leaves nothing.
TEST(Backup, EachWayOfCopyingGivesTheManifestTheCopysChecksum) {
  struct Case {
    std::string what;
    CopyMade made;
    bool damage;
  };
  for (const Case& c : {Case{"a whole copy, read as it is written", CopyMade::kWholeSeen, false},
                        Case{"a whole copy made by the system", CopyMade::kWholeUnseen, false},
                        Case{"a copy sharing its original's blocks", CopyMade::kSharedBlocks, false},
                        Case{"a whole copy, read as it is written, then spoilt", CopyMade::kWholeSeen, true},
                        Case{"a whole copy made by the system, then spoilt", CopyMade::kWholeUnseen, true}}) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem memory;
    const std::string folder = "/memory/S-VRN.ABC/";
    const std::string backups = "/memory/backups/";
    const FolderState before = WriteFolderToBackUp(memory, folder);
    memory.MakeFolders(backups);
    ReportingStorage storage(memory, c.made, c.damage);

    std::string backup;
    try {
      backup = BackUpDossier(memory, storage, folder, "ABC", 62, backups);
      EXPECT_FALSE(c.damage) << "a spoilt copy was accepted";
    } catch (const DossierError& error) {
      EXPECT_TRUE(c.damage) << error.what();
      EXPECT_NE(std::string(error.what()).find("does not match the original"), std::string::npos) << error.what();
      EXPECT_TRUE(memory.ListFolder(backups).empty());
      continue;
    }
    ExpectBackupOf(memory, backup, before);
  }
}

// Checksums read early, while the update converts, serve the backup only for files whose
// status has not changed since: a file rewritten after it was read early gets the checksum of
// what it holds when the backup is taken, however the copy is made.
TEST(Backup, AChecksumReadEarlyServesOnlyAFileUnchangedSince) {
  for (const CopyMade made : {CopyMade::kWholeSeen, CopyMade::kWholeUnseen, CopyMade::kSharedBlocks}) {
    SCOPED_TRACE(static_cast<int>(made));
    MemoryFileSystem memory;
    const std::string folder = "/memory/S-VRN.ABC/";
    const std::string backups = "/memory/backups/";
    WriteFolderToBackUp(memory, folder);
    memory.MakeFolders(backups);
    EarlyDigests early(memory, folder, memory.ListFolder(folder), 0);
    early.Stop();
    const std::unique_ptr<File> unchanged = memory.Open(folder + "C201_CDM.001", OpenMode::kRead);
    const FileDigest* known = early.Of("C201_CDM.001", unchanged->Status());
    ASSERT_NE(known, nullptr) << "the early checksum of an unchanged file is not given";
    EXPECT_EQ(known->digest, DigestOf(*unchanged).digest);
    EXPECT_EQ(early.Of("MISSING.TXT", unchanged->Status()), nullptr);

    memory.WriteFile(folder + "NOTES.TXT", "rewritten after its early checksum");
    EXPECT_EQ(early.Of("NOTES.TXT", memory.Status(folder + "NOTES.TXT").value()), nullptr);
    const FolderState before = StateOf(memory, folder);
    ReportingStorage storage(memory, made, false);
    const std::string backup =
        PrepareBackup(memory, storage, folder, "ABC", 62, backups, {}, {}, 1, std::chrono::system_clock::now(), &early)
            ->Finish();
    ExpectBackupOf(memory, backup, before);
  }
}

// The dossier read through `target`, but for one file that another program rewrites, to
// `bytes`, once the backup has read its first block.
class RewritingFileSystem final : public FileSystemWrapper {
 public:
  RewritingFileSystem(MemoryFileSystem& target, std::string path, std::string bytes)
      : FileSystemWrapper(target), memory_(target), path_(std::move(path)), bytes_(std::move(bytes)) {}
  std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override {
    std::unique_ptr<File> file = FileSystemWrapper::Open(path, mode);
    if (path != path_) return file;
    return std::make_unique<Rewritten>(std::move(file), *this);
  }

 private:
  class Rewritten final : public ForwardingFile {
   public:
    Rewritten(std::unique_ptr<File> file, RewritingFileSystem& owner) : ForwardingFile(std::move(file)), owner_(owner) {}
    std::size_t ReadAt(std::uint64_t offset, ByteSpan dst) override {
      if (offset > 0 && !std::exchange(owner_.done_, true)) owner_.memory_.WriteFile(owner_.path_, owner_.bytes_);
      return ForwardingFile::ReadAt(offset, dst);
    }

   private:
    RewritingFileSystem& owner_;
  };

  MemoryFileSystem& memory_;
  std::string path_;
  std::string bytes_;
  bool done_ = false;
};

// A file rewritten while the backup copies it in one pass, longer or shorter than it was:
// the copy would hold the start of the old file and the end of the new one, and its
// checksum, taken from the same bytes, would agree with it. The backup is refused instead
// and leaves nothing.
TEST(Backup, AFileRewrittenWhileItIsCopiedIsRefused) {
  for (const std::size_t length : {std::size_t{3} << 20, std::size_t{3} << 19}) {
    SCOPED_TRACE("rewritten with " + std::to_string(length) + " bytes");
    MemoryFileSystem memory;
    const std::string folder = "/memory/S-VRN.ABC/";
    const std::string backups = "/memory/backups/";
    WriteFolderToBackUp(memory, folder);
    memory.MakeFolders(backups);
    RewritingFileSystem rewriting(memory, folder + "C201_CDM.001", std::string(length, 'B'));
    ReportingStorage storage(memory, CopyMade::kWholeSeen, false);

    try {
      BackUpDossier(rewriting, storage, folder, "ABC", 62, backups);
      ADD_FAILURE() << "a copy of a file rewritten meanwhile was accepted";
    } catch (const DossierError& error) {
      EXPECT_NE(std::string(error.what()).find("does not match the original"), std::string::npos) << error.what();
    }
    EXPECT_TRUE(memory.ListFolder(backups).empty());
  }
}

// A crash, a power cut or a failing operation at any operation of an update with a backup:
// any backup under its final name is complete and holds the dossier as it was; a run that
// fails before its commit journal leaves no backup at all (its links would share files the
// dossier still uses); and the next run gives the uninterrupted result.
TEST(Backup, AFaultAtAnyOperationLeavesTheBackupCompleteOrAbsent) {
  const MemoryDossier prepared(SampleScenarios(2)[0]);
  const std::unique_ptr<MemoryFileSystem> start = prepared.Copy();
  const std::string folder = MemoryDossier::Folder();
  const std::string backups = MemoryDossier::Base() + "backups/";
  const std::string journal = folder + "S-VRN_NM.ABC" + std::string(kCommitJournalSuffix);
  start->MakeFolder(backups);
  start->WriteFile(folder + "NOTES.TXT", "kept as it is");
  const FolderState before = StateOf(*start, folder);

  // The backups and work folders of the dossier (not what the fault injection keeps there).
  const auto BackupsIn = [&](MemoryFileSystem& memory) {
    std::vector<std::string> names = memory.ListFolder(backups);
    std::erase_if(names, [](const std::string& name) { return !name.starts_with("S-VRN.ABC-"); });
    return names;
  };
  // Every folder of the backups whose name is final holds the dossier as it was; how many.
  const auto completeBackups = [&](MemoryFileSystem& memory, std::string& problem) {
    int complete = 0;
    for (const std::string& name : BackupsIn(memory)) {
      if (name.ends_with(kPartialBackupSuffix)) continue;
      ++complete;
      FolderState held = StateOf(memory, backups + name + "/");
      held.erase(std::string(kBackupManifestName));
      if (const std::string differences = Differences(before, held); !differences.empty()) {
        problem += "the backup '" + name + "' is not the dossier as it was: " + differences;
      }
    }
    return complete;
  };

  FolderState result;
  std::vector<Mutation> log;
  {
    MemoryFileSystem memory(*start);
    FaultInjectingFileSystem counting(memory);
    UpdateWithBackup(memory, counting, backups);
    result = StateOf(memory, folder);
    log = counting.Log();
    std::string problem;
    EXPECT_EQ(completeBackups(memory, problem), 1);
    EXPECT_EQ(problem, "");
    // Linked: exactly the files that no longer have their name after the update.
    std::set<std::string> linked;
    for (const Mutation& mutation : log) {
      if (mutation.kind == "link") linked.insert(mutation.from.substr(folder.size()));
    }
    std::set<std::string> gone;
    for (const auto& [name, state] : before) {
      const std::optional<FileStatus> was = start->Status(folder + name);
      const std::optional<FileStatus> now = memory.Status(folder + name);
      if (!now || now->fileNumber != was->fileNumber) gone.insert(name);
    }
    EXPECT_EQ(linked, gone);
    EXPECT_FALSE(gone.contains("NOTES.TXT"));
  }
  const auto n = static_cast<std::int64_t>(log.size());
  // A crash and an I/O error at every operation, and a power cut or a full disk in turn.
  int failures = 0;
  for (std::int64_t k = 1; k <= n; ++k) {
    for (const Fault fault : {Fault::kCrash, Fault::kIoError, k % 2 == 0 ? Fault::kPowerCut : Fault::kDiskFull}) {
      const std::string where = std::string(FaultName(fault)) + " at operation " + std::to_string(k) + " (" +
                                log[static_cast<std::size_t>(k - 1)].kind + " " + log[static_cast<std::size_t>(k - 1)].path + ")";
      MemoryFileSystem memory(*start);
      std::string problem;
      {
        FaultInjectingFileSystem faulty(memory);
        faulty.InjectAt(k, fault);
        try {
          UpdateWithBackup(memory, faulty, backups);
          problem = "the run did not stop; ";
        } catch (const SimulatedCrash&) {
        } catch (const DossierError& error) {
          const bool committed = Exists(memory, journal) || memory.ReadFile(folder + "S-VRN_NM.ABC") != before.at("S-VRN_NM.ABC").bytes;
          if (!committed && !BackupsIn(memory).empty()) problem += "a run that failed before its journal left a backup; ";
          const bool linking = std::any_of(log.begin(), log.begin() + (k - 1), [](const Mutation& m) { return m.kind == "link"; });
          const std::string message = error.what();
          if (!committed && linking && message.find("no backup of the dossier") == std::string::npos &&
              message.find("was removed, as the dossier was not changed") == std::string::npos) {
            problem += "a run that failed with its backup begun does not say what became of it: " + message;
          }
          const bool madeOne = std::string(error.what()).find("was removed, as the dossier was not changed") != std::string::npos;
          if (madeOne && committed) problem += "said its backup was removed after its journal: " + std::string(error.what());
        }
      }
      completeBackups(memory, problem);
      // The next run, with a backup too: after a crash in the commit it finishes the interrupted
      // update and gives the backup that update made its final name. Either way there is then
      // exactly one backup, of the dossier as it was, and no work folder.
      FaultInjectingFileSystem healthy(memory);
      try {
        UpdateWithBackup(memory, healthy, backups);
      } catch (const std::exception& error) {
        problem += std::string("the next run failed: ") + error.what();
      }
      problem += Differences(result, StateOf(memory, folder));
      if (const int complete = completeBackups(memory, problem); complete != 1) {
        problem += "after the next run, " + std::to_string(complete) + " backups of the dossier as it was; ";
      }
      for (const std::string& name : BackupsIn(memory)) {
        if (name.ends_with(kPartialBackupSuffix)) problem += "a work folder is left: " + name + "; ";
      }
      if (!problem.empty() && ++failures <= 5) ADD_FAILURE() << where << ": " << problem;
    }
  }
  EXPECT_EQ(failures, 0);
  std::cout << "[          ] N = " << n << " operations, " << 3 * n << " interrupted runs\n";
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
  bool HardLink(File& from, const std::string& to) override { return inner_->HardLink(from, to); }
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
      bool HardLink(File&, const std::string&) override {
        ADD_FAILURE() << "linked by a path";
        return false;
      }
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

namespace du::test {
namespace {

// A backup folder named relative to the working folder is kept in the commit journal as an
// absolute path: the run that finishes an interrupted commit may start anywhere.
TEST(Backup, TheJournalKeepsWhereTheBackupWaitsAsAnAbsolutePath) {
  const TempFolder base;
  WriteSample(base.Path(), 0, 2);
  std::filesystem::create_directory(base.Path() + "bk");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(base.Path());
  const std::unique_ptr<FileSystem> folder = SystemFileSystem().OpenFolder(base.Path() + "S-VRN.ABC/");
  const std::unique_ptr<PendingBackup> pending =
      PrepareBackup(*folder, SystemFolderCopying(), base.Path() + "S-VRN.ABC/", "ABC", 0, "bk", {}, {});
  const JournalBackup place = pending->Place();
  std::filesystem::current_path(before);
  EXPECT_EQ(place.folder, base.Path() + "bk" + kFolderSeparator);
  EXPECT_TRUE(place.workName.ends_with(".dossier-update-partial")) << place.workName;
}

}  // namespace
}  // namespace du::test
