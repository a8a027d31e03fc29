// The family conversions the driver calls at their places in the stages. Each takes the
// dossier and returns nothing; each opens, converts and closes its own files.
#pragma once

#include "records/dossier.h"

namespace du {

void ConvertLegacyEntries(Dossier& dossier);             // entries and lines of the first releases
void ConvertEntriesTo12(Dossier& dossier);               // entries to release 12, voucher renumbering
void ConvertEntriesTo13(Dossier& dossier);               // entries and lines to release 13
void ConvertCommercialFiles(Dossier& dossier);           // customers, invoices, orders, articles, ...
void ConvertContributionsAndPayments(Dossier& dossier);  // contributions and payments
void ConvertTaxReceiptsTo80(Dossier& dossier);           // tax receipts
void ResetAccountWords(Dossier& dossier);                // general-accounts fix of "CPT_G_72."
void UpdateStructure171(Dossier& dossier);               // the release 17.1 structure update

}  // namespace du
