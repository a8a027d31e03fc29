// The stage plan as data: which rows a dossier of each version takes, and that every row
// names files the layout catalogue knows.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "layouts/catalogue.h"
#include "plan/stage_plan.h"

namespace du {
namespace {

// The names are copied in the order StepsFor returns the rows, so tests can ask about a row
// without knowing its position.
std::vector<std::string> NamesFor(std::int16_t version) {
  std::vector<std::string> names;
  for (const PlanStep* step : StepsFor(version)) names.emplace_back(step->name);
  return names;
}

// A misspelt row name also gives false here, so a case that expects false needs a partner that
// expects true for the same name.
bool Takes(std::int16_t version, std::string_view name) {
  const std::vector<std::string> names = NamesFor(version);
  return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(StagePlan, ADossierTakesTheRowsOfTheStagesAndInnerThresholdsItIsBelow) {
  struct Case {
    std::int16_t version;
    std::string_view row;
    bool taken;
  };
  // A row is taken while the version is below its threshold: 79 still takes "entries to release 6"
  // and 80 does not. Rows have their own thresholds: at 63 the customers row is already off while
  // the settings row still applies, and that one stops at 64.
  const Case cases[] = {
      {0, "entries to release 6", true},          {79, "entries to release 6", true},
      {80, "entries to release 6", false},        {64, "lines to release 7", true},
      {65, "lines to release 7", false},          {62, "customers C995 to C202", true},
      {63, "customers C995 to C202", false},      {63, "settings texts cleared", true},
      {64, "settings texts cleared", false},      {74, "general-account words cleared", true},
      {75, "general-account words cleared", false}, {119, "voucher renumbering", true},
      {120, "voucher renumbering", false},        {120, "R15", true},
      {121, "R15", false},                        {129, "R18", true},
      {130, "R18", false},                        {130, "entries to release 13", true},
      {131, "entries to release 13", false},      {170, "entries to release 17.1", true},
      {170, "R24", true},                         {171, "R24", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Takes(c.version, c.row), c.taken) << c.row << " at version " << c.version;
  }
  // From 171 on nothing is left to do, up to the largest 16-bit version.
  EXPECT_TRUE(StepsFor(171).empty());
  EXPECT_TRUE(StepsFor(32767).empty());
  // A negative version lies below the thresholds too and takes the whole plan.
  EXPECT_EQ(StepsFor(-5).size(), StagePlan().size());
}

// dossier-inspect shows every file the update works on with its layout.
TEST(StagePlan, EveryFileOfARowHasALayout) {
  for (const PlanStep& step : StagePlan()) {
    for (const FileStem& file : {step.source, step.target, step.reads}) {
      // An empty stem means the row has no file in that role, so there is no layout to look up.
      if (!file.stem.empty()) {
        EXPECT_NE(FindLayout(file.stem), nullptr) << step.name << ": " << file.stem;
      }
    }
  }
}

}  // namespace
}  // namespace du
