// Tests driven by the stage plan: one case per row of StagePlan() that a property concerns,
// each run as production runs it (RunMigration, its overlay and its copy scheduler) on a
// dossier held in memory, so that files of 32768 records of 620 bytes cost no disk.
//
// A case's dossier has the highest data version that takes its row, so that as few rows as
// possible run before it; every row before it still runs, as in a real update, since some
// rows need what earlier ones read (the journal codes, the ledger lookups).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "run/migration.h"
#include "conversions/procedures.h"
#include "plan/stage_plan.h"
#include "conversions/catalogue.h"
#include "run/staged_change.h"
#include "base/errors.h"
#include "tests/memory_file_system.h"
#include "tests/crash_scenarios.h"
#include "tests/test_support.h"

namespace du::test {
namespace {

const std::string kFolder = "/memory/S-VRN.ABC/";

// The one exercise and the one trade dossier of every case's dossier.
const ByteString kExercise = ExerciseBytes("01/10/97", "30/09/98");
const ByteString kTradeDossier = TradeDossierBytes("001");

// The highest data version that takes `row`.
std::int16_t VersionTaking(const PlanStep& row) {
  return static_cast<std::int16_t>(std::min(row.stage, row.onlyBelow) - 1);
}

// `count` records of `length` bytes, each byte telling its position (and the record's
// number), so that a byte moved or lost shows.
ByteString Records(std::size_t length, std::size_t count) {
  ByteString bytes(length * count, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('A' + (i % length + i / length) % 26);
  return bytes;
}

// Records of zero bytes: free accounts, no voucher reference, no payment code, no tab in a
// customer text. Whatever a procedure looks for, it finds nothing and the record passes.
ByteString ZeroRecords(std::size_t length, std::size_t count) { return ByteString(length * count, '\0'); }

// A file's bytes as the run sees them; nothing when it is missing.
std::optional<ByteString> BytesIn(StagedChange& view, const std::string& path) {
  if (!view.Exists(path)) return std::nullopt;
  RecordFile file = view.ReadRecords(path, 1);
  ByteString bytes(file.Raw().Length(), '\0');
  file.Raw().ReadAt(0, ByteSpan(reinterpret_cast<Byte*>(bytes.data()), bytes.size()));
  return bytes;
}

// Whether `row` counts the records of `file` in 16 bits: its source, or its target.
bool Counts16(const PlanStep& row, const FileStem& file) {
  return row.count == CountWidth::k16 && (row.source.stem == file.stem || row.target.stem == file.stem);
}

// The first row a dossier of the version that takes `row` runs that counts `file` in 16 bits:
// `row` itself, or one before it.
const PlanStep* FirstRowCounting(const PlanStep& row, const FileStem& file) {
  for (const PlanStep* taken : StepsFor(VersionTaking(row))) {
    if (taken == &row || Counts16(*taken, file)) return taken;
  }
  return nullptr;
}

// Thrown by the test's watch to end a run once the row under test has run.
struct RowHasRun {};

// A dossier in memory of the version that takes one row, with one present exercise and one
// trade dossier "001", on which the update runs through that row.
class RowDossier {
 public:
  explicit RowDossier(const PlanStep& row) : row_(row), naming_(fs_, progress_) {
    naming_.code = "ABC";
    naming_.folder = kFolder;
    fs_.MakeFolders(kFolder);
    fs_.WriteFile(kFolder + "S-VRN_NM.ABC", HeaderBytesWithVersion(VersionTaking(row)));
    fs_.WriteFile(kFolder + "S-VRN_EX.ABC", kExercise);
    fs_.WriteFile(kFolder + "C983_DOS.ABC", kTradeDossier);
  }

  // The full name of `file` for the row's exercise or trade dossier.
  std::string Name(const FileStem& file) const {
    StepScope where = StepScope::WholeDossier();
    if (file.scope == Scope::kExercise) {
      where =
          StepScope::OfExercise(1, ConstByteSpan(reinterpret_cast<const Byte*>(kExercise.data()), kExercise.size()));
    } else if (file.scope == Scope::kTradeDossier) {
      where = StepScope::OfTradeDossier(
          ConstByteSpan(reinterpret_cast<const Byte*>(kTradeDossier.data()), kTradeDossier.size()));
    }
    return FileName(naming_, file, where);
  }
  // The file name without its folder, as a message may name it.
  std::string ShortName(const FileStem& file) const { return Name(file).substr(kFolder.size()); }

  void Write(const FileStem& file, const ByteString& bytes) { fs_.WriteFile(Name(file), bytes); }
  FolderState State() { return StateOf(fs_, kFolder); }

  // Runs the update. `rowStarts` is told the run's view of the folder as the row is about to
  // run; `rowEnded` once it has run, after which the run ends (RowHasRun) before its commit.
  // Without `rowEnded` the run goes on to its end.
  struct Outcome {
    bool rowRan = false;                // the row under test started
    const PlanStep* lastRow = nullptr;  // the row that started last
    std::optional<DossierError> error;  // what ended the run, when a DossierError did
    std::string otherError;             // what ended it, when anything else did
  };
  Outcome Run(const std::function<void(StagedChange& view)>& rowStarts,
              const std::function<void(StagedChange& view)>& rowEnded) {
    Dossier dossier(fs_, progress_);
    dossier.code = naming_.code;
    dossier.folder = naming_.folder;
    Outcome outcome;
    StagedChange* view = nullptr;
    const auto endAfterRow = [&] {
      if (outcome.rowRan && rowEnded) {
        rowEnded(*view);
        throw RowHasRun{};
      }
    };
    RunSettings settings;
    settings.onStage = [&](std::int16_t, StagedChange& change) {
      view = &change;
      endAfterRow();
    };
    settings.onStep = [&](const PlanStep& step, const StepScope&) {
      endAfterRow();
      outcome.lastRow = &step;
      if (&step != &row_) return;
      if (rowStarts) rowStarts(*view);
      outcome.rowRan = true;
    };
    try {
      RunMigration(dossier, {}, settings);
    } catch (const RowHasRun&) {
    } catch (const DossierError& e) {
      outcome.error = e;
    } catch (const std::exception& e) {
      outcome.otherError = std::string("not a DossierError: ") + e.what();
    }
    return outcome;
  }

 private:
  const PlanStep& row_;
  MemoryFileSystem fs_;
  SilentProgress progress_;
  Dossier naming_;
};

// ---------------------------------------------------------------- 16-bit counts

// Every row that counts its records in 16 bits, as the old releases did, for each file it
// counts (its source; and the target of a guarded copy, which is counted before the copy):
// 32767 records pass and the row runs; 32768 end the run with its message naming the file,
// and, as that message promises, before any file of the dossier changes.
TEST(PlanRows, SixteenBitCountsEndTheRunBeforeTheRowWritesAnything) {
  int rows = 0;
  for (const PlanStep& row : StagePlan()) {
    if (row.count != CountWidth::k16) continue;
    ++rows;
    SCOPED_TRACE("row '" + std::string(row.name) + "' at version " + std::to_string(VersionTaking(row)));
    std::vector<const FileStem*> counted{&row.source};
    if (row.target.stem != row.source.stem) counted.push_back(&row.target);
    for (const FileStem* file : counted) {
      const bool isTarget = file == &row.target;
      for (const std::size_t records : {std::size_t{32767}, std::size_t{32768}}) {
        SCOPED_TRACE(std::string(file->stem) + " holding " + std::to_string(records) + " records");
        RowDossier dossier(row);
        dossier.Write(*file, ZeroRecords(file->recordLength, records));
        // A guarded copy counts a target that holds records, and leaves it: its source holds
        // records it would copy.
        if (isTarget) dossier.Write(row.source, Records(row.source.recordLength, 2));
        const FolderState before = dossier.State();
        const std::string target = dossier.Name(row.target);

        if (records == 32767) {
          std::optional<ByteString> after;
          const auto outcome = dossier.Run({}, [&](StagedChange& view) { after = BytesIn(view, target); });
          if (outcome.error || !outcome.otherError.empty() || !outcome.rowRan) {
            ADD_FAILURE() << "the run never got past the row: "
                          << (outcome.error ? outcome.error->what()
                                            : outcome.otherError + " (row taken: " + (outcome.rowRan ? "yes)" : "no)"));
          } else if (!after) {
            ADD_FAILURE() << "the row left no " << target;
          } else {
            EXPECT_EQ(after->size(), 32767u * row.target.recordLength) << "the row's target " << target;
          }
          continue;
        }
        const auto outcome = dossier.Run({}, {});
        if (!outcome.error) {
          ADD_FAILURE() << (outcome.otherError.empty() ? "the run went on" : outcome.otherError)
                        << (outcome.rowRan ? " past the row" : ", never taking the row");
          continue;
        }
        const std::string message = outcome.error->what();
        EXPECT_NE(message.find(dossier.ShortName(*file)), std::string::npos) << message;
        EXPECT_EQ(outcome.error->File(), dossier.Name(*file)) << message;
        // The first row of the run that counts the file refuses it: the row itself, or a row
        // before it in the same pass (a guarded copy counts its target, the next row's source).
        const PlanStep* first = FirstRowCounting(row, *file);
        EXPECT_EQ(outcome.lastRow ? outcome.lastRow->name : "no row", first->name) << "the row that refused";
        EXPECT_EQ(Differences(before, dossier.State()), "");
      }
    }
  }
  EXPECT_GE(rows, 20) << "the 16-bit rows of the plan";
}

// ---------------------------------------------------------------- guarded copies

// Every guarded copy (kNewFileEmpty): a new file that already holds a whole record is left
// as it is, and its old file stays beside it, as it is.
TEST(PlanRows, AGuardedCopyLeavesAFilledNewFileAndItsOldFileAsTheyAre) {
  int rows = 0;
  for (const PlanStep& row : StagePlan()) {
    if (row.guard != Guard::kNewFileEmpty) continue;
    ++rows;
    SCOPED_TRACE("row '" + std::string(row.name) + "' at version " + std::to_string(VersionTaking(row)));
    RowDossier dossier(row);
    dossier.Write(row.source, Records(row.source.recordLength, 2));
    dossier.Write(row.target, Records(row.target.recordLength, 1));
    const std::string oldName = dossier.Name(row.source);
    const std::string newName = dossier.Name(row.target);
    std::optional<ByteString> oldBefore, newBefore, oldAfter, newAfter;
    const auto outcome = dossier.Run(
        [&](StagedChange& view) {
          oldBefore = BytesIn(view, oldName);
          newBefore = BytesIn(view, newName);
        },
        [&](StagedChange& view) {
          oldAfter = BytesIn(view, oldName);
          newAfter = BytesIn(view, newName);
        });
    if (!outcome.rowRan || outcome.error || !outcome.otherError.empty()) {
      ADD_FAILURE() << "the run never got past the row: "
                    << (outcome.error ? outcome.error->what()
                                      : outcome.otherError + (outcome.rowRan ? "" : " (not taken)"));
      continue;
    }
    // Rows before it may have rewritten the files in place (a recoding): as the row found them.
    if (!newBefore || !oldBefore || newBefore->size() != row.target.recordLength) {
      ADD_FAILURE() << "the row did not find its two files as written";
      continue;
    }
    EXPECT_TRUE(newAfter == newBefore) << "the new file " << newName << " changed";
    EXPECT_TRUE(oldAfter == oldBefore) << "the old file " << oldName << (oldAfter ? " changed" : " is gone");
  }
  EXPECT_GE(rows, 40) << "the guarded copies of the plan";
}

}  // namespace
}  // namespace du::test
