// End-to-end runs of dossier-update on dossiers written by dossier-sample: which stages run
// for which data version, the exact bytes of the widened files, the version stamp, and how
// the run ends when something is wrong.
#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>
#endif

#include <filesystem>
#include <optional>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run/commit_journal.h"
#include "run/dossier_run.h"
#include "base/errors.h"
#include "tests/test_support.h"

namespace du::test {
namespace {

namespace fs = std::filesystem;

// A dossier "S-VRN.<code>/" written by dossier-sample into a fresh base folder.
class SampleDossier {
 public:
  explicit SampleDossier(int version, std::vector<std::string> options = {}, std::string base = {}) {
    base_ = temp_.Path() + base;
    std::vector<std::string> arguments{"--out", base_, "--data-version", std::to_string(version)};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const RunResult written = RunProgram(DU_SAMPLE_EXE, arguments);
    if (written.exitStatus != 0) throw std::runtime_error("dossier-sample failed: " + written.errorOutput);
  }

  const std::string& Base() const { return base_; }
  std::string Folder() const { return base_ + "S-VRN.ABC/"; }
  std::string File(std::string_view name) const { return Folder() + std::string(name); }
  ByteString Read(std::string_view name) const { return ReadFile(File(name)); }
  void Write(std::string_view name, const ByteString& bytes) const { WriteFile(File(name), bytes); }
  void Remove(std::string_view name) const { fs::remove(File(name)); }
  bool Has(std::string_view name) const { return FileExists(File(name)); }
  RunResult Update() const { return RunUpdate("ABC", base_); }

