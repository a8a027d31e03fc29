// Dossiers whose files hold anything at all: random bytes, partial records, empty files,
// absurd versions, counts at the edge of 16 bits, codes that try to leave the folder. The
// update never dies of them: it ends with status 0, or with status 1 and one message, leaves
// nothing of its own behind, and touches nothing outside the dossier folder.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>
#include <utility>

#include "conversions/catalogue.h"
#include "run/dossier_run.h"
#include "run/migration.h"
#include "run/shadow_files.h"
#include "records/published_file.h"
#include "conversions/text_helpers.h"
#include "base/windows1252.h"
#include "tests/check_prediction.h"
#include "tests/crash_scenarios.h"
#include "tests/test_support.h"
#include "tools/sample_writer.h"

namespace du {
namespace {

using test::ByteString;

// Whether the system can hold a file whose name ends with this suffix, so that the test can
// write it. Windows also takes no control character and none of <>:"|?*, and drops the
// dots and spaces at the end of a name.
bool CanNameAFile(const std::string& suffix) {
  if (suffix.find_first_of(std::string("/\\\0", 3)) != std::string::npos) return false;
#ifdef _WIN32
  if (suffix.find_first_of("<>:\"|?*") != std::string::npos || suffix.ends_with('.') || suffix.ends_with(' ')) return false;
  return std::none_of(suffix.begin(), suffix.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
#else
  return true;
#endif
}

// A code the run refuses before it touches anything.
bool IsRefused(const std::string& code) {
#ifdef _WIN32
  return code.find_first_of("/\\:") != std::string::npos;
#else
  return code.find_first_of("/\\") != std::string::npos;
#endif
}

class HostileDossier {
 public:
  HostileDossier(std::uint32_t seed, std::string code) : random_(seed), code_(std::move(code)) {}

  // For a code with "/" or "\" (or ":" on Windows), the folder the run would use if it did
  // not refuse the code.
  std::string Folder() const { return base_.Path() + "S-VRN." + code_ + "/"; }
  const std::string& Base() const { return base_.Path(); }
  const std::string& Code() const { return code_; }

  void Write() {
    std::filesystem::create_directories(test::NativePath(Folder()));
    // What the update must leave alone: a file beside the dossier and another dossier.
    test::WriteFile(Base() + "sibling.txt", "not part of the dossier");
    std::filesystem::create_directories(test::NativePath(Base() + "S-VRN.XYZ"));
    test::WriteFile(Base() + "S-VRN.XYZ/S-VRN_NM.XYZ", test::HeaderBytesWithVersion(0));
    // A code that could lead out of the folder gets no files: the run refuses it first.
    if (IsRefused(code_)) return;

    WriteHeader();
    std::vector<ByteString> tradeCodes;
    ByteString tradeDossiers;
    for (int i = Uniform(0, 3); i > 0; --i) {
      tradeCodes.push_back(TradeCode());
      tradeDossiers += Uniform(0, 3) == 0 ? Bytes(542) : test::TradeDossierBytes(tradeCodes.back());
    }
    if (Uniform(0, 4) == 0) tradeDossiers += Bytes(static_cast<std::size_t>(Uniform(1, 541)));
    test::WriteFile(Folder() + "C983_DOS." + code_, tradeDossiers);
    ByteString exercises;
    for (int n = 1; n <= 3; ++n) {
      exercises += Uniform(0, 2) == 0 ? Bytes(26) : test::ExerciseBytes("01/01/0" + std::to_string(n), "31/12/0" + std::to_string(n));
    }
    test::WriteFile(Folder() + "S-VRN_EX." + code_, exercises);

    for (const FileStem& stem : kCatalogue) {
      if (stem.stem == "S-VRN_NM." || stem.stem == "S-VRN_EX." || stem.stem == "C983_DOS.") continue;
      if (Uniform(0, 2) == 0) continue;
      switch (stem.scope) {
        case Scope::kDossier: WriteData(std::string(stem.stem) + code_, stem.recordLength); break;
        case Scope::kExercise:
          WriteData(std::string(stem.stem) + std::to_string(Uniform(1, 3)) + "." + code_, stem.recordLength);
          break;
        case Scope::kTradeDossier:
          for (const ByteString& trade : tradeCodes) {
            const std::string suffix = Windows1252ToUtf8(trade);
            if (CanNameAFile(suffix)) {
              WriteData(std::string(stem.stem) + suffix, stem.recordLength);
            }
          }
          break;
      }
    }
  }

 private:
  int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  ByteString Bytes(std::size_t count) {
    ByteString bytes(count, '\0');
    for (char& b : bytes) b = static_cast<char>(Uniform(0, 255));
    return bytes;
  }

  void WriteHeader() {
    static constexpr std::int16_t kVersions[] = {-32768, -1, 0, 62, 64, 74, 119, 130, 150, 170, 171, 32767};
    ByteString header = test::HeaderBytesWithVersion(kVersions[Uniform(0, std::size(kVersions) - 1)]);
    switch (Uniform(0, 5)) {
      case 0: header = Bytes(141); break;
      case 1: header.resize(static_cast<std::size_t>(Uniform(0, 140))); break;
      case 2: header += Bytes(static_cast<std::size_t>(Uniform(1, 300))); break;
      default: break;
    }
    if (Uniform(0, 9) != 0) test::WriteFile(Folder() + "S-VRN_NM." + code_, header);
  }

  ByteString TradeCode() {
    static const ByteString kCodes[] = {
        "001", "002", "0/1", "\\01", ByteString("\0\0\0", 3), ByteString("0\0" "1", 3), "\xE9t\xE9", "\x81\x8D\xFF",
        "\n1 ", "..", "   ", "A*?",
    };
    return Uniform(0, 4) == 0 ? Bytes(3) : kCodes[Uniform(0, std::size(kCodes) - 1)];
  }

  // A data file: empty, a partial record, a few records and a partial one, or random bytes.
  void WriteData(const std::string& name, std::size_t recordLength) {
    ByteString bytes;
    switch (Uniform(0, 4)) {
      case 0: break;
      case 1: bytes = Bytes(recordLength / 2); break;
      case 2: bytes = Bytes(recordLength * static_cast<std::size_t>(Uniform(1, 3)) + 1); break;
      default: bytes = Bytes(static_cast<std::size_t>(Uniform(0, 4000))); break;
    }
    test::WriteFile(Folder() + name, bytes);
  }

  std::mt19937 random_;
  std::string code_;
  test::TempFolder base_;
};

// Everything under `base` except the dossier folder.
std::map<std::string, ByteString> Surroundings(const std::string& base, const std::string& dossierFolder) {
  std::map<std::string, ByteString> files;
  // Paths compared as the system spells them ("\" on Windows).
  const std::string folder = test::Utf8Of(test::NativePath(dossierFolder).lexically_normal());
  for (const auto& entry : std::filesystem::recursive_directory_iterator(test::NativePath(base))) {
    const std::string path = test::Utf8Of(entry.path().lexically_normal());
    if (path.starts_with(folder) || path + kFolderSeparator == folder) continue;
    files[path] = entry.is_regular_file() ? test::ReadFile(path) : "(folder)";
  }
  return files;
}

std::vector<std::string> LeftOvers(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : test::Snapshot(folder)) {
    if (name.find(".dossier-update-") != std::string::npos) names.push_back(name);
  }
  return names;
}

void CheckRun(HostileDossier& dossier, const std::string& what) {
  const auto around = Surroundings(dossier.Base(), dossier.Folder());
  // The check first: it changes nothing and tells exactly what the update then leaves.
  const test::RunResult first = test::ExpectCheckPredictsUpdate(dossier.Code(), dossier.Base(), what);
  ASSERT_TRUE(first.exitStatus == 0 || first.exitStatus == 1) << what << ": status " << first.exitStatus << "\n"
                                                              << first.errorOutput;
  EXPECT_EQ(test::ErrorMessages(first.errorOutput), first.exitStatus) << what << "\n" << first.errorOutput;
  EXPECT_TRUE(Surroundings(dossier.Base(), dossier.Folder()) == around) << what << ": something outside the dossier changed";
  if (IsRefused(dossier.Code())) {
    EXPECT_EQ(first.exitStatus, 1) << what;
    return;
  }
  EXPECT_EQ(LeftOvers(dossier.Folder()), std::vector<std::string>{}) << what;
  if (first.exitStatus != 0) return;
  // An updated dossier is left alone by the next run.
  const test::FolderState updated = test::StateOf(dossier.Folder());
  const test::RunResult second = test::RunUpdate(dossier.Code(), dossier.Base());
  EXPECT_EQ(second.exitStatus, 0) << what << "\n" << second.errorOutput;
  EXPECT_EQ(test::Differences(updated, test::StateOf(dossier.Folder())), "") << what;
}

void RunRandomDossiers(std::uint32_t firstSeed, std::uint32_t count) {
#ifdef _WIN32
  // Windows drops the dots at the end of a name ("S-VRN...") as it reads it, so ".." names
  // the folder "S-VRN" there; a ":" is refused instead.
  static const std::string kCodes[] = {"ABC", "ABC", "ABC", "\xC3\x89T\xC3\x89", "A:B", "A/B", "/..", "A\\B", "A B", "AB"};
#else
  static const std::string kCodes[] = {"ABC", "ABC", "ABC", "\xC3\x89T\xC3\x89", "..", "A/B", "/..", "A\\B", "A B", "AB"};
#endif
  for (std::uint32_t seed = firstSeed; seed < firstSeed + count; ++seed) {
    HostileDossier dossier(seed, kCodes[seed % std::size(kCodes)]);
    dossier.Write();
    CheckRun(dossier, "seed " + std::to_string(seed) + ", code '" + dossier.Code() + "'");
    if (testing::Test::HasFatalFailure()) return;
  }
}

TEST(HostileDossiers, RandomFilesNeverCrashTheUpdate) { RunRandomDossiers(1, 40); }

TEST(HostileDossiersLong, RandomFilesNeverCrashTheUpdate) { RunRandomDossiers(1000, 600); }

// Symbolic links and FIFOs of a POSIX system. On Windows the file system refuses reparse
// points in its own test (windows_file_system_test.cpp).
#ifndef _WIN32
// What a folder holds, each link, FIFO or folder described rather than followed or read.
std::map<std::string, ByteString> EntriesOf(const std::string& folder) {
  std::map<std::string, ByteString> entries;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string path = entry.path().string();
    const auto status = entry.symlink_status();
    ByteString& described = entries[entry.path().filename().string()];
    if (std::filesystem::is_symlink(status)) {
      described = "<link to " + std::filesystem::read_symlink(path).string() + ">";
    } else if (std::filesystem::is_fifo(status)) {
      described = "<FIFO>";
    } else if (std::filesystem::is_directory(status)) {
      described = "<folder>";
    } else {
      described = test::ReadFile(path);
    }
  }
  return entries;
}

// A sample dossier of version 0 (two trade dossiers, a few records per file) in a base
// folder that also holds files outside the dossier.
class SampleInBase {
 public:
  SampleInBase() {
    sample::SampleOptions options;
    options.out = base_.Path();
    options.records = 2;
    sample::WriteSampleDossier(options);
    std::filesystem::create_directories(Outside());
  }
  const std::string& Base() const { return base_.Path(); }
  std::string Folder() const { return base_.Path() + "S-VRN.ABC/"; }
  std::string Outside() const { return base_.Path() + "outside/"; }
  // Runs the update, stopped after a minute should it wait for ever.
  test::RunResult Update() const { return test::RunProgram("/usr/bin/timeout", {"60", DU_UPDATE_EXE, "--no-window", "ABC", Base()}); }

