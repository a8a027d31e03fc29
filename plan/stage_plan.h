// The stage plan: every step of the update as a row of data, in the order a run takes them.
//
// A row says when it runs (the stage threshold, and an inner threshold some families add),
// what it works on (the dossier, each exercise or each trade dossier), its source and target
// files, what it applies (a table of rules, a resize, or a named procedure), how the old
// releases counted its records, and its guard (what it does to its files, below). The driver
// walks the plan; nothing else decides the order.
//
// Walking the plan without running it (a dry walker) uses StepsFor: for a dossier's data
// version it lists the rows a run takes, in order. Each row then tells, from the files alone:
//   - kNewFileEmpty: when the source exists and the target holds no whole record (counted
//     with `count`), every whole record of the source is converted into the target and the
//     source is removed; otherwise nothing changes, except that a missing target is created
//     empty. A target that already holds records is never touched and the source then stays.
//   - kAlways: every whole record of the source is converted into the same records of the
//     target, records the target held beyond them stay; the target exists afterwards (empty
//     when the source was missing or held no whole record); the source is removed when it
//     exists.
//   - kInPlace: the file (source and target are the same) is rewritten with the same number
//     of records; a missing file is created empty. Some procedures rewrite only when a record
//     changes (the voucher renumbering, the re-cut of customer texts); the record counts and
//     lengths never change.
//   - kReads: the file is only read (created empty when missing).
// A pass (`startsPass`) is one walk over the exercises or the trade dossiers: the rows of one
// pass run in turn for each exercise (or trade dossier) before the next one is taken. A walk
// over the exercises reads "S-VRN_EX." and one over the trade dossiers "C983_DOS." (each
// created empty when missing; more than 32767 trade dossiers end the run); an exercise walk
// skips the exercises whose record holds no valid date (the oldest entries stop at the first).
#pragma once

#include <array>
#include <functional>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "conversions/procedures.h"
#include "conversions/record_rules.h"
#include "conversions/dossier_loops.h"
#include "layouts/catalogue.h"
#include "layouts/resize_rows.h"
#include "records/record_map.h"

namespace du {

// The groups of rows the host's release notes name, each run as a whole by the driver; some
// show the busy pointer while they run.
enum class Family {
  kResizes,                   // the resize rows R1 to R24
  kLegacyEntries,             // entries and lines of the first releases
  kCommercialFiles,           // customers, invoices, orders, articles, settings, collections
  kContributionsAndPayments,  // contributions and payments of the old releases
  kTaxReceipts,               // tax receipts of the old releases
  kAccountWords,              // the general-accounts fix
  kEntriesTo12,               // entries to release 12 and the voucher renumbering
  kEntriesTo13,               // entries and lines to release 13
  kStructure171,              // the release 17.1 update
};

enum class Guard { kNewFileEmpty, kAlways, kInPlace, kReads };

// What a row applies to its files.
enum class Applies { kTable, kResize, kProcedure };

// No file: the `reads` of a row that reads nothing else.
inline constexpr FileStem kNoFile{"", 0, Scope::kDossier};

struct PlanStep {
  std::int16_t stage;      // runs when the dossier's data version is below this threshold
  std::int16_t onlyBelow;  // and below this one (kEveryLaterVersion: no further condition)
  Family family;
  std::string_view name;
  Scope scope;             // kDossier, or one walk over the exercises or trade dossiers
  bool startsPass;         // the row starts a new walk over the exercises or trade dossiers
  FileStem source;
  FileStem target;         // the same as source for kInPlace and kReads
  FileStem reads;          // another file the step reads, created empty when missing; or kNoFile
  CountWidth count;
  Guard guard;
  Applies applies;
  const RecordTable* table = nullptr;  // kTable
  const FileResize* resize = nullptr;  // kResize
  Procedure procedure = nullptr;       // kProcedure
  AbsentExercise absent = AbsentExercise::kSkip;  // exercise walks: at an absent exercise
};

// Every row, in the order of the stages.
std::span<const PlanStep> StagePlan();

// The thresholds of the stages, in order: a stage runs when the data version is below it.
inline constexpr std::array<std::int16_t, 6> kStageThresholds{80, 120, 121, 130, 131, 171};
inline std::span<const std::int16_t> StageThresholds() { return kStageThresholds; }

// The data version a dossier holds once every stage ran: the last threshold, below which the
// last stage runs.
inline constexpr std::int16_t kFinalVersion = kStageThresholds.back();
// A dossier of this data version or below is updated; one above it is current.
inline constexpr std::int16_t kLastOldVersion = kFinalVersion - 1;

// The rows a run takes on a dossier of `dataVersion`, in order.
std::vector<const PlanStep*> StepsFor(std::int16_t dataVersion);

// Who follows a walk of the plan: told the threshold of each stage as its first row is about
// to run, and each row as it is about to run for the whole dossier, an exercise or a trade
// dossier. Either may be left empty.
struct PlanWatch {
  std::function<void(std::int16_t stage)> stageStarts;
  std::function<void(const PlanStep& row, const StepScope& where)> rowStarts;
};

// Runs every row a dossier of `dossier.dataVersion` takes, family after family, each under
// the busy pointer where its family shows it.
void RunPlan(StagedDossier& dossier, const PlanWatch& watch = {});

// Runs the rows of one family whose inner threshold `dossier.dataVersion` is below, whatever
// the stage: the family conversions as the host's releases call them.
void RunFamily(StagedDossier& dossier, Family family);

}  // namespace du