 private:
  TempFolder temp_;
  std::string base_;
};

// One widening of a resize row: `inserted` bytes of `fill` before byte `position` (from 1).
struct Widening {
  std::size_t oldLength;
  std::size_t position;
  std::size_t inserted;
  char fill;
};

// Every whole record of `file` widened as the row says; a trailing partial record is dropped.
ByteString Widened(const ByteString& file, const Widening& w) {
  ByteString out;
  for (std::size_t at = 0; at + w.oldLength <= file.size(); at += w.oldLength) {
    const ByteString record = file.substr(at, w.oldLength);
    // `position` may be one past the record's end, which appends the fill: R18 inserts before byte
    // 98 of a 97-byte record, so the second part is empty. Anything further makes substr throw.
    out += record.substr(0, w.position - 1) + ByteString(w.inserted, w.fill) + record.substr(w.position - 1);
  }
  return out;
}

// Each step reads the output of the one before, so its old length must equal the previous old
// length plus the bytes inserted there. R4, R8 and R9 chain this way: 33 + 1 = 34, 34 + 15 = 49,
// 49 + 5 = 54.
ByteString Widened(ByteString file, const std::vector<Widening>& steps) {
  for (const Widening& w : steps) file = Widened(file, w);
  return file;
}

// `count` records of `length` bytes whose bytes run through every value, so that a byte
// moved to the wrong place shows.
ByteString PatternRecords(std::size_t length, std::size_t count) {
  ByteString out;
  // 7 shares no factor with 256, so the sequence 3, 10, 17 and so on visits all 256 values before
  // it repeats.
  for (std::size_t i = 0; i < length * count; ++i) out += static_cast<char>((i * 7 + 3) % 256);
  return out;
}

std::int16_t VersionOf(const ByteString& header) {
  // The low byte comes first. Without the unsigned casts a byte such as 0xAB would be
  // sign-extended and spoil the result; 0xAB followed by 0 gives 171. A header shorter than 141
  // bytes makes at() throw.
  return static_cast<std::int16_t>(static_cast<unsigned char>(header.at(139)) | (static_cast<unsigned char>(header.at(140)) << 8));
}

// The rows R1 to R24 as they widen records: old length, position, inserted bytes, fill.
constexpr Widening R1{219, 35, 15, ' '}, R2{78, 31, 15, ' '}, R4{33, 34, 1, ' '}, R6{34, 35, 1, ' '},
    R8{34, 34, 15, ' '}, R9{49, 4, 5, ' '}, R18{97, 98, 10, '\0'}, R19{887, 888, 8, '\0'},
    R20{895, 896, 35, ' '}, R21{107, 56, 40, ' '}, R24{77, 58, 40, ' '};

// One old file, the file that replaces it, and the widenings between them in the order they apply,
// for a dossier of the given version.
struct ResizeCase {
  int version;
  std::string oldFile;
  std::string newFile;
  std::vector<Widening> steps;
};

TEST(EndToEnd, WidenedFilesHoldTheOldRecordsWithTheFillOfTheirRows) {
  // The same target can be reached from several versions by chains of different length: CPT_A_73
  // takes R4, R8 and R9 from the 33-byte records of version 0, but only R9 from the 49-byte
  // records of version 100.
  const std::vector<ResizeCase> cases{
      {0, "C204_BNQ.ABC", "BANQUE_6.ABC", {R1}},
      {0, "C201_LIB.ABC", "LIB_STD6.ABC", {R2}},
      {0, "S-VRN_CA.ABC", "CPT_A_73.ABC", {R4, R8, R9}},
      {0, "S-VRN_SC.ABC", "SECTR_71.ABC", {R6}},
      {0, "C201_IMM.ABC", "IMMO131.ABC", {R19, R20}},
      {0, "LFCT_H13.001", "LFCT_H17.001", {R24}},
      {100, "CPT_A_72.ABC", "CPT_A_73.ABC", {R9}},
      {121, "ARTIC_74.001", "ARTIC_17.001", {R18, R21}},
      {121, "ARTIC_74.002", "ARTIC_17.002", {R18, R21}},
      {130, "C201_IMM.ABC", "IMMO131.ABC", {R19, R20}},
      {170, "LFCT_H13.001", "LFCT_H17.001", {R24}},
      {170, "LFCT_H13.002", "LFCT_H17.002", {R24}},
  };
  for (const int version : {0, 100, 121, 130, 170}) {
    SCOPED_TRACE("data version " + std::to_string(version));
    const SampleDossier dossier(version, {"--trade-dossiers", "2", "--records", "5"});
    std::map<std::string, ByteString> before;
    for (const ResizeCase& c : cases) {
      if (c.version != version) continue;
      // Records whose bytes all differ from their neighbours, so that a fill put one byte
      // off shows, and a partial record at the end.
      before[c.oldFile] = PatternRecords(c.steps.front().oldLength, 3) + "tail";
      dossier.Write(c.oldFile, before[c.oldFile]);
      // The sample may already hold the new file, and records found there could be kept in place
      // of the planted ones.
      dossier.Remove(c.newFile);
    }

    ASSERT_EQ(dossier.Update().exitStatus, 0);

    for (const ResizeCase& c : cases) {
      if (c.version != version) continue;
      SCOPED_TRACE(c.oldFile + " -> " + c.newFile);
      // The expected bytes are computed here from the planted input, independently of the update's
      // own code. The four bytes of "tail" are absent from them.
      EXPECT_EQ(dossier.Read(c.newFile), Widened(before[c.oldFile], c.steps));
      EXPECT_FALSE(dossier.Has(c.oldFile));
    }
    EXPECT_EQ(VersionOf(dossier.Read("S-VRN_NM.ABC")), 171);
  }
}

// A file the stage rewrites, planted with records while its new file is removed: the file
// is gone after the run exactly when its stage ran.
struct StageProbe {
  int stage;
  std::string oldFile;
  std::size_t oldLength;
  std::vector<std::string> newFiles;
};

TEST(EndToEnd, EveryStageRunsExactlyWhenTheVersionIsBelowItsThreshold) {
  const std::vector<StageProbe> probes{
      {1, "C204_BNQ.ABC", 219, {"BANQUE_6.ABC"}},
      {2, "CPT_A_72.ABC", 49, {"CPT_A_73.ABC"}},
      {3, "LGFCT_55.001", 95, {"LGFCT_74.001"}},
      {4, "ARTIC_74.001", 97, {"ARTIC_75.001"}},
      {5, "C201_IMM.ABC", 887, {"C202_IMM.ABC", "IMMO131.ABC"}},
      {6, "LFCT_H13.001", 77, {"LFCT_H17.001"}},
  };
  struct Case {
    int version;
    int firstStage;  // every stage from this one on runs
  };
  for (const Case c : {Case{0, 1}, Case{79, 1}, Case{80, 2}, Case{119, 2}, Case{120, 3},
                       Case{121, 4}, Case{129, 4}, Case{130, 5}, Case{131, 6}, Case{170, 6}}) {
    SCOPED_TRACE("data version " + std::to_string(c.version));
    const SampleDossier dossier(c.version, {"--trade-dossiers", "1", "--records", "3"});
    for (const StageProbe& probe : probes) {
      for (const std::string& file : probe.newFiles) dossier.Remove(file);
      dossier.Write(probe.oldFile, PatternRecords(probe.oldLength, 2));
    }

    ASSERT_EQ(dossier.Update().exitStatus, 0);

    for (const StageProbe& probe : probes) {
      if (probe.stage >= c.firstStage) {
        EXPECT_FALSE(dossier.Has(probe.oldFile)) << "stage " << probe.stage << " did not run";
      } else {
        ASSERT_TRUE(dossier.Has(probe.oldFile)) << "stage " << probe.stage << " ran";
        EXPECT_EQ(dossier.Read(probe.oldFile), PatternRecords(probe.oldLength, 2)) << "stage " << probe.stage;
      }
    }
    EXPECT_EQ(VersionOf(dossier.Read("S-VRN_NM.ABC")), 171);
  }
}

// 171 is the first version past the last stage and also the one the update stamps; 200 stands for
// later ones. The comparison covers the whole base folder, so a stray file beside the dossier
// would fail it too.
TEST(EndToEnd, ADossierAbove170IsLeftExactlyAsItWas) {
  for (const int version : {171, 200}) {
    SCOPED_TRACE("data version " + std::to_string(version));
    const SampleDossier dossier(version);
    const auto before = SnapshotTree(dossier.Base());
    const RunResult run = dossier.Update();
    EXPECT_EQ(run.exitStatus, 0) << run.errorOutput;
    EXPECT_EQ(SnapshotTree(dossier.Base()), before);
  }
}

TEST(EndToEnd, TheStampWritesVersion171AndKeepsEveryOtherHeaderByte) {
  const SampleDossier dossier(0);
  // The extra bytes show that the stamp is written in place: rewriting the header as a
  // fixed-length record would cut them off.
  const ByteString header = dossier.Read("S-VRN_NM.ABC") + "bytes beyond the record";
  dossier.Write("S-VRN_NM.ABC", header);

  ASSERT_EQ(dossier.Update().exitStatus, 0);

  ByteString expected = header;
  // 171 is 0x00AB, stored low byte first at offsets 139 and 140.
  expected[139] = '\xAB';
  expected[140] = '\0';
  EXPECT_EQ(dossier.Read("S-VRN_NM.ABC"), expected);
}

TEST(EndToEnd, AHeaderOf139BytesCountsAsVersion0AndOneOf140BytesReadsItsLowByte) {
  {
    SCOPED_TRACE("139 bytes: version 0, every stage runs");
    // Version-0 files only: beside converted ones, a short header is refused (above).
    const SampleDossier dossier(0, {"--trade-dossiers", "1"});
    dossier.Write("C204_BNQ.ABC", PatternRecords(219, 1));  // a stage-1 file
    const ByteString header = dossier.Read("S-VRN_NM.ABC").substr(0, 139);
    dossier.Write("S-VRN_NM.ABC", header);

    ASSERT_EQ(dossier.Update().exitStatus, 0);

    EXPECT_FALSE(dossier.Has("C204_BNQ.ABC"));
    EXPECT_EQ(dossier.Read("S-VRN_NM.ABC"), header + "\xAB" + ByteString(1, '\0'));
  }
  {
    SCOPED_TRACE("140 bytes ending in 0xAC: version 172, nothing runs");
    const SampleDossier dossier(0);
    dossier.Write("S-VRN_NM.ABC", dossier.Read("S-VRN_NM.ABC").substr(0, 139) + "\xAC");
    const auto before = SnapshotTree(dossier.Base());

    ASSERT_EQ(dossier.Update().exitStatus, 0);

    EXPECT_EQ(SnapshotTree(dossier.Base()), before);
  }
}

TEST(EndToEnd, ASecondRunEndsAtStartUp) {
  const SampleDossier dossier(0);
  ASSERT_EQ(dossier.Update().exitStatus, 0);
  const auto after = SnapshotTree(dossier.Base());

  const RunResult again = dossier.Update();

  EXPECT_EQ(again.exitStatus, 0) << again.errorOutput;
  EXPECT_EQ(SnapshotTree(dossier.Base()), after);
}

TEST(EndToEnd, TheCommandLineMayComeAsTwoArgumentsOrAsOne) {
  // The same sample twice, in a base folder whose name holds a space.
  const SampleDossier twoArguments(0, {"--seed", "7"}, "mes dossiers/");
  // The equal seed makes both samples identical, which the assertion below confirms before the two
  // results are compared.
  const SampleDossier oneArgument(0, {"--seed", "7"}, "mes dossiers/");
  ASSERT_EQ(SnapshotTree(twoArguments.Folder()), SnapshotTree(oneArgument.Folder()));

  const RunResult two = RunProgram(DU_UPDATE_EXE, {"--no-window", "ABC", twoArguments.Base()});
  // The joined argument holds two spaces, one after the code and one inside the path, so only the
  // first may separate the two parts.
  const RunResult one = RunProgram(DU_UPDATE_EXE, {"--no-window", "ABC " + oneArgument.Base()});

  ASSERT_EQ(two.exitStatus, 0) << two.errorOutput;
  ASSERT_EQ(one.exitStatus, 0) << one.errorOutput;
  EXPECT_EQ(VersionOf(twoArguments.Read("S-VRN_NM.ABC")), 171);
  EXPECT_EQ(SnapshotTree(twoArguments.Folder()), SnapshotTree(oneArgument.Folder()));
}

TEST(EndToEnd, AMissingDossierFolderEndsTheRunNamingTheHeaderAndCreatesNothing) {
  const TempFolder base;

  const RunResult run = RunUpdate("ABC", base.Path());

  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.errorOutput.find(std::string("S-VRN.ABC") + kFolderSeparator + "S-VRN_NM.ABC"), std::string::npos)
      << run.errorOutput;
  EXPECT_TRUE(SnapshotTree(base.Path()).empty());
}

TEST(EndToEnd, AFileNameTakenByAFolderEndsTheRunNamingItAndTheHeaderKeepsItsVersion) {
  struct Case {
    int version;
    std::string blocked;
  };
  // Version 0 is blocked in its first stage, on a file of the whole dossier. Version 170 runs only
  // the last stage and is blocked on the file of the second trade dossier.
  for (const Case& c : {Case{0, "BANQUE_6.ABC"}, Case{170, "LFCT_H17.002"}}) {
    SCOPED_TRACE(c.blocked);
    const SampleDossier dossier(c.version, {"--trade-dossiers", "2"});
    fs::create_directory(dossier.File(c.blocked));
    const ByteString header = dossier.Read("S-VRN_NM.ABC");

    const RunResult run = dossier.Update();

    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.errorOutput.find(c.blocked), std::string::npos) << run.errorOutput;
    EXPECT_NE(run.errorOutput.find("it is a folder"), std::string::npos) << run.errorOutput;
    // An unchanged header means the version is stamped only after the stages succeed, so a later
    // run starts again from the same version.
    EXPECT_EQ(dossier.Read("S-VRN_NM.ABC"), header);
  }
}

