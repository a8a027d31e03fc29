// The family conversions as the host's releases name them, each the rows of its family in
// the stage plan: for tests and benchmarks that run one family on its own.
#pragma once

#include "plan/stage_plan.h"

namespace du {

inline void ConvertLegacyEntries(StagedDossier& dossier) { RunFamily(dossier, Family::kLegacyEntries); }
inline void ConvertEntriesTo12(StagedDossier& dossier) { RunFamily(dossier, Family::kEntriesTo12); }
inline void ConvertEntriesTo13(StagedDossier& dossier) { RunFamily(dossier, Family::kEntriesTo13); }
inline void ConvertCommercialFiles(StagedDossier& dossier) { RunFamily(dossier, Family::kCommercialFiles); }
inline void ConvertContributionsAndPayments(StagedDossier& dossier) { RunFamily(dossier, Family::kContributionsAndPayments); }
inline void ConvertTaxReceiptsTo80(StagedDossier& dossier) { RunFamily(dossier, Family::kTaxReceipts); }
inline void ResetAccountWords(StagedDossier& dossier) { RunFamily(dossier, Family::kAccountWords); }
inline void UpdateStructure171(StagedDossier& dossier) { RunFamily(dossier, Family::kStructure171); }

}  // namespace du
