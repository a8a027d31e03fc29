// Every dossier of a base folder at once: which folders are dossiers, a batch in which one
// dossier fails, a batch interrupted anywhere and run again, and what it shows and reports.
#include <gtest/gtest.h>

#include <sstream>
#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "run/batch.h"
#include "app/batch_output.h"
#include "app/log_block.h"
#include "app/time_left.h"
#include "base/errors.h"
#include "base/json_text.h"
#include "tests/crash_scenarios.h"
#include "tests/fault_injection.h"
#include "tests/test_support.h"
#include "tools/sample_writer.h"

namespace du::test {
namespace {

namespace fs = std::filesystem;

// The dossier lands in the folder "S-VRN." plus the code under `base`, where Header() and
// FindDossiers() look for it. Each call in this file passes its own seed, so that no two sample
// dossiers are asked for with the same options.
void WriteSample(const std::string& base, const std::string& code, int version, std::uint32_t seed) {
  sample::SampleOptions options;
  options.out = base;
  options.code = code;
  options.version = version;
  options.records = 3;
  options.seed = seed;
  sample::WriteSampleDossier(options);
}

// The parts are joined as they stand, so `base` must end with its separator, as TempFolder's
// Path() does.
std::string Header(const std::string& base, const std::string& code) {
  return base + "S-VRN." + code + "/S-VRN_NM." + code;
}

// The version is a 16-bit number at offsets 139 and 140, low byte first: 171 is stored as AB 00.
// Without the casts to unsigned char, a signed char would turn AB into -85 and spoil the result. A
// header shorter than 141 bytes makes at() throw, which fails the test instead of giving a wrong
// version.
std::int16_t VersionIn(const std::string& header) {
  const ByteString bytes = ReadFile(header);
  return static_cast<std::int16_t>(static_cast<unsigned char>(bytes.at(139)) | static_cast<unsigned char>(bytes.at(140)) << 8);
}

// Every entry named like a dossier folder is listed: a folder of a three-character code (a
// byte that is no UTF-8 counting as one character, as on the command line) is a dossier; a
// link, a file or a code of another length is refused with its reason; the folders a restore
// leaves beside a dossier folder are none.
TEST(Batch, FindsTheFoldersOfThreeCharacterCodesInNameOrder) {
  const TempFolder base;
  for (const std::string name : {"S-VRN.XYZ", "S-VRN.ABC", "S-VRN.AB", "S-VRN.ABCD", "S-VRN.\xC3\x89T\xC3\x89", "Archives",
                                 "S-VRN.\x80" "AB", "S-VRN.ABC.replaced-20260101-120000",
                                 "S-VRN.ABC.0123456789abcdef.dossier-update-partial", "S-VRN.ABC-62-20261216-190312",
                                 "S-VRN.ABC-0-20261216-190312-2"}) {
    fs::create_directory(base.Path() + name);
  }
  WriteFile(base.Path() + "S-VRN.FIL", "a file, not a dossier");
  fs::create_directory_symlink(base.Path() + "Archives", base.Path() + "S-VRN.LNK");
  fs::create_directory_symlink(base.Path() + "nowhere", base.Path() + "S-VRN.DNG");
  WriteFile(base.Path() + "S-VRN.ABC/S-VRN_NM.ABC", ByteString(141, 'h'));

  const std::vector<BatchDossier> dossiers = FindDossiers(SystemFileSystem(), base.Path());

  std::vector<std::string> codes;
  std::vector<std::string> refused;
  for (const BatchDossier& d : dossiers) {
    codes.push_back(d.location.code);
    if (d.refused) refused.push_back(*d.refused);
  }
  EXPECT_EQ(codes, (std::vector<std::string>{"AB", "ABC", "ABCD", "DNG", "FIL", "LNK", "XYZ", "\x80" "AB", "\xC3\x89T\xC3\x89"}));
  const std::string never = "' is a symbolic link, which an update of every dossier never follows: update that dossier by its own path";
  const auto noCode = [&](const std::string& code) {
    return "'" + base.Path() + "S-VRN." + code + "' is named like a dossier folder, but '" + code +
           "' is no dossier code of three characters: rename it, or move it out of the base folder";
  };
  EXPECT_EQ(refused, (std::vector<std::string>{noCode("AB"), noCode("ABCD"), "'" + base.Path() + "S-VRN.DNG" + never,
                                               "'" + base.Path() + "S-VRN.FIL' is named like a dossier folder, but it is not a folder",
                                               "'" + base.Path() + "S-VRN.LNK" + never}));
  EXPECT_EQ(dossiers.at(1).location.folder, base.Path() + "S-VRN.ABC/");
  EXPECT_EQ(dossiers.at(1).bytes, 141u);

  std::string noSeparator = base.Path();
  noSeparator.pop_back();
  EXPECT_EQ(FindDossiers(SystemFileSystem(), noSeparator).at(1).location.folder, base.Path() + "S-VRN.ABC/");
  EXPECT_THROW(FindDossiers(SystemFileSystem(), base.Path() + "missing/"), FileError);
}

// A base folder that holds no dossier folder is a mistake (a typo, or a dossier folder given
// in its place), not an empty batch.
TEST(Batch, ABaseFolderWithoutDossierFoldersIsAnError) {
  const TempFolder base;
  fs::create_directories(base.Path() + "S-VRN.ABC/inner");
  const struct {
    std::string base;
    std::string message;
  } cases[] = {
      {base.Path() + "S-VRN.ABC/inner", "no dossier folder S-VRN.XXX in '" + base.Path() + "S-VRN.ABC/inner/'"},
      {base.Path() + "S-VRN.ABC/",
       "no dossier folder S-VRN.XXX in '" + base.Path() + "S-VRN.ABC/', which is itself a dossier folder: give the folder that holds it"},
  };
  for (const auto& c : cases) {
    try {
      FindDossiers(SystemFileSystem(), c.base);
      ADD_FAILURE() << c.base;
    } catch (const DossierError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

// Another user who may create folders in the base folder (the desktop application's users
// must) plants a link named as a dossier folder, to a folder of root's: the administrator's
// batch refuses it, changes nothing there, updates the other dossiers and ends with status 1.
TEST(Batch, ALinkPlantedAmongTheDossierFoldersIsRefusedAndNothingChangesWhereItLeads) {
  if (!RunningAsRoot()) GTEST_SKIP() << "needs root, to play another user";
  const TempFolder base;
  WriteSample(base.Path(), "ABC", 62, 1);
  ::chmod(base.Path().c_str(), 0777);
  const TempFolder rootOnly;
  WriteFile(rootOnly.Path() + "notes", "root's");
  const auto before = SnapshotTree(rootOnly.Path());
  ASSERT_TRUE(AsOtherUser([&] { fs::create_directory_symlink(rootOnly.Path(), base.Path() + "S-VRN.SH_"); }));

  const RunResult run = RunProgram(DU_UPDATE_EXE, {"--all", base.Path()});

  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE((run.output + run.errorOutput).find("S-VRN.SH_' is a symbolic link"), std::string::npos) << run.output << run.errorOutput;
  EXPECT_EQ(SnapshotTree(rootOnly.Path()), before);
  EXPECT_EQ(VersionIn(Header(base.Path(), "ABC")), 171);
}

// One dossier whose update fails (a trade-dossier code that would leave its folder) among
// dossiers that are updated, current and new: the others are done, the report says what
// happened to each, and the batch exits 1.
TEST(Batch, OneFailingDossierStopsNoOtherAndTheReportSaysWhatHappened) {
  const EnvironmentVariable language("LANGUAGE", std::nullopt);
  const TempFolder base;
  WriteSample(base.Path(), "ABC", 0, 1);
  WriteSample(base.Path(), "DEF", 150, 2);
  WriteSample(base.Path(), "XYZ", 0, 3);
  const std::string tradeDossiers = base.Path() + "S-VRN.XYZ/C983_DOS.XYZ";
  WriteFile(tradeDossiers, ReadFile(tradeDossiers).replace(539, 3, "0/1"));
  fs::create_directory(base.Path() + "S-VRN.NEW");
  fs::create_directory(base.Path() + "S-VRN.CUR");
  WriteFile(Header(base.Path(), "CUR"), HeaderBytesWithVersion(171));
  const ByteString failingHeader = ReadFile(Header(base.Path(), "XYZ"));
  const std::string report = base.Path() + "report.json";
  const TempFolder backups;

  const RunResult run =
      RunProgram(DU_UPDATE_EXE, {"--all", base.Path(), "--jobs", "2", "--report", report, "--backup", backups.Path()});

  EXPECT_EQ(run.exitStatus, 1) << run.output << run.errorOutput;
  for (const std::string code : {"ABC", "DEF", "NEW", "CUR"}) EXPECT_EQ(VersionIn(Header(base.Path(), code)), 171) << code;
  EXPECT_EQ(ReadFile(Header(base.Path(), "XYZ")), failingHeader);
  // Every dossier that changed was backed up first; the current one not, nor the failing one,
  // which failed before its commit and so was not changed.
  std::vector<std::string> copies;
  for (const auto& entry : fs::directory_iterator(backups.Path())) copies.push_back(entry.path().filename().string().substr(0, 14));
  std::sort(copies.begin(), copies.end());
  EXPECT_EQ(copies, (std::vector<std::string>{"S-VRN.ABC-0-20", "S-VRN.DEF-150-", "S-VRN.NEW-0-20"}));

  // One line per dossier as it ends (in any order), then the summary with the failure.
  for (const std::string line : {"ABC: updated from version 0 to 171, ", "DEF: updated from version 150 to 171, ",
                                 "CUR: already at version 171, nothing to do\n",
                                 "NEW: no header found, created a new dossier at version 171\n", "XYZ: failed\n"}) {
    EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
  }
  // Its message on the error stream, for whoever keeps only that.
  EXPECT_NE(run.errorOutput.find("dossier-update: XYZ: "), std::string::npos) << run.errorOutput;
  EXPECT_NE(run.output.find("5 dossiers: 2 updated, 1 already current, 1 created, 0 finished, 1 failed\n  XYZ: failed: "),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("trade-dossier code"), std::string::npos) << run.output;

  const std::string json = ReadFile(report);
  const std::string folder = base.Path();
  const std::vector<std::string> entries = {
      "\\{\"code\": \"ABC\", \"folder\": \"" + folder + "S-VRN.ABC/\", \"outcome\": \"updated\", \"version_before\": 0, "
      "\"version_after\": 171, \"files_converted\": [1-9][0-9]*, \"bytes_written\": [1-9][0-9]*, \"seconds\": [0-9]+\\.[0-9]{3}, "
      "\"backup\": \"" + backups.Path() + "S-VRN\\.ABC-0-[0-9-]+/\", \"error\": null, \"warnings\": \\[\\]\\}",
      "\\{\"code\": \"CUR\", .*\"outcome\": \"current\", \"version_before\": 171, \"version_after\": 171, "
      "\"files_converted\": 0, \"bytes_written\": 0, .*\"backup\": null, \"error\": null, \"warnings\": \\[\\]\\}",
      "\\{\"code\": \"DEF\", .*\"outcome\": \"updated\", \"version_before\": 150, .*",
      "\\{\"code\": \"NEW\", .*\"outcome\": \"created\", \"version_before\": 0, \"version_after\": 171, .*",
      "\\{\"code\": \"XYZ\", .*\"outcome\": \"failed\", \"version_before\": 0, \"version_after\": null, "
      "\"files_converted\": null, \"bytes_written\": null, \"seconds\": [0-9]+\\.[0-9]{3}, "
      "\"backup\": null, \"error\": \"[^\"]*trade-dossier code[^\"]*\", \"warnings\": \\[\\]\\}",
  };
  // The run's start in local time with its offset, and the program's release, above the dossiers.
  std::string pattern = "\\{\"started\": \"20[0-9]{2}-[01][0-9]-[0-3][0-9]T[0-2][0-9]:[0-5][0-9]:[0-6][0-9][+-][0-9]{2}:[0-9]{2}\", "
                        "\"program_version\": \"17\\.1\", \"dossiers\": \\[\n";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    pattern += "  " + entries[i] + (i + 1 < entries.size() ? ",\n" : "\n");
  }
  pattern += "\\]\\}\n";
  EXPECT_TRUE(std::regex_match(json, std::regex(pattern))) << json;
}

// A practice in part: --only names the dossiers to update, --except those to leave; a code
// that names no dossier is refused before anything changes.
TEST(Batch, OnlyAndExceptChooseTheDossiersByTheirCodes) {
  struct Case {
    std::vector<std::string> options;
    std::set<std::string> updated;  // the others keep version 0
    int exitStatus;
  };
  const std::vector<Case> cases{
      {{"--only", "ABC,GHI"}, {"ABC", "GHI"}, 0},
      {{"--except", "ABC"}, {"DEF", "GHI"}, 0},
      {{"--only", "ABC,XYZ"}, {}, 1},
      {{"--except", "XYZ"}, {}, 1},
  };
  for (const Case& c : cases) {
    const TempFolder base;
    for (const std::string code : {"ABC", "DEF", "GHI"}) WriteSample(base.Path(), code, 0, 1);
    std::vector<std::string> arguments{"--no-window", "--all", base.Path()};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const RunResult check = RunProgram(DU_UPDATE_EXE, {"--check", "--all", base.Path(), c.options[0], c.options[1]});
    const RunResult run = RunProgram(DU_UPDATE_EXE, arguments);
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.output << run.errorOutput;
    for (const std::string code : {"ABC", "DEF", "GHI"}) {
      const bool updated = c.updated.contains(code);
      EXPECT_EQ(VersionIn(Header(base.Path(), code)), updated ? 171 : 0) << code << " " << c.options[1];
      EXPECT_EQ(check.output.find(code + ": data version 0") != std::string::npos, updated) << check.output;
    }
    if (c.exitStatus != 0) {
      EXPECT_EQ(run.errorOutput, "dossier-update: 'XYZ' names no dossier of '" + base.Path() +
                                     "' (a folder S-VRN.XYZ): nothing was changed\n");
      EXPECT_EQ(check.exitStatus, 1);
    }
  }
  const RunResult both = RunProgram(DU_UPDATE_EXE, {"--all", "/b/", "--only", "ABC", "--except", "DEF"});
  EXPECT_NE(both.errorOutput.find("--only and --except go with --all, and not together"), std::string::npos);
}

TEST(Batch, TheReportStaysValidJsonWhateverAMessageHolds) {
  std::vector<BatchDossier> dossiers(1);
  dossiers[0].location = LocateDossier("A\"C", "/d\\x/");
  std::vector<BatchResult> results(1);
  results[0].error = std::string("bad \"name\"\n\x01 \xC3\xA9 \xFF end");
  const ReportHeading heading{"2026-12-18T09:30:05+01:00", "17.1"};
  EXPECT_EQ(BatchReportJson(heading, dossiers, results),
            "{\"started\": \"2026-12-18T09:30:05+01:00\", \"program_version\": \"17.1\", \"dossiers\": [\n  {\"code\": \"A\\\"C\", \"folder\": \"/d\\\\x/S-VRN.A\\\"C/\", \"outcome\": \"failed\", "
            "\"version_before\": null, \"version_after\": null, \"files_converted\": null, \"bytes_written\": null, "
            "\"seconds\": 0.000, \"backup\": null, \"error\": \"bad \\\"name\\\"\\u000a\\u0001 \xC3\xA9 \\udcff end\", \"warnings\": []}\n]}\n");
  EXPECT_EQ(BatchReportJson(heading, {}, {}),
            "{\"started\": \"2026-12-18T09:30:05+01:00\", \"program_version\": \"17.1\", \"dossiers\": []}\n");
}

// Reads back a JSON string as a reader that decodes lone surrogates U+DC80..U+DCFF into the
// bytes 0x80..0xFF would: the escapes JsonString writes, and UTF-8 as it is.
std::string JsonNameBack(const std::string& json) {
  EXPECT_TRUE(json.size() >= 2 && json.front() == '"' && json.back() == '"') << json;
  std::string name;
  for (std::size_t i = 1; i + 1 < json.size(); ++i) {
    if (json[i] != '\\') {
      name += json[i];
      continue;
    }
    const char kind = json[++i];
    if (kind != 'u') {
      name += kind;
      continue;
    }
    const unsigned long unit = std::stoul(json.substr(i + 1, 4), nullptr, 16);
    i += 4;
    EXPECT_TRUE(unit < 0x20 || (unit >= 0xDC80 && unit <= 0xDCFF)) << json;
    name += static_cast<char>(unit & 0xFF);
  }
  return name;
}

TEST(Batch, EveryNameKeepsItsBytesInJson) {
  std::string everyByte;
  for (int c = 1; c < 256; ++c) everyByte += static_cast<char>(c);
  const std::vector<std::string> names = {"notes\xff",        "notes\xfe",       "A\nB\x1B]0;x\x07", "\xC3\xA9t\xC3\xA9",
                                          "\xED\xA0\x80",     "cut \xC3",        "\xF0\x9F\x98\x80 ok", "\xC0\xAF overlong",
                                          "\xF4\x90\x80\x80", "\\\"quoted\\\"", everyByte};
  std::set<std::string> strings;
  for (const std::string& name : names) {
    const std::string json = JsonString(name);
    EXPECT_EQ(JsonNameBack(json), name) << json;
    strings.insert(json);
  }
  EXPECT_EQ(strings.size(), names.size()) << "two names gave one JSON string";
}

// Whatever the display, each failure's message and each warning go to the error stream, and
// the outcome lines, when there are any, to standard output.
TEST(Batch, FailuresAndWarningsGoToTheErrorStreamInEveryDisplay) {
  std::vector<BatchDossier> dossiers(2);
  dossiers[0].location.code = "XYZ";
  dossiers[1].location.code = "ABC";
  BatchResult failed;
  failed.error = "the header is damaged";
  BatchResult warned;
  warned.run.report.outcome = RunOutcome::kUpdated;
  warned.run.report.warnings.push_back({"C995_CLI.001", "it ends with 3 bytes that are no whole record"});
  for (const auto mode : {BatchDisplay::Mode::kLines, BatchDisplay::Mode::kQuiet, BatchDisplay::Mode::kBar}) {
    std::ostringstream out;
    std::ostringstream error;
    BatchDisplay display(dossiers, mode, out, error);
    display.Finished(0, failed);
    display.Finished(1, warned);
    display.End();
    const bool lines = mode != BatchDisplay::Mode::kQuiet;
    EXPECT_NE(error.str().find("dossier-update: XYZ: the header is damaged\n"), std::string::npos) << error.str();
    EXPECT_NE(error.str().find("it ends with 3 bytes that are no whole record"), std::string::npos) << error.str();
    EXPECT_EQ(out.str().find("the header is damaged"), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("XYZ: failed") != std::string::npos, lines) << out.str();
  }
}

TEST(Batch, TheProgressBarShowsCountsBytesTimesAndTheDossiersInProgress) {
  BatchProgress progress;
  progress.done = 3;
  progress.total = 12;
  progress.bytesDone = 3 << 20;
  progress.bytesTotal = 12 << 20;
  progress.elapsedSeconds = 20;
  progress.secondsLeft = 60;
  progress.inProgress = {"ABC", "DEF"};
  EXPECT_EQ(ProgressBarLine(progress, 200), "[#####...............] 3/12  3.0/12.0 MiB  0:20 elapsed, 1:00 left  ABC DEF");
  EXPECT_EQ(ProgressBarLine(progress, 31), "[#####...............] 3/12  3.");
  progress.secondsLeft.reset();
  EXPECT_NE(ProgressBarLine(progress, 200).find("0:20 elapsed, ? left"), std::string::npos);
}

// The time left is an estimate from the share of the work done; it is shown once the batch has
// run a few seconds and done some of its work, and not while it jumps up.
TEST(Batch, TheTimeLeftIsShownOnlyOnceItsEstimateIsSteady) {
  EXPECT_FALSE(SecondsLeft(3, 0));
  EXPECT_DOUBLE_EQ(*SecondsLeft(20, 0.25), 60);
  EXPECT_DOUBLE_EQ(*SecondsLeft(20, 1), 0);
  struct Case {
    double elapsed, fraction, estimate;
    std::optional<double> previous;
    bool steady;
  };
  const std::vector<Case> cases = {
      {20, 0.25, 60, std::nullopt, true},  // the first estimate, late enough
      {4, 0.5, 4, std::nullopt, false},    // a run of a few seconds: too early
      {4, 0.5, 4, 5, false},
      {30, 0.01, 2970, std::nullopt, false},  // a small share done: too little to go by
      {30, 0.05, 570, std::nullopt, true},
      {20, 0.25, 60, 50, true},   // a little up from the last estimate
      {20, 0.25, 60, 40, true},   // half as large again
      {20, 0.25, 60, 30, false},  // twice the last: a jump
      {20, 0.25, 60, 90, true},   // going down
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SteadyEstimate(c.elapsed, c.fraction, c.estimate, c.previous), c.steady)
        << c.elapsed << " s, " << c.fraction << " done, " << c.estimate << " s left, before " << c.previous.value_or(-1);
  }
}

// The interrupted batches are judged by what RunBatch returns and by the folders it leaves, so
// nothing needs to be shown.
class NoDisplay final : public BatchObserver {
 public:
  void Started(std::size_t) override {}
  void Finished(std::size_t, const BatchResult&) override {}
};

// Four dossiers that take different paths, written once.
class BatchOfDossiers {
 public:
  // Three versions and an empty folder. The samples are written once and then copied, so each run
  // starts from the same bytes and a mutation number means the same point in each.
  BatchOfDossiers() : source_(ScratchParent()) {
    WriteSample(source_.Path(), "AAA", 0, 11);
    WriteSample(source_.Path(), "BBB", 150, 12);
    WriteSample(source_.Path(), "CCC", 62, 13);
    fs::create_directory(source_.Path() + "S-VRN.DDD");
  }
  // `base` exists already, so the copy puts the dossier folders directly inside it.
  void CopyTo(const std::string& base) const { fs::copy(source_.Path(), base, fs::copy_options::recursive); }

 private:
  TempFolder source_;
};

// Keyed by code and not by path, so that states taken under different base folders can be
// compared.
std::map<std::string, FolderState> StatesOf(const std::string& base) {
  std::map<std::string, FolderState> states;
  for (const std::string code : {"AAA", "BBB", "CCC", "DDD"}) states[code] = StateOf(base + "S-VRN." + code + "/");
  return states;
}

// The batch stopped by a crash or a power cut at points spread over all its dossiers, then
// run again: every dossier ends as one uninterrupted batch leaves it, and the second batch
// reports no failure.
TEST(Batch, ABatchInterruptedAnywhereAndRunAgainEndsAsAnUninterruptedOne) {
  const BatchOfDossiers prepared;
  NoDisplay display;
  DossierRunOptions options;

  const TempFolder referenceBase(ScratchParent());
  prepared.CopyTo(referenceBase.Path());
  FaultInjectingFileSystem counting;
  const std::vector<BatchResult> uninterrupted = RunBatch(counting, FindDossiers(SystemFileSystem(), referenceBase.Path()), 1, options, display);
  for (const BatchResult& result : uninterrupted) ASSERT_FALSE(result.error) << *result.error;
  const auto reference = StatesOf(referenceBase.Path());
  const std::int64_t mutations = counting.MutationCount();
  ASSERT_GT(mutations, 40);

  for (int i = 1; i <= 8; ++i) {
    const std::int64_t at = mutations * i / 9;
    const Fault fault = i % 2 == 0 ? Fault::kPowerCut : Fault::kCrash;
    SCOPED_TRACE(std::string(FaultName(fault)) + " at mutation " + std::to_string(at) + " of " + std::to_string(mutations));
    const TempFolder base(ScratchParent());
    prepared.CopyTo(base.Path());
    FaultInjectingFileSystem faulty;
    faulty.InjectAt(at, fault);
    EXPECT_THROW(RunBatch(faulty, FindDossiers(SystemFileSystem(), base.Path()), 1, options, display), SimulatedCrash);

    const std::vector<BatchResult> again = RunBatch(SystemFileSystem(), FindDossiers(SystemFileSystem(), base.Path()), 2, options, display);

    for (const BatchResult& result : again) EXPECT_FALSE(result.error) << *result.error;
    const auto states = StatesOf(base.Path());
    for (const auto& [code, state] : reference) EXPECT_EQ(Differences(state, states.at(code)), "") << code;
  }
}

}  // namespace
}  // namespace du::test

namespace du::test {
namespace {

// Everything goes through, but the third rename of a new file over its dossier file fails:
// a failure once the commit journal is written, with files already replaced.
class FailingThirdReplacement final : public ForwardingFileSystem {
 public:
  void Rename(const std::string& from, const std::string& to) override {
    if (from.ends_with(".dossier-update-new") && !to.ends_with(".dossier-update-new") && ++replaced_ == 3) {
      throw FileError(op::kRenameTo.On(from), to, "input/output error");
    }
    ForwardingFileSystem::Rename(from, to);
  }