// A folder without a header, on which the run fails: it is left as it was found, without the
// empty header the run held its lock on (which would read as a dossier of version 0).
TEST(EndToEnd, AFailedRunOnAFolderWithoutHeaderLeavesNoHeader) {
  struct Case {
    std::string what;
    std::string blocker;  // a folder where the run makes a file, a name in another case, a journal
    bool folder;
    ByteString bytes = ByteString(10, 'x');  // the file's
  };
  // The journal of an interrupted commit of other files than the folder holds.
  CommitJournal foreign;
  FileStatus exercises;
  exercises.length = 26;
  foreign.files["S-VRN_EX.ABC"] = exercises;
  const std::string journal = "S-VRN_NM.ABC" + std::string(kCommitJournalSuffix);
  std::vector<Case> cases{Case{"a folder where a data file goes", "BANQUE_6.ABC", true},
                          Case{"a damaged commit journal", journal, false},
                          Case{"the commit journal of other files", journal, false, EncodeCommitJournal(foreign)}};
#ifndef _WIN32  // Windows finds a name in any letter case
  cases.push_back(Case{"a data file in another case", "banque_6.abc", false});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TempFolder base;
    const std::string folder = base.Path() + "S-VRN.ABC" + kFolderSeparator;
    fs::create_directories(folder);
    if (c.folder) {
      fs::create_directory(folder + c.blocker);
    } else {
      WriteFile(folder + c.blocker, c.bytes);
    }
    const auto before = SnapshotTree(base.Path());

    const RunResult run = RunUpdate("ABC", base.Path());

    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.errorOutput.find(c.blocker), std::string::npos) << run.errorOutput;
    EXPECT_EQ(SnapshotTree(base.Path()), before);
    EXPECT_FALSE(fs::exists(folder + "S-VRN_NM.ABC"));
  }
}

