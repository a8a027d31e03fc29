// Putting a dossier back from a backup: every backup a run makes restores the dossier as it
// was, with its owners and permissions; a backup that does not match its manifest restores
// nothing; a restore stopped at any operation leaves the old dossier or the restored one
// under the dossier's name, never a mix.
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/json_read.h"
#include "tests/memory_file_system.h"
#include "run/backup.h"
#include "run/backup_manifest.h"
#include "run/restore.h"
#include "tests/crash_scenarios.h"
#include "tests/fault_injection.h"
#include "tests/test_support.h"

namespace du::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> EntriesOfFolder(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(NativePath(folder))) names.push_back(Utf8Of(entry.path().filename()));
  std::sort(names.begin(), names.end());
  return names;
}

// A sample dossier of `version` in `base`, updated with --backup into `backups`: the path of
// the backup it made (with its final separator).
std::string UpdateWithBackup(const std::string& base, const std::string& backups) {
  const RunResult run = RunProgram(DU_UPDATE_EXE, {"--no-window", "--backup", backups, "ABC", base});
  EXPECT_EQ(run.exitStatus, 0) << run.errorOutput;
  const std::vector<std::string> made = EntriesOfFolder(backups);
  return made.size() == 1 ? backups + made.front() + kFolderSeparator : "";
}

void WriteRestoreSample(const std::string& base, int version) {
  ASSERT_EQ(RunProgram(DU_SAMPLE_EXE, {"--out", base, "--data-version", std::to_string(version), "--records", "4"}).exitStatus, 0);
}

// Updated with --backup, then restored from that backup: the dossier folder holds exactly
// what it held before the update, with the same permissions, and the updated folder stays
// beside it under the name the outcome line gives.
TEST(Restore, EveryBackupOfARunRestoresTheDossierAsItWas) {
  const EnvironmentVariable language("LANGUAGE", std::nullopt);
  for (const int version : {0, 150}) {
    SCOPED_TRACE("version " + std::to_string(version));
    const TempFolder base;
    const TempFolder backups;
    WriteRestoreSample(base.Path(), version);
    const std::string folder = base.Path() + "S-VRN.ABC" + kFolderSeparator;
#ifndef _WIN32
    ::chmod((folder + "S-VRN_NM.ABC").c_str(), 0640);
    ::chmod(folder.c_str(), 02750);
#endif
    const FolderState before = StateOf(folder);
    const std::string backup = UpdateWithBackup(base.Path(), backups.Path());
    ASSERT_FALSE(backup.empty());
    const FolderState updated = StateOf(folder);
    ASSERT_NE(Differences(before, updated), "");

    const RunResult run = RunProgram(DU_UPDATE_EXE, {"--restore", backup});

    ASSERT_EQ(run.exitStatus, 0) << run.errorOutput;
    EXPECT_EQ(Differences(before, StateOf(folder)), "");
    const std::vector<std::string> entries = EntriesOfFolder(base.Path());
    ASSERT_EQ(entries.size(), 2u) << ::testing::PrintToString(entries);
    const std::string replaced = base.Path() + entries[1];
    EXPECT_EQ(run.output, "ABC: restored from the backup '" + backup + "'; the folder it replaced is now '" + replaced + "'\n");
    EXPECT_EQ(Differences(updated, StateOf(replaced + kFolderSeparator)), "");
#ifndef _WIN32
    struct stat restored {};
    ASSERT_EQ(::stat(folder.c_str(), &restored), 0);
    EXPECT_EQ(restored.st_mode & 07777, 02750u);
#endif
  }
}

