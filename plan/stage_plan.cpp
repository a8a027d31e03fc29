// The rows of the stage plan (plan/stage_plan.h), stage after stage.
#include "plan/stage_plan.h"

#include <array>

#include "base/messages.h"
#include "conversions/tables_171.h"
#include "conversions/tables_commercial.h"
#include "conversions/tables_entries.h"
#include "conversions/tables_memberships.h"

namespace du {
namespace {

// What a row carries when it names no inner threshold, so that its stage alone decides whether a
// dossier takes it.
constexpr std::int16_t kNoInnerThreshold = kEveryLaterVersion;

// Groups what decides whether and with which rows a step runs, so that a plan row can open with
// {80, kLegacyEntries} or, with an inner threshold, {80, kLegacyEntries, 65}.
struct When {
  std::int16_t stage;
  Family family;
  // Narrows a row further than its stage does. In kCommercialFiles, a version 63 dossier skips the
  // rows marked 63 and takes those marked 64 and 65, a version 64 dossier takes only the two
  // marked 65, and a version 65 dossier takes none.
  std::int16_t onlyBelow = kNoInnerThreshold;
};

// A guarded resize copy.
constexpr PlanStep Resize(When when, std::string_view name, bool startsPass, const FileResize& resize,
                          AbsentExercise absent = AbsentExercise::kSkip) {
  // The row keeps the address of the FileResize, so the argument must have static storage, as the
  // resize::R constants do; a temporary would not compile in the constexpr plan. The scope comes
  // from the old file. RunRow hands ResizeRecords only the FileResize and the scope of the walk,
  // not the count width or guard set here.
  return {when.stage,     when.onlyBelow, when.family,    name,   resize.oldFile.scope, startsPass,
          resize.oldFile, resize.newFile, kNoFile,        CountWidth::k32, Guard::kNewFileEmpty,
          Applies::kResize, nullptr,      &resize,        nullptr,        absent};
}

// A guarded copy by a table of rules.
constexpr PlanStep Copy(When when, std::string_view name, bool startsPass, const ConversionStep& step) {
  // Files, count width and table all come from the ConversionStep, whose table is kept by address
  // and so must outlive the plan. The members after the table keep their defaults.
  return {when.stage,  when.onlyBelow, when.family, name,       step.oldFile.scope,   startsPass,
          step.oldFile, step.newFile,  kNoFile,     step.count, Guard::kNewFileEmpty, Applies::kTable, &step.table};
}

// A release 17.1 copy by a table of rules: no guard, 32-bit counts.
constexpr PlanStep Convert(When when, std::string_view name, bool startsPass, const FileStem& source,
                           const FileStem& target, const RecordTable& table) {
  // The guard kAlways is what makes RunRow choose ConvertRecordFile over GuardedCopy. The table
  // comes apart from the files here, so PlanIsSound is what ties its record lengths to theirs.
  return {when.stage, when.onlyBelow, when.family, name,           source.scope,  startsPass,
          source,     target,         kNoFile,     CountWidth::k32, Guard::kAlways, Applies::kTable, &table};
}

// A named procedure.
constexpr PlanStep Step(When when, std::string_view name, Scope scope, bool startsPass, const FileStem& source,
                        const FileStem& target, const FileStem& reads, CountWidth count, Guard guard,
                        Procedure procedure) {
  // The scope is given, not taken from the source, because a procedure may walk the exercises or
  // trade dossiers while its file belongs to the whole dossier. RunRow passes the procedure
  // neither files, count nor guard, so a change to those columns does not change what the
  // procedure does.
  return {when.stage, when.onlyBelow, when.family, name,  scope,   startsPass,
          source,     target,         reads,       count, guard, Applies::kProcedure, nullptr, nullptr, procedure};
}

// Closes the pass before it: each exercise or trade dossier has gone through the earlier rows
// before this row runs for the first one.
constexpr bool kNewPass = true;
// Joins the pass of the row above: R10 opens a pass that R11 to R14 join, so one exercise or trade
// dossier gets all five before the next gets R10.
constexpr bool kSamePass = false;

using enum Family;
using enum Guard;

// clang-format off
constexpr std::array kPlan{
  // ---- Stage below 80.
  Resize({80, kLegacyEntries}, TrLater("entries to release 6"), kNewPass, kLegacyEntriesTo6, AbsentExercise::kStop),
  Step({80, kLegacyEntries}, TrLater("lines with the labels of their entries"), Scope::kExercise, kSamePass,
       stem::S_VRN2, stem::LGN61, stem::ECR6, CountWidth::k16, kNewFileEmpty, CopyLinesWithEntryLabels),
  Resize({80, kLegacyEntries, 65}, TrLater("lines to release 7"), kSamePass, kLines61To70),
  Resize({80, kResizes}, "R1", kNewPass, resize::R1),
  Resize({80, kResizes}, "R2", kNewPass, resize::R2),

  Copy({80, kCommercialFiles, 63}, TrLater("customers C995 to C202"), kNewPass, kCustomersC995ToC202),
  Copy({80, kCommercialFiles, 63}, TrLater("customers C202 to C203"), kNewPass, kCustomersC202ToC203),
  Copy({80, kCommercialFiles, 63}, TrLater("invoices C994 to C203"), kNewPass, kInvoicesC994ToC203),
  Copy({80, kCommercialFiles, 63}, TrLater("orders C994 to C203"), kSamePass, kOrdersC994ToC203),
  Copy({80, kCommercialFiles, 63}, TrLater("customers C203 to C204"), kNewPass, kCustomersC203ToC204),
  Step({80, kCommercialFiles, 63}, TrLater("customer texts re-cut"), Scope::kTradeDossier, kNewPass,
       stem::C204_CLI, stem::C204_CLI, kNoFile, CountWidth::k16, kInPlace, RecutCustomerTexts),
  Copy({80, kCommercialFiles, 63}, TrLater("articles C992 to 55"), kNewPass, kArticlesC992To55),
  Copy({80, kCommercialFiles, 63}, TrLater("invoice lines C983 to 55"), kNewPass, kInvoiceLinesC983To55),
  Copy({80, kCommercialFiles, 63}, TrLater("order lines C991 to 55"), kSamePass, kOrderLinesC991To55),
  Copy({80, kCommercialFiles, 63}, TrLater("customers C204 to 55"), kNewPass, kCustomersC204To55),
  Step({80, kCommercialFiles, 63}, TrLater("default accounts"), Scope::kDossier, kNewPass,
       stem::S_VRN_G2, stem::S_VRN_G2, stem::S_VRN_J2, CountWidth::k16, kInPlace, AddDefaultAccounts),
  Step({80, kCommercialFiles, 63}, TrLater("payment classification"), Scope::kTradeDossier, kNewPass,
       stem::C201_CDM, stem::C201_CDM, kNoFile, CountWidth::k32, kInPlace, CompleteTradeSettings),  // record 1 only: no count
  Step({80, kCommercialFiles, 64}, TrLater("settings texts cleared"), Scope::kTradeDossier, kNewPass,
       stem::C201_CDM, stem::C201_CDM, kNoFile, CountWidth::k32, kInPlace, ClearSettingsTexts),  // record 1 only: no count
  Resize({80, kCommercialFiles, 65}, TrLater("collections C983 to 70"), kNewPass, kCollectionsC983To70),
  Resize({80, kCommercialFiles, 65}, TrLater("deposits C991 to 70"), kSamePass, kDepositsC991To70),

  Copy({80, kContributionsAndPayments, 63}, TrLater("contributions C201 to C202"), kNewPass, kContributionsC201ToC202),
  Copy({80, kContributionsAndPayments, 63}, TrLater("contributions C202 to 55"), kSamePass, kContributionsC202To55),
  Step({80, kContributionsAndPayments, 63}, TrLater("contribution payment codes recoded"), Scope::kTradeDossier, kSamePass,
       stem::COTIS_55, stem::COTIS_55, kNoFile, CountWidth::k16, kInPlace, RecodeContributionCodes),
  Step({80, kContributionsAndPayments, 63}, TrLater("payment codes recoded"), Scope::kTradeDossier, kSamePass,
       stem::VERST_55, stem::VERST_55, kNoFile, CountWidth::k16, kInPlace, RecodePaymentCodes),
  Resize({80, kContributionsAndPayments, 63}, TrLater("payments 55 to 63"), kSamePass, kPayments55To63),
  Step({80, kContributionsAndPayments, 63}, TrLater("payment-mode indexes"), Scope::kTradeDossier, kSamePass,
       stem::VERST_63, stem::VERST_63, kNoFile, CountWidth::k16, kInPlace, SetPaymentModeIndexes),
  Copy({80, kContributionsAndPayments, 64}, TrLater("contributions 55 to 64"), kNewPass, kContributions55To64),
  Resize({80, kContributionsAndPayments, 65}, TrLater("payments 63 to 70"), kNewPass, kPayments63To70),

  Copy({80, kTaxReceipts}, TrLater("tax receipts C201 to 56"), kNewPass, kTaxReceiptsC201To56),
  Resize({80, kTaxReceipts}, TrLater("tax receipts 56 to 80"), kSamePass, kTaxReceipts56To80),

  Resize({80, kResizes}, "R3", kNewPass, resize::R3),
  Resize({80, kResizes}, "R4", kNewPass, resize::R4),
  Resize({80, kResizes}, "R5", kNewPass, resize::R5),
  Resize({80, kResizes}, "R6", kNewPass, resize::R6),
  Resize({80, kResizes}, "R7", kNewPass, resize::R7),
  Resize({80, kResizes}, "R8", kNewPass, resize::R8),
  Step({80, kAccountWords, 75}, TrLater("general-account words cleared"), Scope::kDossier, kNewPass,
       stem::CPT_G_72, stem::CPT_G_72, kNoFile, CountWidth::k16, kInPlace, ClearAccountWords),

  // ---- Stage below 120.
  Resize({120, kResizes}, "R9", kNewPass, resize::R9),
  Resize({120, kResizes}, "R10", kNewPass, resize::R10),
  Resize({120, kResizes}, "R11", kSamePass, resize::R11),
  Resize({120, kResizes}, "R12", kSamePass, resize::R12),
  Resize({120, kResizes}, "R13", kSamePass, resize::R13),
  Resize({120, kResizes}, "R14", kSamePass, resize::R14),
  Step({120, kEntriesTo12}, TrLater("journal codes"), Scope::kDossier, kNewPass,
       stem::JOURN_71, stem::JOURN_71, kNoFile, CountWidth::k16, kReads, ReadJournalCodes),
  Resize({120, kEntriesTo12}, TrLater("entries to release 12"), kNewPass, kEntries6To12),
  Step({120, kEntriesTo12}, TrLater("voucher renumbering"), Scope::kExercise, kSamePass,
       stem::ECR12, stem::ECR12, kNoFile, CountWidth::k16, kInPlace, RenumberVouchers),

  // ---- Stages below 121 and 130.
  Resize({121, kResizes}, "R15", kNewPass, resize::R15),
  Resize({121, kResizes}, "R16", kSamePass, resize::R16),
  Resize({121, kResizes}, "R17", kSamePass, resize::R17),
  Resize({130, kResizes}, "R18", kNewPass, resize::R18),

  // ---- Stage below 131.
  Resize({131, kEntriesTo13}, TrLater("entries to release 13"), kNewPass, kEntries12To13),
  Resize({131, kEntriesTo13}, TrLater("lines to release 13"), kSamePass, kLines70To71),
  Resize({131, kResizes}, "R19", kNewPass, resize::R19),
  Resize({131, kResizes}, "R20", kNewPass, resize::R20),

  // ---- Stage below 171: the release 17.1 update, then the trade dossiers' widenings.
  Step({171, kStructure171}, TrLater("journal words cleared"), Scope::kDossier, kNewPass,
       stem::JOURN_71, stem::JOURN_71, kNoFile, CountWidth::k16, kInPlace, ClearJournalWords),
  Convert({171, kStructure171}, TrLater("entries to release 17.1"), kNewPass, stem::ECR13, stem::ECR17, kEntry13To17),
  Convert({171, kStructure171}, TrLater("lines to release 17.1"), kSamePass, stem::LGN71, stem::LGN17, kEntryLine71To17),
  Convert({171, kStructure171}, TrLater("collections to release 17.1"), kNewPass, stem::RECOU_70, stem::RECOU_17, kCollection70To17),
  Convert({171, kStructure171}, TrLater("deposits to release 17.1"), kSamePass, stem::ACOMP_70, stem::ACOMP_17, kCollection70To17),
  Convert({171, kStructure171}, TrLater("contributions to release 17.1"), kSamePass, stem::COTIS_73, stem::COTIS_17, kContribution73To17),
  Convert({171, kStructure171}, TrLater("payments to release 17.1"), kSamePass, stem::VERST_70, stem::VERST_17, kPayment70To17),
  Convert({171, kStructure171}, TrLater("tax receipts to release 17.1"), kSamePass, stem::RFISC_73, stem::RFISC_17, kTaxReceipt73To17),
  Convert({171, kStructure171}, TrLater("ECR_PRG to release 17.1"), kNewPass, stem::ECR_PRG, stem::ECRPR_17, kEntryPrgTo17),
  Resize({171, kResizes}, "R21", kNewPass, resize::R21),
  Resize({171, kResizes}, "R22", kSamePass, resize::R22),
  Resize({171, kResizes}, "R23", kSamePass, resize::R23),
  Resize({171, kResizes}, "R24", kSamePass, resize::R24),
};
// clang-format on

// The plan is sound: each row applies its table, resize or procedure between files of its scope, at
// record lengths its table or resize agrees with; stages come in order; a row that joins a
// pass has the scope, stage and family of the row before it, and an inner threshold no
// higher, so that a pass never runs without its first row.
constexpr bool PlanIsSound() {
  // Index into kStageThresholds that only moves forward and is kept from row to row, which is how
  // one search checks both that a stage is known and that stages come in order.
  std::size_t stage = 0;
  for (std::size_t i = 0; i < kPlan.size(); ++i) {
    const PlanStep& row = kPlan[i];
    while (stage < kStageThresholds.size() && kStageThresholds[stage] != row.stage) ++stage;
    // Reached by a stage missing from the thresholds and by one that comes too late: a stage 80
    // row after a stage 120 row finds 80 already passed and runs off the end. A threshold without
    // rows is simply stepped over.
    if (stage == kStageThresholds.size()) return false;
    // A walk may use files of its own scope or of the whole dossier. A whole-dossier row cannot
    // name an exercise's file, since its walk supplies no exercise to pick one.
    if (row.source.scope != row.scope && row.source.scope != Scope::kDossier) return false;
    if (row.target.scope != row.source.scope) return false;
    // A row that changes or only reads a file has no second file, so both columns must name the
    // same one, as ECR12 does for RenumberVouchers.
    if ((row.guard == Guard::kInPlace || row.guard == Guard::kReads) && row.source.stem != row.target.stem) return false;
    // The applies test must come first: rows of the other kinds have no table to look into.
    if (row.applies == Applies::kTable && (row.table->oldLength != row.source.recordLength || row.table->newLength != row.target.recordLength)) {
      return false;
    }
    // RunRow resizes the files named inside the FileResize, while a watcher of the plan sees the
    // row's own source and target; this keeps the two from differing.
    if (row.applies == Applies::kResize && (row.resize->oldFile.stem != row.source.stem || row.resize->newFile.stem != row.target.stem)) {
      return false;
    }
    if (!row.startsPass) {
      if (i == 0) return false;
      const PlanStep& before = kPlan[i - 1];
      // Thresholds may only fall along a pass, so whenever a row is taken the ones before it in
      // the pass are too. At version 70 the first legacy pass loses just its last row, marked 65.
      // Were that row first, the rows after it would lose their start, and RunFamilyRows would add
      // them to whatever pass came before. Whole-dossier rows never join, so such a pass is a
      // single row.
      if (row.scope == Scope::kDossier || before.scope != row.scope || before.stage != row.stage ||
          before.family != row.family || row.onlyBelow > before.onlyBelow) {
        return false;
      }
    }
  }
  return true;
}
// A row that breaks a rule stops the build. RunFamilyRows relies on this when it takes the scope
// of a whole pass from its first row.
static_assert(PlanIsSound());

}  // namespace

// The span views a constant with static storage, so the row pointers kept by StepsFor and
// RunFamily stay valid. The order of the rows matters to the data as well: R3 writes the CPT_G_71
// that R7 widens, and R8 the CPT_A_72 that R9 reads.
std::span<const PlanStep> StagePlan() { return kPlan; }

}  // namespace du