// A header cut short (or lost) beside files already converted by a later release would send
// them through every stage again: the update refuses, naming the header and such a file,
// before anything changes, and the check blocks with the same message. Beside version-0
// files only, the short header is the version-0 dossier it reads as. (One trade dossier: the
// sample gives the second the file an update stopped halfway leaves, a converted one.)
TEST(EndToEnd, AShortOrMissingHeaderBesideConvertedFilesIsRefusedAndTheCheckBlocks) {
  struct Case {
    int version;
    std::optional<std::size_t> headerKept;  // the header's first bytes kept; nothing: removed
    bool refused;
    std::optional<std::int16_t> negative = std::nullopt;  // the whole header, with this data version
  };
  // A negative data version, which no release writes, is as damaged as a short header.
  for (const Case& c : {Case{150, 3, true}, Case{150, std::nullopt, true}, Case{80, 139, true}, Case{0, 3, false},
                        Case{150, 141, true, -1}, Case{80, 141, true, -32768}, Case{0, 141, false, -5}}) {
    SCOPED_TRACE("version " + std::to_string(c.version) + ", header " + (c.headerKept ? std::to_string(*c.headerKept) : "removed") +
                 (c.negative ? ", data version " + std::to_string(*c.negative) : ""));
    const SampleDossier dossier(c.version, {"--trade-dossiers", "1"});
    if (c.negative) {
      ByteString header = dossier.Read("S-VRN_NM.ABC");
      header[139] = static_cast<char>(static_cast<std::uint16_t>(*c.negative) & 0xFF);
      header[140] = static_cast<char>(static_cast<std::uint16_t>(*c.negative) >> 8);
      dossier.Write("S-VRN_NM.ABC", header);
    } else if (c.headerKept) {
      dossier.Write("S-VRN_NM.ABC", dossier.Read("S-VRN_NM.ABC").substr(0, *c.headerKept));
    } else {
      dossier.Remove("S-VRN_NM.ABC");
    }
    const auto before = SnapshotTree(dossier.Base());

    const RunResult check = RunProgram(DU_UPDATE_EXE, {"--check", "ABC", dossier.Base()});
    const RunResult run = dossier.Update();

    if (!c.refused) {
      EXPECT_EQ(run.exitStatus, 0) << run.errorOutput;
      if (c.negative) {
        EXPECT_NE(run.output.find("updated from version " + std::to_string(*c.negative) + " to 171"), std::string::npos)
            << run.output;
        EXPECT_EQ(check.exitStatus, 0) << check.output;
        continue;
      }
      EXPECT_NE(run.errorOutput.find("S-VRN_NM.ABC' holds 3 bytes, too few for a data version"), std::string::npos)
          << run.errorOutput;
      EXPECT_EQ(check.exitStatus, 2) << check.output;
      continue;
    }
    const std::string said = c.negative ? "S-VRN_NM.ABC' holds the data version " + std::to_string(*c.negative) + ", which no release"
                                        : "S-VRN_NM.ABC' is ";
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.errorOutput.find(said), std::string::npos) << run.errorOutput;
    EXPECT_NE(run.errorOutput.find("restore the header from a backup"), std::string::npos) << run.errorOutput;
    EXPECT_EQ(SnapshotTree(dossier.Base()), before);
    EXPECT_EQ(check.exitStatus, 1);
    EXPECT_NE(check.output.find("already holds records of a later release"), std::string::npos) << check.output;
  }
}