#ifndef _WIN32
// Run as root on a dossier that its users own, the restore gives every file and the folder
// back to them, with their permissions.
#ifndef _WIN32
// A practice undone at once: every dossier the batch's report says was updated comes back
// from the backup the report names, each as a restore of its own; the others stay as they are.
// A report whose entry does not agree with itself is refused, and nothing is restored.
TEST(Restore, EveryDossierABatchUpdatedComesBackFromItsReport) {
  const EnvironmentVariable language("LANGUAGE", std::nullopt);
  const TempFolder base;
  const TempFolder backups;
  for (const std::string code : {"ABC", "DEF"}) {
    const TempFolder one;
    ASSERT_EQ(RunProgram(DU_SAMPLE_EXE, {"--out", one.Path(), "--code", code, "--records", "4"}).exitStatus, 0);
    fs::copy(one.Path() + "S-VRN." + code, base.Path() + "S-VRN." + code, fs::copy_options::recursive);
  }
  // GHI fails: a file of more records than its release can count.
  const TempFolder failing;
  ASSERT_EQ(RunProgram(DU_SAMPLE_EXE, {"--out", failing.Path(), "--code", "GHI", "--records", "4"}).exitStatus, 0);
  fs::copy(failing.Path() + "S-VRN.GHI", base.Path() + "S-VRN.GHI", fs::copy_options::recursive);
  WriteFile(base.Path() + "S-VRN.GHI/C995_CLI.001", ByteString(390 * 32768, 'c'));
  const auto before = SnapshotTree(base.Path());
  const std::string report = backups.Path() + "report.json";
  const RunResult batch =
      RunProgram(DU_UPDATE_EXE, {"--no-window", "--all", base.Path(), "--backup", backups.Path(), "--report", report});
  ASSERT_EQ(batch.exitStatus, 1) << batch.output << batch.errorOutput;

  // A report changed to name another place for a dossier, or that does not agree with
  // itself, restores nothing of that dossier: refused whole where the report itself is wrong.
  const std::string text = ReadFile(report);
  const std::string folder = "\"folder\": \"" + base.Path() + "S-VRN.ABC/\"";
  ASSERT_NE(text.find(folder), std::string::npos) << text;
  const std::size_t entryStart = text.rfind('{', text.find(folder));
  const std::string entry = text.substr(entryStart, text.find('}', text.find(folder)) - entryStart + 1);
  struct Forged {
    std::string what;
    std::string replacement;  // of ABC's folder member, or of its whole entry when it starts with '{'
    std::string said;
  };
  const std::vector<Forged> forgeries{
      {"a folder of another code", "\"folder\": \"" + backups.Path() + "S-VRN.XYZ/\"", "which are not that dossier's"},
      {"a folder the backup was not taken from", "\"folder\": \"" + backups.Path() + "S-VRN.ABC/\"",
       "', not from '" + backups.Path() + "S-VRN.ABC/': nothing was restored"},
      {"a relative folder", "\"folder\": \"S-VRN.ABC/\"", "relative to where the batch ran"},
      {"another spelling of the folder", "\"folder\": \"" + base.Path() + "./S-VRN.ABC//\"", "in another spelling than its own"},
      {"a folder with a NUL", "\"folder\": \"" + base.Path() + "x\\u0000/S-VRN.ABC/\"", "holds a NUL character"},
      {"a dossier named twice", entry + ", " + entry, "is named twice"},
  };
  for (const Forged& forgery : forgeries) {
    std::string changed = text;
    if (forgery.replacement.starts_with("{")) {
      changed.replace(entryStart, entry.size(), forgery.replacement);
    } else {
      changed.replace(changed.find(folder), folder.size(), forgery.replacement);
    }
    const std::string forged = backups.Path() + "forged.json";
    WriteFile(forged, changed);
    const RunResult refused = RunProgram(DU_UPDATE_EXE, {"--restore", "--report", forged});
    EXPECT_EQ(refused.exitStatus, 1) << forgery.what;
    EXPECT_NE(refused.errorOutput.find(forgery.said), std::string::npos) << forgery.what << ": " << refused.errorOutput;
    EXPECT_EQ(ReadFile(base.Path() + "S-VRN.ABC/S-VRN_NM.ABC").substr(139, 2), ByteString("\xAB\x00", 2)) << forgery.what;
    EXPECT_FALSE(fs::exists(backups.Path() + "S-VRN.ABC")) << forgery.what;
  }

  // As root, a report someone else could have written is no order to restore anything.
  if (RunningAsRoot()) {
    const std::string foreign = backups.Path() + "foreign.json";
    WriteFile(foreign, text);
    ASSERT_EQ(::chown(foreign.c_str(), kOtherUser, kOtherUser), 0);
    const RunResult refused = RunProgram(DU_UPDATE_EXE, {"--restore", "--report", foreign});
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_NE(refused.errorOutput.find("a report is trusted only when root owns it"), std::string::npos) << refused.errorOutput;
    ASSERT_EQ(::chown(foreign.c_str(), 0, 0), 0);
    ::chmod(foreign.c_str(), 0666);
    EXPECT_EQ(RunProgram(DU_UPDATE_EXE, {"--restore", "--report", foreign}).exitStatus, 1) << "writable by others";
    EXPECT_EQ(ReadFile(base.Path() + "S-VRN.ABC/S-VRN_NM.ABC").substr(139, 2), ByteString("\xAB\x00", 2));
  }
  const std::string logPath = backups.Path() + "restore.log";
  const RunResult run = RunProgram(DU_UPDATE_EXE, {"--restore", "--report", report, "--log", logPath});
  EXPECT_EQ(run.exitStatus, 0) << run.output << run.errorOutput;
  const std::string logText = ReadFile(logPath);
  for (const std::string code : {"ABC", "DEF"}) {
    EXPECT_NE(logText.find("folder: " + base.Path() + "S-VRN." + code + "/\noutcome: restored\nbackup: " + backups.Path() +
                           "S-VRN." + code + "-"),
              std::string::npos)
        << logText;
  }
  EXPECT_NE(run.output.find("ABC: restored from the backup '"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("DEF: restored from the backup '"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("2 dossiers to put back: 2 restored, 0 failed"), std::string::npos) << run.output;
  // Its own report, as one JSON document: each dossier, where it came from, what it replaced.
  const RunResult again = RunProgram(DU_UPDATE_EXE, {"--restore", "--report", report, "--json"});
  EXPECT_EQ(again.exitStatus, 0) << again.errorOutput;
  const JsonValue document = ReadJson(again.output);
  ASSERT_NE(document.Member("dossiers"), nullptr) << again.output;
  ASSERT_EQ(document.Member("dossiers")->items.size(), 2U) << again.output;
  for (const JsonValue& restored : document.Member("dossiers")->items) {
    EXPECT_EQ(restored.Member("outcome")->text, "restored") << again.output;
    EXPECT_TRUE(restored.Member("backup")->text.starts_with(backups.Path() + "S-VRN." + restored.Member("code")->text + "-"));
    EXPECT_EQ(restored.Member("replaced")->kind, JsonValue::Kind::kString) << again.output;
    EXPECT_EQ(restored.Member("error")->kind, JsonValue::Kind::kNull) << again.output;
  }
  // The dossier folders hold what they held before the batch (the replaced ones lie beside).
  for (const auto& [path, bytes] : before) {
    const auto now = SnapshotTree(base.Path());
    ASSERT_TRUE(now.contains(path)) << path;
    EXPECT_EQ(now.at(path), bytes) << path;
  }
}
#endif

TEST(Restore, OwnersAndModesComeBackWhenRunAsRoot) {
  if (!RunningAsRoot()) GTEST_SKIP() << "giving files to another user needs root";
  const TempFolder base;
  const TempFolder backups;
  WriteRestoreSample(base.Path(), 62);
  const std::string folder = base.Path() + "S-VRN.ABC/";
  for (const auto& [name, file] : StateOf(folder)) {
    ASSERT_EQ(::chown((folder + name).c_str(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(::chmod((folder + name).c_str(), 0660), 0);
  }
  ASSERT_EQ(::chown(folder.c_str(), kOtherUser, kOtherUser), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 02770), 0);
  const FolderState before = StateOf(folder);
  const std::string backup = UpdateWithBackup(base.Path(), backups.Path());
  ASSERT_FALSE(backup.empty());
  // The backup's own copies lose their owners: the restore takes them from the manifest.
  for (const auto& [name, file] : before) ASSERT_EQ(::chown((backup + name).c_str(), 0, 0), 0);
  ASSERT_EQ(::chown(backup.c_str(), 0, 0), 0);

  const RunResult run = RunProgram(DU_UPDATE_EXE, {"--restore", backup, base.Path()});

  ASSERT_EQ(run.exitStatus, 0) << run.errorOutput;
  EXPECT_EQ(Differences(before, StateOf(folder)), "");
  struct stat st {};
  for (const auto& [name, file] : before) {
    ASSERT_EQ(::stat((folder + name).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kOtherUser) << name;
    EXPECT_EQ(st.st_gid, kOtherUser) << name;
  }
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kOtherUser);
  EXPECT_EQ(st.st_gid, kOtherUser);
  EXPECT_EQ(st.st_mode & 07777, 02770u);
}
#endif

// A backup that does not match its manifest stops the restore, naming the file and what
// differs, with nothing changed in the base folder.
TEST(Restore, ABackupThatDoesNotMatchItsManifestRestoresNothing) {
  const EnvironmentVariable language("LANGUAGE", std::nullopt);
  struct Case {
    std::string what;
    std::function<void(const std::string& file)> damage;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"one byte changed",
       [](const std::string& file) {
         ByteString bytes = ReadFile(file);
         bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 1);
         WriteFile(file, bytes);
       },
       "does not match its manifest: its SHA-256 is "},
      {"one byte more", [](const std::string& file) { WriteFile(file, ReadFile(file) + "x"); },
       "does not match its manifest: it holds "},
      {"a file missing", [](const std::string& file) { fs::remove(NativePath(file)); }, "' is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TempFolder base;
    const TempFolder backups;
    WriteRestoreSample(base.Path(), 62);
    const std::string backup = UpdateWithBackup(base.Path(), backups.Path());
    ASSERT_FALSE(backup.empty());
    const std::string damaged = backup + "C201_CDM.001";
    c.damage(damaged);
    const auto before = SnapshotTree(base.Path());

    const RunResult run = RunProgram(DU_UPDATE_EXE, {"--restore", backup, base.Path()});

    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.errorOutput.find("'" + damaged + "'"), std::string::npos) << run.errorOutput;
    EXPECT_NE(run.errorOutput.find(c.message), std::string::npos) << run.errorOutput;
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(SnapshotTree(base.Path()), before);
  }
}

// Another run holding the dossier's lock keeps the restore away.
TEST(Restore, ALockedDossierIsNotReplaced) {
  const TempFolder base;
  const TempFolder backups;
  WriteRestoreSample(base.Path(), 62);
  const std::string backup = UpdateWithBackup(base.Path(), backups.Path());
  ASSERT_FALSE(backup.empty());
  const std::unique_ptr<File> header = SystemFileSystem().Open(base.Path() + "S-VRN.ABC/S-VRN_NM.ABC", OpenMode::kRead);
  ASSERT_TRUE(header->TryLockExclusive());
  const auto before = SnapshotTree(base.Path());

  const RunResult run = RunProgram(DU_UPDATE_EXE, {"--restore", backup, base.Path()});

  EXPECT_EQ(run.exitStatus, 1);
#ifndef _WIN32
  // (Windows tells of a file open in another program.)
  EXPECT_NE(run.errorOutput.find("is locked by dossier_tests"), std::string::npos) << run.errorOutput;
#endif
  EXPECT_EQ(SnapshotTree(base.Path()), before);
}

// The outcome line and a refusal in French, when the locale asks for it.
TEST(Restore, TheRestoreSpeaksTheUsersLanguage) {
#ifdef DU_TEST_FRENCH
  const EnvironmentVariable language("LANGUAGE", "fr");
  const TempFolder base;
  const TempFolder backups;
  WriteRestoreSample(base.Path(), 62);
  const std::string backup = UpdateWithBackup(base.Path(), backups.Path());
  ASSERT_FALSE(backup.empty());
  const RunResult restored = RunProgram(DU_UPDATE_EXE, {"--restore", backup, base.Path()});
  EXPECT_EQ(restored.output.rfind("ABC : restaur\xC3\xA9 depuis la sauvegarde \xC2\xAB " + backup + " \xC2\xBB", 0), 0u)
      << restored.output;
  WriteFile(backup + "C201_CDM.001", "");
  const RunResult refused = RunProgram(DU_UPDATE_EXE, {"--restore", backup, base.Path()});
  EXPECT_NE(refused.errorOutput.find("ne correspond pas \xC3\xA0 son manifeste : il contient 0 octets"), std::string::npos)
      << refused.errorOutput;
#else
  GTEST_SKIP() << "built without message catalogues: English only";
#endif
}

// The manifest reads back as it was written, names and owners included; one written before
// owners were recorded reads without them; anything else is refused.
TEST(BackupManifest, ReadsBackWhatABackupWritesAndRefusesAnythingElse) {
  BackupManifest manifest;
  manifest.code = "A\xC3\xA9" "C";
  manifest.version = 62;
  manifest.taken = "20261216-190312";
  manifest.dossierFolder = "/srv/compta \\ new\nline/S-VRN.ABC/";
  manifest.folderOwnership = Ownership{65534, 100, 02770};
  manifest.files = {{"C201_CDM.001", 1049, Sha256Of("a"), Ownership{65534, 100, 0660}},
                    {"odd \\ name\nwith break", 0, Sha256Of(""), std::nullopt}};
  const std::string text = ManifestText(manifest);
  EXPECT_NE(text.find("\nfolder owner 65534 group 100 mode 2770\n1049 " + ToHex(Sha256Of("a")) +
                      " C201_CDM.001\nowner 65534 group 100 mode 0660\n0 "),
            std::string::npos)
      << text;
  EXPECT_EQ(ParseManifest(text, "m"), manifest);

  const std::string title = "# dossier-update backup of dossier ABC at data version 0, taken 20261216-190312 from /b/S-VRN.ABC/\n";
  const std::string line = "3 " + ToHex(Sha256Of("abc")) + " X\n";
  const BackupManifest old = ParseManifest(title + "# size sha256 name\n" + line, "m");
  ASSERT_EQ(old.files.size(), 1u);
  EXPECT_EQ(old.files[0].name, "X");
  EXPECT_FALSE(old.files[0].ownership || old.folderOwnership);

  for (const std::string& bad : {std::string(), line, title + "3 abc X\n", title + "x " + ToHex(Sha256Of("abc")) + " X\n",
                                 title + "owner 1 group 1 mode 0600\n", title + line + "owner 1 group 1 mode 0900\n",
                                 title + line + "owner 1 group 1\n", title + line.substr(0, line.size() - 1),
                                 // ", taken " and " from " sharing their space: no time, no folder
                                 std::string("# dossier-update backup of dossier  at data version 0, taken from \n")}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(ParseManifest(bad, "m"), DossierError);
  }
}

// A restore on the memory file system, its operations counted, faulted and lost at a power
// cut as the crash tests' runs are.
void RestoreInMemory(MemoryFileSystem& memory, FaultInjectingFileSystem& faulty, const std::string& backup) {
  FaultInjectingFolderCopying storage(faulty, memory);
  RestoreDossier(faulty, storage, backup, MemoryDossier::Base());
}

// A crash, a power cut or a failing operation at any operation of a restore leaves, under
// the dossier's name, the dossier as it was or the restored one, never a mix. Between the two
// renames the name may be free: the old dossier is then whole in its replaced folder, and
// the next restore says so rather than guess. Otherwise the next restore succeeds. A power
// cut just after a restore returned finds the restored dossier: all of it was flushed.
TEST(Restore, AFaultAtAnyOperationLeavesTheOldDossierOrTheRestoredOne) {
  const MemoryDossier prepared(SampleScenarios(2)[1]);
  const std::unique_ptr<MemoryFileSystem> start = prepared.Copy();
  const std::string folder = MemoryDossier::Folder();
  const std::string backups = MemoryDossier::Base() + "backups/";
  start->MakeFolder(backups);
  const FolderState restored = StateOf(*start, folder);
  const std::string backup = BackUpDossier(*start, *start, folder, "ABC", 62, backups);
  RunInProcess(*start, MemoryDossier::Base());
  const FolderState old = StateOf(*start, folder);
  ASSERT_NE(Differences(old, restored), "");

  std::vector<Mutation> log;
  {
    MemoryFileSystem memory(*start);
    FaultInjectingFileSystem counting(memory);
    RestoreInMemory(memory, counting, backup);
    ASSERT_EQ(Differences(restored, StateOf(memory, folder)), "");
    log = counting.Log();
  }
  const auto n = static_cast<std::int64_t>(log.size());
  ASSERT_GT(n, 10);
  int failures = 0;
  for (std::int64_t k = 1; k <= n + 1; ++k) {
    for (const Fault fault : {Fault::kCrash, Fault::kPowerCut, Fault::kIoError}) {
      if (k > n && fault != Fault::kPowerCut) continue;
      const std::string where = std::string(FaultName(fault)) + " at operation " + std::to_string(k) + " (" +
                                (k > n ? "after the restore" : log[static_cast<std::size_t>(k - 1)].kind + " " +
                                                                   log[static_cast<std::size_t>(k - 1)].path) +
                                ")";
      MemoryFileSystem memory(*start);
      {
        FaultInjectingFileSystem faulty(memory);
        faulty.InjectAt(k, fault);
        try {
          RestoreInMemory(memory, faulty, backup);
          // The power cut comes with the next change anything makes.
          if (k > n) faulty.Open(MemoryDossier::Base() + "after-the-restore", OpenMode::kCreateNew);
        } catch (const SimulatedCrash&) {
        } catch (const DossierError&) {
        }
      }
      std::string problem;
      if (k > n) {
        problem = Exists(memory, folder) ? Differences(restored, StateOf(memory, folder)) : "the restored folder is gone";
      } else if (Exists(memory, folder)) {
        const FolderState now = StateOf(memory, folder);
        if (!Differences(old, now).empty() && !Differences(restored, now).empty()) {
          problem = "the dossier folder holds neither dossier: " + Differences(restored, now);
        } else {
          FaultInjectingFileSystem healthy(memory);
          RestoreInMemory(memory, healthy, backup);
          problem = Differences(restored, StateOf(memory, folder));
        }
      } else {
        std::optional<std::string> replaced;
        for (const std::string& name : memory.ListFolder(MemoryDossier::Base())) {
          if (name.starts_with("S-VRN.ABC.replaced-")) replaced = MemoryDossier::Base() + name + "/";
        }
        if (!replaced) {
          problem = "no dossier folder, and no replaced one";
        } else if (!Differences(old, StateOf(memory, *replaced)).empty()) {
          problem = "the replaced folder is not the old dossier: " + Differences(old, StateOf(memory, *replaced));
        } else {
          FaultInjectingFileSystem healthy(memory);
          try {
            RestoreInMemory(memory, healthy, backup);
            problem = "the next restore went on without its dossier folder";
          } catch (const DossierError& error) {
            if (std::string(error.what()).find("a restore was stopped between its two renames") == std::string::npos) {
              problem = std::string("the next restore said: ") + error.what();
            }
          }
        }
      }
      if (!problem.empty() && ++failures <= 5) ADD_FAILURE() << where << ": " << problem;
    }
  }
  EXPECT_EQ(failures, 0);
  std::cout << "[          ] N = " << n << " operations, " << 3 * n + 1 << " interrupted restores\n";
}

}  // namespace
}  // namespace du::test
