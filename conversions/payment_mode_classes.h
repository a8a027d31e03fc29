// Completing a trade dossier's settings record: the receipt kinds of a record that was never
// completed get their donation flag, journal and account, the last option becomes "O" or
// "N", and every payment mode of the trade dossier gets its class letter.
#pragma once

#include "base/bytes.h"

namespace du {

class LedgerLookups;

// Completes `settings` (a TradeSettingsC201Record) in memory for the trade dossier
// `tradeDossier` (a TradeDossierRecord); the caller writes it back.
void ClassifyPaymentModes(const LedgerLookups& ledger, ConstByteSpan tradeDossier, ByteSpan settings);

}  // namespace du