TEST(EndToEnd, ADossierCodeThatCouldLeaveTheFolderIsRefusedBeforeAnythingIsTouched) {
  // The slash splits the name into nested folders, while on this platform the backslash is an
  // ordinary character in a file name. Both must be refused alike.
  for (const std::string code : {"A/C", "A\\C"}) {
    SCOPED_TRACE(code);
    const TempFolder base;
    // The folders the header's name would need, so that only the refusal stops the run.
    fs::create_directories(fs::path(base.Path() + "S-VRN." + code + "/S-VRN_NM." + code).parent_path());
    const auto before = SnapshotTree(base.Path());

    const RunResult run = RunUpdate(code, base.Path());

    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.errorOutput.find("dossier code"), std::string::npos) << run.errorOutput;
    EXPECT_EQ(SnapshotTree(base.Path()), before);
  }
}

TEST(EndToEnd, ATradeDossierCodeThatCouldLeaveTheFolderIsRefusedBeforeAnythingIsTouched) {
  for (const ByteString& code : {ByteString("0/2"), ByteString("0\\2"), ByteString("0\0" "2", 3)}) {
    SCOPED_TRACE(code);
    const SampleDossier dossier(0, {"--trade-dossiers", "2"});
    ByteString tradeDossiers = dossier.Read("C983_DOS.ABC");
    tradeDossiers.replace(542 + 539, 3, code);
    dossier.Write("C983_DOS.ABC", tradeDossiers);
    const auto before = SnapshotTree(dossier.Base());

    const RunResult run = dossier.Update();

    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.errorOutput.find("trade-dossier code"), std::string::npos) << run.errorOutput;
    EXPECT_EQ(SnapshotTree(dossier.Base()), before);
  }
}

