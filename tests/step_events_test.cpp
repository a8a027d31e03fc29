// What the steps' operations tell a listener: each file event once, where it happens, with
// the records and files it concerns; and the check's steps built from those events.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/check_text.h"
#include "conversions/edit_records.h"
#include "conversions/guarded_copy.h"
#include "conversions/resize_records.h"
#include "run/command_line.h"
#include "run/dossier_check.h"
#include "tests/crash_scenarios.h"
#include "tests/test_support.h"

namespace du {
namespace {

using test::ByteString;
using test::ReadFile;
using test::WriteFile;

// Keeps a copy of each event in the order told, so a test can compare the whole sequence once the
// operation has returned. The context holds a pointer to it, which must be set before the
// operation runs.
class Recorder final : public StepListener {
 public:
  void FileChanged(const FileEvent& event) override { events.push_back(event); }
  std::vector<FileEvent> events;
};

// Compares field by field, so a failure shows the event's index and the field that differs. Fields
// left out of an expected event hold their defaults and are compared too. The size check comes
// first because ASSERT_EQ leaves this helper on a mismatch, before the loop could index past the
// shorter list; the calling test goes on.
void ExpectEvents(const std::vector<FileEvent>& events, const std::vector<FileEvent>& expected) {
  ASSERT_EQ(events.size(), expected.size());
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].kind, expected[i].kind) << "event " << i;
    EXPECT_EQ(events[i].file, expected[i].file) << "event " << i;
    EXPECT_EQ(events[i].from, expected[i].from) << "event " << i;
    EXPECT_EQ(events[i].records, expected[i].records) << "event " << i;
    EXPECT_EQ(events[i].droppedBytes, expected[i].droppedBytes) << "event " << i;
  }
}

// Records of 4 bytes widened to 6 by two fill bytes at their end.
RecordCopy Widening(const test::DossierFixture& fixture) {
  return {fixture.File("OLD.ABC"), 4, fixture.File("NEW.ABC"), 6, CountWidth::k32, true};
}

TEST(StepEvents, AGuardedCopyTellsWhatItConvertsDropsAndRemoves) {
  test::DossierFixture fixture;
  Recorder recorder;
  fixture.Context().listener = &recorder;
  WriteFile(fixture.File("OLD.ABC"), "aaaabbbbxyz");  // two records and 3 bytes of a third

  // Position 5 counts from 1, so the two spaces go in after the fourth old byte. The 11 old bytes
  // are 2 * 4 + 3, which gives the 2 records and 3 dropped bytes of the conversion event.
  GuardedCopy(fixture.Steps(), Widening(fixture), ResizeMapper(4, 6, 5, ' '));

  EXPECT_EQ(ReadFile(fixture.File("NEW.ABC")), "aaaa  bbbb  ");
  ExpectEvents(recorder.events, {{FileEventKind::kCreatedEmpty, "NEW.ABC"},
                                 {FileEventKind::kConverted, "NEW.ABC", "OLD.ABC", 2, 3},
                                 {FileEventKind::kRemoved, "OLD.ABC"}});
}

TEST(StepEvents, AGuardedCopyIntoAFilledFileTellsItKeptAndNamesTheOldFile) {
  test::DossierFixture fixture;
  Recorder recorder;
  fixture.Context().listener = &recorder;
  WriteFile(fixture.File("OLD.ABC"), "aaaa");
  WriteFile(fixture.File("NEW.ABC"), "cccccc" "dddddd" "eeeeee");

  GuardedCopy(fixture.Steps(), Widening(fixture), ResizeMapper(4, 6, 5, ' '));

  EXPECT_EQ(ReadFile(fixture.File("OLD.ABC")), "aaaa");
  // The 3 counts the 18 bytes already in the new file as records of 6, while the old file holds
  // one record. No conversion or removal may follow.
  ExpectEvents(recorder.events, {{FileEventKind::kRead, "NEW.ABC"}, {FileEventKind::kKept, "NEW.ABC", "OLD.ABC", 3}});
}

TEST(StepEvents, AnEditInPlaceTellsARewriteOrTheFileItCreates) {
  // Two bytes are less than one record of 4, so that file is read and nothing is rewritten.
  const struct {
    const char* name;
    std::optional<ByteString> bytes;
    FileEventKind told;
  } cases[]{
      {"records", ByteString("abcdabcd"), FileEventKind::kRewritten},
      {"a partial record only", ByteString("ab"), FileEventKind::kRead},
      {"missing", std::nullopt, FileEventKind::kCreatedEmpty},
  };
  for (const auto& c : cases) {
    test::DossierFixture fixture;
    Recorder recorder;
    fixture.Context().listener = &recorder;
    if (c.bytes) WriteFile(fixture.File("EDIT.ABC"), *c.bytes);

    EditRecords(fixture.Steps(), fixture.File("EDIT.ABC"), 4, [](ByteSpan record) { record[0] = Byte{'z'}; },
                EditReads::kRecordOnly);

    SCOPED_TRACE(c.name);
    ExpectEvents(recorder.events, {{c.told, "EDIT.ABC"}});
  }
}

// The check lists every file a step removes, also one whose records a copy put off until
// the commit never read within the step.
TEST(StepEvents, TheCheckListsEachStepsRemovals) {
  test::TempFolder base;
  test::SampleScenarios(5).front().write(base.Path());  // version 0: every stage runs
  SilentProgress progress;
  Dossier dossier(SystemFileSystem(), progress);
  const DossierLocation location = LocateDossier("ABC", base.Path());
  dossier.code = location.code;
  dossier.folder = location.folder;
  const CheckReport report = CheckDossier(dossier);

  // Counted so that the checks in the loop cannot pass on a report without removals.
  std::size_t removals = 0;
  for (const CheckedStep& step : report.steps) {
    for (const CheckedFile& file : step.files) {
      if (file.kind != FileEventKind::kRemoved) continue;
      ++removals;
      // A removed file has a length before the step and none after it. It must also be absent from
      // the final state, so no later step may bring it back.
      EXPECT_TRUE(file.lengthBefore && !file.lengthAfter) << step.name << ": " << file.name;
      EXPECT_FALSE(report.after.contains(file.name)) << step.name << ": " << file.name;
    }
  }
  EXPECT_GT(removals, 0U) << CheckReportText(report, true);
  const auto step = std::find_if(report.steps.begin(), report.steps.end(), [](const CheckedStep& s) {
    return s.name == "customers C202 to C203, trade dossier 001";
  });
  // Stops here if no step has exactly this name, since the next check dereferences the iterator.
  ASSERT_NE(step, report.steps.end()) << CheckReportText(report, true);
  EXPECT_TRUE(std::any_of(step->files.begin(), step->files.end(), [](const CheckedFile& file) {
    return file.name == "C202_CLI.001" && file.kind == FileEventKind::kRemoved;
  })) << CheckReportText(report, true);
}

}  // namespace
}  // namespace du