 private:
  test::TempFolder base_;
};

// No file of the dossier is opened through a symbolic link, nor is any file that is not a
// regular file: such a header, data file or journal ends the run at once with a message
// naming it, before anything changes, inside the dossier or where the link leads.
TEST(HostileDossiers, LinksAndSpecialFilesAreRefusedBeforeAnythingChanges) {
  enum class Kind { kLinkOutside, kDanglingLink, kFifo };
  struct Case {
    std::string name;
    Kind kind;
  };
  std::vector<Case> cases{{"S-VRN_NM.ABC", Kind::kDanglingLink}};
  for (const char* name : {"S-VRN_NM.ABC", "C995_CLI.001", "S-VRN_EX.ABC", "C983_DOS.ABC",
                           "S-VRN_NM.ABC.dossier-update-commit"}) {
    cases.push_back({name, Kind::kLinkOutside});
    cases.push_back({name, Kind::kFifo});
  }
  for (const Case& c : cases) {
    const SampleInBase dossier;
    const std::string path = dossier.Folder() + c.name;
    const std::string target = dossier.Outside() + c.name;
    SCOPED_TRACE(c.name + (c.kind == Kind::kFifo ? " as a FIFO" : c.kind == Kind::kDanglingLink ? " as a dangling link" : " as a link"));
    // A link leads to a copy of the file it stands for (or a short text), which a run that
    // followed it would convert or write.
    const ByteString bytes = test::FileExists(path) ? test::ReadFile(path) : ByteString("a short text");
    std::filesystem::remove(path);
    if (c.kind == Kind::kFifo) {
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    } else {
      if (c.kind == Kind::kLinkOutside) test::WriteFile(target, bytes);
      std::filesystem::create_symlink(target, path);
    }
    const auto inside = EntriesOf(dossier.Folder());
    const auto outside = EntriesOf(dossier.Outside());

    const test::RunResult run = dossier.Update();

    EXPECT_EQ(run.exitStatus, 1) << run.errorOutput;
    EXPECT_EQ(test::ErrorMessages(run.errorOutput), 1) << run.errorOutput;
    EXPECT_NE(run.errorOutput.find(path + "'"), std::string::npos) << run.errorOutput;
    EXPECT_NE(run.errorOutput.find(c.kind == Kind::kFifo ? "FIFO" : "symbolic link"), std::string::npos) << run.errorOutput;
    EXPECT_EQ(EntriesOf(dossier.Folder()), inside);
    EXPECT_EQ(EntriesOf(dossier.Outside()), outside);
  }
}

// A link to the dossier folder itself, or in the base folder's path, is followed as usual.
TEST(HostileDossiers, LinksToTheDossierFolderAndInTheBasePathAreFollowed) {
  const SampleInBase dossier;
  const std::string real = dossier.Base() + "real/";
  std::filesystem::create_directories(real);
  std::filesystem::rename(dossier.Folder(), real + "S-VRN.ABC");
  std::filesystem::create_symlink(real + "S-VRN.ABC", dossier.Base() + "S-VRN.ABC");
  std::filesystem::create_symlink(real, dossier.Base() + "linked");

  EXPECT_EQ(dossier.Update().exitStatus, 0);
  const test::RunResult again = test::RunUpdate("ABC", dossier.Base() + "linked/");
  EXPECT_EQ(again.exitStatus, 0) << again.errorOutput;
  EXPECT_EQ(test::ReadFile(real + "S-VRN.ABC/S-VRN_NM.ABC").substr(139, 2), ByteString("\xAB\x00", 2));
}

// The dossier folder renamed during a run, and a link to another dossier put in its place:
// the run goes on in the folder it opened, and the other dossier is not touched.
TEST(HostileDossiers, ADossierFolderSwappedForALinkDuringTheRunIsUpdatedWhereItWasOpened) {
  const SampleInBase dossier;
  const std::string other = dossier.Base() + "other/";
  test::CopyFolder(dossier.Folder(), other);
  const auto otherBefore = test::Snapshot(other);
  const std::string moved = dossier.Base() + "moved";
  // Swaps the folder between two conversions, once.
  class SwappingProgress final : public Progress {
   public:
    explicit SwappingProgress(std::function<void()> swap) : swap_(std::move(swap)) {}
    void ShowText(std::string_view) override {}
    void SetBusy(bool) override {}
    void BetweenFiles() override {
      if (swap_) std::exchange(swap_, nullptr)();
    }

   private:
    std::function<void()> swap_;
  } progress([&] {
    std::filesystem::rename(dossier.Folder(), moved);
    std::filesystem::create_directory_symlink(other, dossier.Base() + "S-VRN.ABC");
  });
  DossierRun run;

  UpdateDossier(SystemFileSystem(), progress, LocateDossier("ABC", dossier.Base()), {}, run);

  EXPECT_TRUE(std::filesystem::exists(moved)) << "the folder was never swapped";
  EXPECT_EQ(test::ReadFile(moved + "/S-VRN_NM.ABC").substr(139, 2), ByteString("\xAB\x00", 2));
  EXPECT_TRUE(test::Snapshot(other) == otherBefore) << "a file of the other dossier changed";
}

// A backup that shares the dossier's files (`cp -al`, rsnapshot) stays as it was taken:
// the update changes no byte of a file that existed before it, the header included.
TEST(HostileDossiers, HardLinkedBackupIsLeftIntact) {
  const SampleInBase dossier;
  const std::string backup = dossier.Base() + "backup/";
  std::filesystem::create_directories(backup);
  for (const auto& [name, bytes] : test::Snapshot(dossier.Folder())) {
    std::filesystem::create_hard_link(dossier.Folder() + name, backup + name);
  }
  const auto taken = test::Snapshot(backup);

  const test::RunResult run = dossier.Update();

  EXPECT_EQ(run.exitStatus, 0) << run.errorOutput;
  EXPECT_EQ(test::ReadFile(dossier.Folder() + "S-VRN_NM.ABC").substr(139, 2), ByteString("\xAB\x00", 2));
  EXPECT_TRUE(test::Snapshot(backup) == taken) << "a file of the backup changed";
}

// Names in another letter case, as a dossier copied from a case-insensitive system may
// have: the run ends before anything changes, naming both names, rather than make a new,
// empty file beside the data it would leave behind.
TEST(HostileDossiers, NamesInAnotherCaseAreRefusedNamingBoth) {
  struct Case {
    const char* what;
    bool everyName;  // else only "C995_CLI.001"
  };
  for (const Case c : {Case{"every name in lower case", true}, Case{"the customers in lower case", false}}) {
    SCOPED_TRACE(c.what);
    const SampleInBase dossier;
    for (const auto& [name, bytes] : test::Snapshot(dossier.Folder())) {
      if (c.everyName || name == "C995_CLI.001") {
        std::filesystem::rename(dossier.Folder() + name, dossier.Folder() + LowerCase1252(name));
      }
    }
    const auto before = EntriesOf(dossier.Folder());

    const test::RunResult run = dossier.Update();

    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(test::ErrorMessages(run.errorOutput), 1) << run.errorOutput;
    const std::string expected = c.everyName ? "S-VRN_NM.ABC" : "C995_CLI.001";
    EXPECT_NE(run.errorOutput.find("'" + expected + "'"), std::string::npos) << run.errorOutput;
    EXPECT_NE(run.errorOutput.find("'" + LowerCase1252(expected) + "'"), std::string::npos) << run.errorOutput;
    EXPECT_NE(run.errorOutput.find("rename"), std::string::npos) << run.errorOutput;
    EXPECT_EQ(EntriesOf(dossier.Folder()), before);
  }
}

// A byte that starts no UTF-8 sequence is no letter: a name that holds one never differs from
// a data file's name "in letter case only" by taking the next byte with it ("\xC3" then "A"
// read as one letter would be the "\xC3\x81" of the code "\xC3\x81" "12").
TEST(HostileDossiers, AByteThatIsNoUtf8IsNoOtherCaseOfALetter) {
  test::DossierFixture fixture("\xC3\x81" "12");
  test::WriteFile(fixture.File("S-VRN_NM." "\xC3\x81" "12"), ByteString(141, '\0'));
  const std::string stray = "S-VRN_G2.\xC3" "A12";
  test::WriteFile(fixture.File(stray), "the user's");

  RunReport report;
  ASSERT_NO_THROW(report = RunMigration(fixture.Context()));
  EXPECT_EQ(report.versionAfter, kFinalVersion);
  EXPECT_EQ(test::ReadFile(fixture.File(stray)), "the user's");
}

// What an interrupted run may leave is removed; any other name stays, however it ends.
TEST(HostileDossiers, OnlyTheUpdatesOwnLeftoversAreRemoved) {
  const SampleInBase dossier;
  const std::vector<std::string> own{"C995_CLI.001.dossier-update-new", "CLIEN_73.001.dossier-update-tmp",
                                     "ECR6-2.ABC.dossier-update-new", "S-VRN_NM.ABC.dossier-update-commit.dossier-update-tmp",
                                     "C995_CLI.001.kept-3.dossier-update-new"};
  const std::vector<std::string> others{"notes.txt.dossier-update-new", "notes.dossier-update-tmp",
                                        "C995_CLI.dossier-update-new", "S-VRN_NM.XYZ.dossier-update-new",
                                        "ECR6-0.ABC.dossier-update-new", "C995_CLI.001.kept-.dossier-update-new"};
  for (const std::string& name : own) test::WriteFile(dossier.Folder() + name, "left by a run");
  for (const std::string& name : others) test::WriteFile(dossier.Folder() + name, "the user's");

  const test::RunResult run = dossier.Update();

  EXPECT_EQ(run.exitStatus, 0) << run.errorOutput;
  for (const std::string& name : own) EXPECT_FALSE(test::FileExists(dossier.Folder() + name)) << name;
  for (const std::string& name : others) EXPECT_EQ(test::ReadFile(dossier.Folder() + name), "the user's") << name;
}

// Owners and permissions, as an administrator who runs the update as root over a dossier
// owned by a user sees them: every file the update leaves takes the owner, group and
// permission bits of the file it replaces or was converted from, else of the header, or of
// the dossier folder for a new header; whatever the umask, and also when the user runs it.
class OwnedDossier {
 public:
  static constexpr uid_t kUser = 65534;  // an unprivileged user and group, as "nobody"
  static constexpr gid_t kGroup = 65534;