#ifdef _WIN32
// On Windows a run holds the header as it holds every file: others may read it, nobody else
// may open it for writing. A second run is stopped there, by the system, before it reaches
// the lock.
TEST(EndToEnd, ASecondRunOnADossierBeingUpdatedEndsAndChangesNothing) {
  const SampleDossier dossier(0);
  const auto before = SnapshotTree(dossier.Base());
  std::unique_ptr<File> header = SystemFileSystem().Open(dossier.File("S-VRN_NM.ABC"), OpenMode::kCreate);
  ASSERT_TRUE(header->TryLockExclusive());

  const RunResult blocked = dossier.Update();

  EXPECT_EQ(blocked.exitStatus, 1);
  EXPECT_NE(blocked.errorOutput.find("S-VRN_NM.ABC"), std::string::npos) << blocked.errorOutput;
  EXPECT_NE(blocked.errorOutput.find("being updated by another run"), std::string::npos) << blocked.errorOutput;
  EXPECT_EQ(SnapshotTree(dossier.Base()), before);

  header.reset();
  EXPECT_EQ(dossier.Update().exitStatus, 0);
}
#else
// The lock held by another update (a process of the update's name) or by a program that is
// none (this test): the run ends at once, changes nothing, and names who holds the lock.
TEST(EndToEnd, ASecondRunOnADossierBeingUpdatedEndsAndChangesNothing) {
  for (const bool byAnUpdate : {false, true}) {
    SCOPED_TRACE(byAnUpdate ? "held by an update" : "held by another program");
    const SampleDossier dossier(0);
    const auto before = SnapshotTree(dossier.Base());
    int header = -1;
    pid_t holder = ::getpid();
    const TempFolder programs;
    if (byAnUpdate) {
      // A process that takes the lock, then goes on holding it under the update's name: a
      // copy of sleep.
      const std::string program = programs.Path() + "dossier-update";
      fs::copy_file("/bin/sleep", program);
      holder = ::fork();
      ASSERT_GE(holder, 0);
      if (holder == 0) {
        const int held = ::open(dossier.File("S-VRN_NM.ABC").c_str(), O_RDWR);
        if (held < 0 || ::flock(held, LOCK_EX | LOCK_NB) != 0) ::_exit(126);
        ::execl(program.c_str(), program.c_str(), "60", static_cast<char*>(nullptr));
        ::_exit(127);
      }
      for (int i = 0; i < 500 && ReadFile("/proc/" + std::to_string(holder) + "/comm") != "dossier-update\n"; ++i) ::usleep(10000);
    } else {
      header = ::open(dossier.File("S-VRN_NM.ABC").c_str(), O_RDWR);
      ASSERT_GE(header, 0);
      ASSERT_EQ(::flock(header, LOCK_EX | LOCK_NB), 0);
    }

    const RunResult blocked = dossier.Update();

    EXPECT_EQ(blocked.exitStatus, 1);
    const std::string process = "(process " + std::to_string(holder) + ")";
    if (byAnUpdate) {
      EXPECT_NE(blocked.errorOutput.find("is being updated by another run, dossier-update " + process), std::string::npos)
          << blocked.errorOutput;
      ::kill(holder, SIGKILL);
      ::waitpid(holder, nullptr, 0);
    } else {
      EXPECT_NE(blocked.errorOutput.find("is locked by dossier_tests " + process + ", which is no update"), std::string::npos)
          << blocked.errorOutput;
      ::close(header);
    }
    EXPECT_EQ(SnapshotTree(dossier.Base()), before);
    EXPECT_EQ(dossier.Update().exitStatus, 0);
  }
}
#endif

