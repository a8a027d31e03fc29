// The steps of the update that are more than a table: each named, each working on the files
// of one scope (the dossier, one exercise or one trade dossier) given as a value. The stage
// plan (plan/stage_plan.h) calls them at their places, beside the table and resize steps.
#pragma once

#include <memory>

#include "conversions/catalogue.h"
#include "conversions/dossier.h"

namespace du {

class JournalCodes;
class LedgerLookups;

// Lookups that the steps of one family share while the family runs: read once by the step
// that names them, then used by the later steps of the same family.
struct SharedLookups {
  SharedLookups();
  ~SharedLookups();
  SharedLookups(const SharedLookups&) = delete;
  SharedLookups& operator=(const SharedLookups&) = delete;

  std::unique_ptr<JournalCodes> journals;  // set by ReadJournalCodes
  std::unique_ptr<LedgerLookups> ledger;   // set by AddDefaultAccounts
};

using Procedure = void (*)(StagedDossier& dossier, const StepScope& where, SharedLookups& shared);

// ---- Entries (exercise scope unless said).
// "S-VRN2" to "LGN61-", a guarded copy in which each line gets the label of its entry in
// "ECR6-" before the new file is published.
void CopyLinesWithEntryLabels(StagedDossier& dossier, const StepScope& where, SharedLookups& shared);
// Dossier scope: the journal codes of "JOURN_71." (created empty when missing; more than
// 32767 journals end the run), for RenumberVouchers.
void ReadJournalCodes(StagedDossier& dossier, const StepScope& where, SharedLookups& shared);
// "ECR12-" rewritten in place when at least one voucher reference of the old form changes.
void RenumberVouchers(StagedDossier& dossier, const StepScope& where, SharedLookups& shared);

// ---- Commercial files (trade-dossier scope unless said).
// "C204_CLI." of the older variant of its texts re-cut in place (told by record 1).
void RecutCustomerTexts(StagedDossier& dossier, const StepScope& where, SharedLookups& shared);
// Dossier scope: the default accounts added to "S-VRN_G2." where missing, published once.
void AddDefaultAccounts(StagedDossier& dossier, const StepScope& where, SharedLookups& shared);
// The settings record of "C201_CDM." completed with the payment-mode classes, accounts and
// journals (after AddDefaultAccounts).
void CompleteTradeSettings(StagedDossier& dossier, const StepScope& where, SharedLookups& shared);
// Two texts of the settings record of "C201_CDM." cleared.
void ClearSettingsTexts(StagedDossier& dossier, const StepScope& where, SharedLookups& shared);

// ---- Contributions and payments (trade-dossier scope), in place.
// "COTIS_55.": payment codes recoded to letters, cheque and cash modes looked up.
void RecodeContributionCodes(StagedDossier& dossier, const StepScope& where, SharedLookups& shared);
// "VERST_55.": payment codes recoded to letters.
void RecodePaymentCodes(StagedDossier& dossier, const StepScope& where, SharedLookups& shared);
// "VERST_63.": the payment-mode index of cheque and cash payments.
void SetPaymentModeIndexes(StagedDossier& dossier, const StepScope& where, SharedLookups& shared);

// ---- Dossier scope, in place.
// "CPT_G_72.": AccountWord of every account cleared.
void ClearAccountWords(StagedDossier& dossier, const StepScope& where, SharedLookups& shared);
// "JOURN_71.": Word1 of every journal cleared.
void ClearJournalWords(StagedDossier& dossier, const StepScope& where, SharedLookups& shared);

}  // namespace du