 private:
  int replaced_ = 0;
};

// Interrupted while its new files were put in place: the outcome line, the report and the log
// say so, with the operation that failed and every figure they have, and the next run
// finishes the update.
TEST(Batch, AFailureAfterTheCommitJournalIsToldAsAnInterruptedUpdate) {
  const TempFolder base;
  WriteSample(base.Path(), "ABC", 0, 1);
  const std::vector<BatchDossier> dossiers = FindDossiers(SystemFileSystem(), base.Path());
  FailingThirdReplacement failing;
  NoDisplay display;
  const std::vector<BatchResult> results = RunBatch(failing, dossiers, 1, DossierRunOptions{}, display);

  ASSERT_TRUE(results[0].error);
  EXPECT_TRUE(results[0].run.interrupted);
  EXPECT_EQ(DossierLine(dossiers[0], results[0]), "ABC: interrupted");
  const std::string line = FailureLine(dossiers[0], results[0]);
  EXPECT_NE(line.find("dossier-update: ABC: the update of '"), std::string::npos) << line;
  EXPECT_NE(line.find("was interrupted while its new files were being put in place"), std::string::npos) << line;
  EXPECT_NE(line.find("input/output error"), std::string::npos) << line;
  EXPECT_NE(line.find("the next run of the update finishes it"), std::string::npos) << line;
  const std::string json = BatchReportJson(ReportHeading{"2027-01-03T10:00:00+00:00", "17.1"}, dossiers, results);
  EXPECT_TRUE(std::regex_search(json, std::regex("\"outcome\": \"interrupted\", \"version_before\": 0, .*\"seconds\": [0-9]+\\.[0-9]{3}, ")))
      << json;
  const std::string block = LogBlock("2027-01-03 10:00:00", dossiers[0], results[0]);
  EXPECT_NE(block.find("outcome: interrupted\n"), std::string::npos) << block;
  EXPECT_NE(block.find("version_before: 0\n"), std::string::npos) << block;

  const RunResult next = RunUpdate("ABC", base.Path());
  EXPECT_EQ(next.exitStatus, 0) << next.errorOutput;
  EXPECT_NE(next.output.find("finished an interrupted update"), std::string::npos) << next.output;
}

}  // namespace
}  // namespace du::test

namespace du::test {
namespace {

// The folder's flush that follows the commit journal's removal fails: every new file is in
// place and the journal gone.
class FailingFlushAfterTheJournal final : public ForwardingFileSystem {
 public:
  void Remove(const std::string& path) override {
    ForwardingFileSystem::Remove(path);
    if (path.ends_with(".dossier-update-commit")) journalGone_ = true;
  }
  void SyncFolder(const std::string& folder) override {
    if (journalGone_) throw FileError(op::kFlushFolder, folder, "input/output error");
    ForwardingFileSystem::SyncFolder(folder);
  }

 private:
  bool journalGone_ = false;
};

// A failure once the commit is complete is no interrupted update: the dossier is updated, and
// the message says so with what failed.
TEST(Batch, AFailureOnceTheCommitIsCompleteSaysTheUpdateIsComplete) {
  const TempFolder base;
  WriteSample(base.Path(), "ABC", 0, 1);
  const std::vector<BatchDossier> dossiers = FindDossiers(SystemFileSystem(), base.Path());
  FailingFlushAfterTheJournal failing;
  NoDisplay display;
  const std::vector<BatchResult> results = RunBatch(failing, dossiers, 1, DossierRunOptions{}, display);
  ASSERT_TRUE(results[0].error);
  EXPECT_FALSE(results[0].run.interrupted);
  EXPECT_NE(results[0].error->find("is complete, but cannot flush the folder"), std::string::npos) << *results[0].error;
  EXPECT_NE(RunUpdate("ABC", base.Path()).output.find("ABC: already at version 171"), std::string::npos);
}

}  // namespace
}  // namespace du::test