TEST(EndToEnd, HelpAndVersionTouchNoFile) {
  struct Case {
    std::string program;
    std::string option;
    std::string shows;
  };
  for (const Case& c : {Case{DU_UPDATE_EXE, "--help", "usage: dossier-update"}, Case{DU_UPDATE_EXE, "--version", "17.1"},
                        Case{DU_SAMPLE_EXE, "--help", "usage: dossier-sample"}, Case{DU_SAMPLE_EXE, "-h", "usage: dossier-sample"},
                        Case{DU_SAMPLE_EXE, "--version", "dossier-sample 17.1"}}) {
    SCOPED_TRACE(c.program + " " + c.option);
    const TempFolder workingFolder;

    const RunResult run = RunProgram(c.program, {c.option}, workingFolder.Path());

    EXPECT_EQ(run.exitStatus, 0) << run.errorOutput;
    EXPECT_NE(run.output.find(c.shows), std::string::npos) << run.output;
    EXPECT_TRUE(SnapshotTree(workingFolder.Path()).empty());
  }
}

TEST(EndToEnd, MemoryStaysFlatWhileAFileOfHundredsOfMebibytesIsWidened) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' own memory hides the update's";
#endif
  constexpr std::size_t kRecords = 360'000;  // 887-byte records: about 305 MiB
  // Version 130 starts at the stage that widens this file, and the empty sample keeps other files
  // from adding to the memory measured.
  const SampleDossier dossier(130, {"--trade-dossiers", "0", "--records", "0"});
  const ByteString first = PatternRecords(887, 1);
  const ByteString last(887, 'Z');
  {
    // Sparse: only the first and the last record are written.
    std::ofstream out(dossier.File("C201_IMM.ABC"), std::ios::binary | std::ios::trunc);
    out << first;
    // Seeking past the end leaves a hole that reads as zeros, so the file gets its full length
    // while taking up little disk space.
    out.seekp(static_cast<std::streamoff>((kRecords - 1) * 887));
    out << last;
    // Stream writes are buffered, so a full disk may show only here. The enclosing block then
    // closes the file before the update opens it.
    ASSERT_TRUE(out.flush());
  }

  const RunResult run = dossier.Update();

  ASSERT_EQ(run.exitStatus, 0) << run.errorOutput;
  // Each record grows from 887 to 895 and then to 930 bytes. The exact size also proves that the
  // records in the hole, which are not read back, were neither dropped nor doubled.
  ASSERT_EQ(fs::file_size(dossier.File("IMMO131.ABC")), kRecords * 930);
  std::ifstream in(dossier.File("IMMO131.ABC"), std::ios::binary);
  // The '?' fill matches no expected record, so a failed first read cannot pass. For the second
  // read the buffer still holds the first record, which differs from the last one as well.
  ByteString record(930, '?');
  in.read(record.data(), 930);
  EXPECT_EQ(record, Widened(first, {R19, R20}));
  in.seekg(static_cast<std::streamoff>((kRecords - 1) * 930));
  in.read(record.data(), 930);
  EXPECT_EQ(record, Widened(last, {R19, R20}));
  // The limit of 64 MiB is about a fifth of the input, so an update that held the whole file in
  // memory would exceed it.
  EXPECT_LT(run.peakMemoryKiB, 64 * 1024) << "peak resident memory of the update, KiB";

}

}  // namespace
}  // namespace du::test

