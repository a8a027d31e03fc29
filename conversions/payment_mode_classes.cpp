#include "conversions/payment_mode_classes.h"

#include <array>
#include <string>

#include "conversions/account_lookups.h"
#include "layouts/commercial_records.h"
#include "conversions/default_accounts.h"
#include "conversions/text_helpers.h"
#include "layouts/shared_records.h"

namespace du {
namespace {

using Settings = TradeSettingsC201Record;

bool IsYesOrNo(Byte flag) { return flag == 'O' || flag == 'N'; }

// The payment class of a mode from the first two letters of its name, upper-cased:
// cheques and transfers "C", cash "E", anything else "A".
char PaymentClass(const std::string& modeName) {
  const std::string start = UpperCase1252(std::string_view(modeName).substr(0, 2));
  if (start == "CH" || start == "VI") return 'C';
  if (start == "ES") return 'E';
  return 'A';
}

// The journal, account and donation flag of each receipt kind of a record never completed.
void SetReceiptKindDefaults(const LedgerLookups& ledger, ByteSpan settings) {
  const std::int16_t suspense = ledger.AccountIndex(DefaultAccountNumber(4718));
  for (std::size_t k = 0; k < Settings::kReceiptKinds; ++k) {
    const std::string label = GetText(settings, Settings::ReceiptLabel(k), Settings::kLabelWidth);
    const bool donation = LowerCase1252(label).find("don") != std::string::npos;
    settings[Settings::ReceiptDonationFlag(k)] = donation ? 'O' : 'N';
    PutI16(settings, Settings::ReceiptJournal(k), 1);
    PutI16(settings, Settings::ReceiptOption(2 * k), 1);
  }

  // The account of each receipt kind: cheques to cash, cash, suspense, customers, suspense, suspense.
  const std::array<std::int16_t, Settings::kReceiptKinds> accounts{
      ledger.AccountIndex(DefaultAccountNumber(5112)), ledger.AccountIndex(DefaultAccountNumber(53)), suspense,
      ledger.AccountIndex(DefaultAccountNumber(411)),  suspense,                                      suspense};
  for (std::size_t k = 0; k < Settings::kReceiptKinds; ++k) {
    PutI16(settings, Settings::ReceiptAccount(2 * k), accounts[k]);
  }

  // Cheques go to the journal "CE", cash to "CA"; a missing journal gives journal 1.
  const std::int16_t chequeJournal = ledger.JournalIndex("CE");
  const std::int16_t cashJournal = ledger.JournalIndex("CA");
  PutI16(settings, Settings::ReceiptJournal(0), chequeJournal != 0 ? chequeJournal : std::int16_t{1});
  PutI16(settings, Settings::ReceiptJournal(1), cashJournal != 0 ? cashJournal : std::int16_t{1});
}

}  // namespace

void ClassifyPaymentModes(const LedgerLookups& ledger, ConstByteSpan tradeDossier, ByteSpan settings) {
  if (!IsYesOrNo(settings[Settings::ReceiptDonationFlag(0)])) SetReceiptKindDefaults(ledger, settings);

  if (!IsYesOrNo(settings[Settings::SettingsOption.offset])) PutText(settings, Settings::SettingsOption, "N");

  for (std::size_t i = 0; i < TradeDossierRecord::kPaymentModeCount; ++i) {
    settings[Settings::PaymentModeClasses.offset + i] =
        static_cast<Byte>(PaymentClass(TradeDossierRecord::PaymentModeName(tradeDossier, i)));
  }
}

}  // namespace du
