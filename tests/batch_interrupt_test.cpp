// A batch stopped by SIGINT or SIGTERM: the dossiers under way end, no other starts, and the
// summary, the report and the log still tell what was done and what was not started.
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/test_support.h"
#include "tools/sample_writer.h"

namespace du::test {
namespace {

std::int16_t HeaderVersionOf(const std::string& folder, const std::string& code) {
  const ByteString bytes = ReadFile(folder + "S-VRN_NM." + code);
  return static_cast<std::int16_t>(static_cast<unsigned char>(bytes.at(139)) | static_cast<unsigned char>(bytes.at(140)) << 8);
}

// Each dossier's outcome as a text names it: "code": "AAA", ... "outcome": "updated".
std::map<std::string, std::string> OutcomesIn(const std::string& text, const std::string& pattern) {
  std::map<std::string, std::string> outcomes;
  const std::regex entry(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), entry); it != std::sregex_iterator(); ++it) {
    outcomes[(*it)[1]] = (*it)[2];
  }
  return outcomes;
}

TEST(BatchInterrupted, ASignalStartsNoFurtherDossierAndTheRunTellsWhatItDid) {
  const EnvironmentVariable language("LANGUAGE", std::nullopt);
  const std::vector<std::string> codes = {"AAA", "BBB", "CCC", "DDD", "EEE", "FFF"};
  for (const auto& [signal, status] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
    SCOPED_TRACE(signal);
    const TempFolder base;
    std::map<std::string, std::map<std::string, ByteString>> before;
    for (const std::string& code : codes) {
      sample::SampleOptions options;
      options.out = base.Path();
      options.code = code;
      options.records = 3;
      sample::WriteSampleDossier(options);
      before[code] = SnapshotTree(base.Path() + "S-VRN." + code + "/");
    }
    const TempFolder records;
    const std::string report = records.Path() + "report.json";
    const std::string log = records.Path() + "update.log";

    // One dossier at a time; the signal comes as soon as the first one's outcome line shows.
    const RunResult run = RunProgramAndSignal(
        DU_UPDATE_EXE, {"--all", base.Path(), "--jobs", "1", "--report", report, "--log", log}, signal, "\n");

    EXPECT_EQ(run.exitStatus, status) << run.output << run.errorOutput;
    EXPECT_NE(run.errorOutput.find("stopped by a signal"), std::string::npos) << run.errorOutput;
    const std::map<std::string, std::string> reported =
        OutcomesIn(ReadFile(report), "\\{\"code\": \"([A-Z]{3})\", [^\\n]*?\"outcome\": \"([a-z ]+)\"");
    const std::map<std::string, std::string> logged =
        OutcomesIn(ReadFile(log), "folder: [^\\n]*S-VRN\\.([A-Z]{3})/\\n[^\\n]*\\n[^\\n]*\\noutcome: ([a-z ]+)\\n");
    EXPECT_EQ(logged, reported);
    ASSERT_EQ(reported.size(), codes.size()) << ReadFile(report);

    // Every dossier was updated whole or left as it was; the first at least was updated, the
    // last at least never started, and the summary counts and names those not started.
    std::size_t updated = 0;
    std::string notStarted;
    for (const std::string& code : codes) {
      const std::string folder = base.Path() + "S-VRN." + code + "/";
      const std::string& outcome = reported.at(code);
      if (outcome == "updated") {
        ++updated;
        EXPECT_EQ(HeaderVersionOf(folder, code), 171) << code;
        EXPECT_NE(run.output.find(code + ": updated from version 0 to 171"), std::string::npos) << run.output;
      } else {
        EXPECT_EQ(outcome, "not started") << code;
        EXPECT_EQ(SnapshotTree(folder), before[code]) << code;
        notStarted += (notStarted.empty() ? "" : ", ") + code;
      }
    }
    EXPECT_EQ(reported.at("AAA"), "updated");
    EXPECT_EQ(reported.at("FFF"), "not started");
    EXPECT_NE(run.output.find("6 dossiers: " + std::to_string(updated) + " updated, 0 already current, 0 created, 0 finished, 0 failed, " +
                              std::to_string(codes.size() - updated) + " not started\n  not started: " + notStarted + "\n"),
              std::string::npos)
        << run.output;
  }
}

}  // namespace
}  // namespace du::test