namespace du::test {
namespace {

// An edit in place keeps the bytes after the last whole record as they are: the journals'
// words are cleared record by record, and the three bytes of a partial last record stay.
TEST(EndToEnd, AnEditInPlaceKeepsAPartialLastRecord) {
  const SampleDossier dossier(150);
  const ByteString journals = dossier.Read("JOURN_71.ABC");
  ASSERT_EQ(journals.size() % 35, 0U);
  ASSERT_GT(journals.size(), 0U);
  dossier.Write("JOURN_71.ABC", journals + "xyz");

  const RunResult run = dossier.Update();

  ASSERT_EQ(run.exitStatus, 0) << run.errorOutput;
  const ByteString after = dossier.Read("JOURN_71.ABC");
  ASSERT_EQ(after.size(), journals.size() + 3);
  EXPECT_EQ(after.substr(journals.size()), "xyz");
}

}  // namespace
}  // namespace du::test

namespace du::test {
namespace {

// Every operation goes through, but giving a shadow file of the customers its permissions
// fails, as a failing disk would.
class FailingPermissions final : public ForwardingFileSystem {
 public:
  void CopyPermissions(const std::string& from, const std::string& to) override {
    if (to.ends_with(".dossier-update-new")) throw FileError(op::kSetPermissions, to, "input/output error");
    ForwardingFileSystem::CopyPermissions(from, to);
  }
};

// A run that fails while its stages work, before any commit journal, leaves the folder
// exactly as it found it: none of its own files stays behind.
TEST(EndToEnd, ARunThatFailsInItsStagesLeavesTheFolderAsItFoundIt) {
  const SampleDossier dossier(0, {"--records", "3"});
  const auto before = SnapshotTree(dossier.Base());
  FailingPermissions failing;
  SilentProgress progress;
  DossierRun run;
  EXPECT_THROW(UpdateDossier(failing, progress, LocateDossier("ABC", dossier.Base()), DossierRunOptions{}, run), DossierError);
  EXPECT_EQ(SnapshotTree(dossier.Base()), before);
}

}  // namespace
}  // namespace du::test

#ifndef _WIN32
namespace du::test {
namespace {

// A lock whose holder the run cannot see (the run in a namespace of processes of its own, as
// in a container): it never claims an update holds it.
TEST(EndToEnd, ALockWhoseHolderTheRunCannotSeeIsNotCalledAnUpdate) {
  if (!RunningAsRoot() || RunProgram("/usr/bin/unshare", {"--pid", "--fork", "--mount-proc", "true"}).exitStatus != 0) {
    GTEST_SKIP() << "needs root and namespaces of processes";
  }
  const SampleDossier dossier(0);
  const int header = ::open(dossier.File("S-VRN_NM.ABC").c_str(), O_RDWR);
  ASSERT_GE(header, 0);
  ASSERT_EQ(::flock(header, LOCK_EX | LOCK_NB), 0);

  const RunResult blocked =
      RunProgram("/usr/bin/unshare", {"--pid", "--fork", "--mount-proc", DU_UPDATE_EXE, "--no-window", "ABC", dossier.Base()});

  ::close(header);
  EXPECT_EQ(blocked.exitStatus, 1);
  EXPECT_NE(blocked.errorOutput.find("is locked by another run or another program, which the system does not name"), std::string::npos)
      << blocked.errorOutput;
}

}  // namespace
}  // namespace du::test
#endif
