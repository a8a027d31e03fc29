// The driver's walk of the stage plan: rows taken by the dossier's data version, run family
// by family and pass by pass, each with the scope of its walk.
#include <memory>

#include "conversions/convert_record_file.h"
#include "conversions/guarded_copy.h"
#include "conversions/resize_records.h"
#include "plan/stage_plan.h"
#include "records/progress.h"

namespace du {
namespace {

// Both thresholds are exclusive: version 64 takes a stage 80 row with onlyBelow 65, version 65
// drops that row but keeps stage 80 rows with a higher inner threshold, and version 80 takes no
// stage 80 row.
bool Takes(const PlanStep& row, std::int16_t version) { return version < row.stage && version < row.onlyBelow; }

bool ShowsBusyPointer(Family family) {
  return family == Family::kLegacyEntries || family == Family::kEntriesTo12 || family == Family::kEntriesTo13 ||
         family == Family::kStructure171;
}

void RunRow(StagedDossier& dossier, const PlanStep& row, const StepScope& where, SharedLookups& shared) {
  switch (row.applies) {
    case Applies::kProcedure:
      row.procedure(dossier, where, shared);
      return;
    case Applies::kResize:
      ResizeRecords(dossier, *row.resize, where);
      return;
    case Applies::kTable:
      // Only the unguarded rows, those Convert builds, go straight to ConvertRecordFile; Copy's
      // rows go through GuardedCopy, which also gets the count width.
      if (row.guard == Guard::kAlways) {
        ConvertRecordFile(dossier, row.source, row.target, where, *row.table);
      } else {
        GuardedCopy(dossier, {row.source, row.target, row.count, *row.table}, where);
      }
      return;
  }
}

// Runs the rows of one family, pass by pass: a pass over the exercises or trade dossiers runs
// its rows in turn for each of them.
void RunFamilyRows(StagedDossier& dossier, Family family, std::span<const PlanStep* const> rows, const PlanWatch& watch) {
  std::unique_ptr<BusyPointer> busy;
  if (ShowsBusyPointer(family)) busy = std::make_unique<BusyPointer>(dossier.progress);
  // One set of lookups lives for the whole family run, so ReadJournalCodes in its dossier pass and
  // RenumberVouchers in a later exercise pass are handed the same object; the next family starts
  // with a fresh one.
  SharedLookups shared;
  for (std::size_t first = 0; first < rows.size();) {
    std::size_t end = first + 1;
    while (end < rows.size() && !rows[end]->startsPass) ++end;
    const std::span<const PlanStep* const> pass = rows.subspan(first, end - first);
    const auto runPass = [&](const StepScope& where) {
      for (const PlanStep* row : pass) {
        if (watch.rowStarts) watch.rowStarts(*row, where);
        RunRow(dossier, *row, where, shared);
      }
    };
    // The first row speaks for the pass: its scope picks the walk and its absent setting governs
    // the rows that join it, whose own absent is not read.
    switch (pass.front()->scope) {
      case Scope::kDossier:
        runPass(StepScope::WholeDossier());
        break;
      case Scope::kExercise:
        ForEachExercise(dossier, pass.front()->absent, runPass);
        break;
      case Scope::kTradeDossier:
        ForEachTradeDossier(dossier, runPass);
        break;
    }
    first = end;
  }
}

}  // namespace

std::vector<const PlanStep*> StepsFor(std::int16_t dataVersion) {
  std::vector<const PlanStep*> steps;
  for (const PlanStep& row : StagePlan()) {
    if (Takes(row, dataVersion)) steps.push_back(&row);
  }
  return steps;
}

void RunPlan(StagedDossier& dossier, const PlanWatch& watch) {
  const std::vector<const PlanStep*> steps = StepsFor(dossier.dataVersion);
  const std::span<const PlanStep* const> all(steps);
  for (std::size_t first = 0; first < all.size();) {
    const PlanStep& head = *all[first];
    // Compares with the previous taken row, so a stage with no taken row is not announced: version
    // 125 announces 130, 131 and 171.
    if (watch.stageStarts && (first == 0 || all[first - 1]->stage != head.stage)) watch.stageStarts(head.stage);
    std::size_t end = first + 1;
    while (end < all.size() && all[end]->family == head.family && all[end]->stage == head.stage) ++end;
    RunFamilyRows(dossier, head.family, all.subspan(first, end - first), watch);
    first = end;
  }
}

// The stage is left out of the test, so a family runs even on a dossier already past its stage;
// only inner thresholds still drop rows.
void RunFamily(StagedDossier& dossier, Family family) {
  std::vector<const PlanStep*> rows;
  for (const PlanStep& row : StagePlan()) {
    if (row.family == family && dossier.dataVersion < row.onlyBelow) rows.push_back(&row);
  }
  RunFamilyRows(dossier, family, rows, {});
}

}  // namespace du