  explicit OwnedDossier(bool empty) {
    if (empty) {
      std::filesystem::create_directories(dossier_.Folder());
      for (const auto& [name, bytes] : test::Snapshot(dossier_.Folder())) std::filesystem::remove(dossier_.Folder() + name);
    }
    // The user may reach the dossier folder and owns it.
    ::chmod(dossier_.Base().c_str(), 0711);
    Own(dossier_.Folder(), 0770);
  }
  const SampleInBase& Dossier() const { return dossier_; }
  void Own(const std::string& path, mode_t mode) const {
    ASSERT_EQ(::chown(path.c_str(), kUser, kGroup), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
  }
  // Runs the update through the shell, with this umask, as root or as the user.
  test::RunResult Update(const char* umask, bool asUser) const {
    std::string program = DU_UPDATE_EXE;
    std::string command = std::string("umask ") + umask + " && exec ";
    if (asUser) {
      // A copy the user can run, wherever the build folder is.
      program = dossier_.Base() + "dossier-update";
      std::filesystem::copy_file(DU_UPDATE_EXE, program, std::filesystem::copy_options::overwrite_existing);
      ::chmod(program.c_str(), 0755);
      command += "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    }
    command += "'" + program + "' --no-window ABC '" + dossier_.Base() + "'";
    return test::RunProgram("/bin/sh", {"-c", command});
  }
  // Each file of the folder whose owner or mode is not the expected one.
  std::string Unexpected(const std::map<std::string, mode_t>& modes, mode_t otherwise) const {
    std::string unexpected;
    for (const auto& [name, bytes] : test::Snapshot(dossier_.Folder())) {
      struct stat st {};
      ::lstat((dossier_.Folder() + name).c_str(), &st);
      const auto special = modes.find(name);
      const mode_t mode = special == modes.end() ? otherwise : special->second;
      if (st.st_uid != kUser || st.st_gid != kGroup || (st.st_mode & 07777) != mode) {
        char text[80];
        std::snprintf(text, sizeof text, " (%u:%u %o)", st.st_uid, st.st_gid, st.st_mode & 07777);
        unexpected += name + text + "; ";
      }
    }
    return unexpected;
  }

 private:
  SampleInBase dossier_;
};

TEST(HostileDossiers, FilesKeepTheirOwnersAndPermissions) {
  if (::geteuid() != 0) GTEST_SKIP() << "the owner tests run as root, on a dossier owned by an unprivileged user";
  struct Case {
    mode_t mode;
    const char* umask;
    bool asUser;
  };
  for (const Case c : {Case{0600, "022", false}, Case{0640, "077", false}, Case{0660, "022", false},
                       Case{0660, "077", false}, Case{0640, "022", true}, Case{0600, "077", true}}) {
    SCOPED_TRACE(testing::Message() << "mode " << std::oct << c.mode << ", umask " << c.umask << (c.asUser ? ", as the user" : ", as root"));
    const OwnedDossier owned(false);
    for (const auto& [name, bytes] : test::Snapshot(owned.Dossier().Folder())) owned.Own(owned.Dossier().Folder() + name, c.mode);
    // The customers and the first exercise's entry lines are more private than the rest: the
    // files converted from them stay so, however many conversions lie between (the lines go
    // through four files before their 17.1 one).
    owned.Own(owned.Dossier().Folder() + "C995_CLI.001", 0600);
    owned.Own(owned.Dossier().Folder() + "S-VRN21.ABC", 0600);

    const test::RunResult run = owned.Update(c.umask, c.asUser);

    ASSERT_EQ(run.exitStatus, 0) << run.errorOutput;
    ASSERT_TRUE(test::FileExists(owned.Dossier().Folder() + "CLIEN_73.001"));
    ASSERT_TRUE(test::FileExists(owned.Dossier().Folder() + "LGN17-1.ABC"));
    EXPECT_EQ(owned.Unexpected({{"CLIEN_73.001", 0600}, {"LGN17-1.ABC", 0600}}, c.mode), "");
  }
}

TEST(HostileDossiers, ANewDossierTakesTheFoldersOwnerAndReadWriteBits) {
  if (::geteuid() != 0) GTEST_SKIP() << "the owner tests run as root, on a dossier owned by an unprivileged user";
  for (const char* umask : {"022", "077"}) {
    SCOPED_TRACE(umask);
    const OwnedDossier owned(true);
    owned.Own(owned.Dossier().Folder(), 02770);

    const test::RunResult run = owned.Update(umask, false);

    ASSERT_EQ(run.exitStatus, 0) << run.errorOutput;
    ASSERT_TRUE(test::FileExists(owned.Dossier().Folder() + "S-VRN_NM.ABC"));
    EXPECT_EQ(owned.Unexpected({}, 0660), "");
  }
}
// An I/O error at any one status the update asks of the system (by name or of an open file)
// while it gives its files their owners and permissions ends the run, after which the same
// command gives the clean run's result, or the run succeeds with that very result: never a
// file whose bytes or permission bits differ (a failed status of an open file once took the
// group's bits away from it, and the run ended with 0).
TEST(HostileDossiers, AnErrorAtAnyStatusOfTheCommitFailsTheRunOrLeavesTheCleanResult) {
  if (::access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "no strace to inject the errors";
  const test::TempFolder work;
  const auto write = [&work](const std::string& name) {
    sample::SampleOptions options;
    options.out = work.Path() + name + "/";
    options.tradeDossiers = 1;
    options.exercises = 1;
    options.records = 2;
    const std::string folder = sample::WriteSampleDossier(options);
    for (const auto& [file, bytes] : test::Snapshot(folder)) ::chmod((folder + file).c_str(), 0660);
    ::chmod((folder + "C995_CLI.001").c_str(), 0640);
    return options.out;
  };
  const auto state = [](const std::string& base) {
    const std::string folder = base + "S-VRN.ABC/";
    std::map<std::string, ByteString> files = test::Snapshot(folder);
    for (auto& [name, bytes] : files) {
      struct stat st {};
      ::lstat((folder + name).c_str(), &st);
      bytes += " mode " + std::to_string(st.st_mode & 07777);
    }
    return files;
  };
  const auto update = [&work](const std::string& base, const std::string& inject) {
    // (A program built with the leak checker ends with 1 when traced: it cannot check then.)
    std::vector<std::string> arguments{"-f", "-o", work.Path() + "trace", "-e", "trace=newfstatat,fchmod",
                                       "-E", "ASAN_OPTIONS=detect_leaks=0"};
    if (!inject.empty()) arguments.insert(arguments.end(), {"-e", inject});
    arguments.insert(arguments.end(), {DU_UPDATE_EXE, "--no-window", "ABC", base});
    return test::RunProgram("/usr/bin/strace", arguments);
  };
  const std::string clean = write("clean");
  ASSERT_EQ(update(clean, "").exitStatus, 0);
  const auto expected = state(clean);
  // The statuses asked from the first permissions given to the last: every fourth of them,
  // so that each step of the few a file's permissions take comes in turn (and the test
  // takes seconds, not a minute).
  int count = 0;
  int first = 0;
  int last = 0;
  {
    std::istringstream trace(test::ReadFile(work.Path() + "trace"));
    for (std::string line; std::getline(trace, line);) {
      if (line.find("fchmod(") != std::string::npos) {
        if (first == 0) first = count + 1;
        last = count;
      }
      if (line.find("newfstatat(") != std::string::npos && line.find("resumed") == std::string::npos) ++count;
    }
  }
  ASSERT_GT(first, 0) << "the clean run gave no file its permissions";

  int failed = 0;
  for (int n = first; n <= last; n += 4) {
    const std::string base = write("run" + std::to_string(n));
    const test::RunResult run = update(base, "inject=newfstatat:error=EIO:when=" + std::to_string(n));
    if (run.exitStatus != 0) {
      ++failed;
      ASSERT_EQ(update(base, "").exitStatus, 0) << "call " << n << ": the run again";
    }
    ASSERT_EQ(state(base), expected) << "call " << n << (run.exitStatus == 0 ? ", the run ended with 0" : "");
    std::filesystem::remove_all(base);
  }
  EXPECT_GT(failed, 0) << "no injected error ended a run";
}

#endif  // the POSIX links, special files, hard links, owners and permissions

}  // namespace
}  // namespace du
