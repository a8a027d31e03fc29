// The family conversions as the host's releases name them, each the rows of its family in
// the stage plan: for tests and benchmarks that run one family on its own.
#pragma once

#include "plan/stage_plan.h"

namespace du {

inline void ConvertLegacyEntries(Dossier& dossier) { RunFamily(dossier, Family::kLegacyEntries); }
inline void ConvertEntriesTo12(Dossier& dossier) { RunFamily(dossier, Family::kEntriesTo12); }
inline void ConvertEntriesTo13(Dossier& dossier) { RunFamily(dossier, Family::kEntriesTo13); }
inline void ConvertCommercialFiles(Dossier& dossier) { RunFamily(dossier, Family::kCommercialFiles); }
inline void ConvertContributionsAndPayments(Dossier& dossier) { RunFamily(dossier, Family::kContributionsAndPayments); }
inline void ConvertTaxReceiptsTo80(Dossier& dossier) { RunFamily(dossier, Family::kTaxReceipts); }
inline void ResetAccountWords(Dossier& dossier) { RunFamily(dossier, Family::kAccountWords); }
inline void UpdateStructure171(Dossier& dossier) { RunFamily(dossier, Family::kStructure171); }

}  // namespace du
