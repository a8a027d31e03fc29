// The commercial-management files of the oldest releases, brought to the layouts the later
// stages widen: customers to "CLIEN_55.", invoices and orders to "C203_FCT."/"C203_CMD.",
// articles to "ARTIC_55.", document lines to "LGFCT_55."/"LGCMD_55.", collections and
// deposits to "RECOU_70."/"ACOMP_70."; on the way the default general accounts are added and
// each trade dossier's settings record is completed.
//
// Three phases, by the dossier's data version: below 63 the conversions of the oldest files
// (each step a pass over every trade dossier, finished before the next step starts), below
// 64 the clearing of two settings texts, below 65 the collections and deposits.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "conversions/account_lookups.h"
#include "conversions/default_accounts.h"
#include "conversions/dossier_loops.h"
#include "conversions/edit_records.h"
#include "conversions/families.h"
#include "conversions/guarded_copy.h"
#include "conversions/payment_mode_classes.h"
#include "conversions/resize_records.h"
#include "conversions/tables_commercial.h"
#include "records/data_files.h"
#include "records/record_file.h"
#include "records/replace_records.h"

namespace du {
namespace {

// ------------------------------------------------------------------ customer texts re-cut

constexpr Byte kTab = 9;

// The bytes of a text member, as characters, without a copy.
std::string_view TextOf(ConstByteSpan record, const Member& text) {
  const ConstByteSpan bytes = Bytes(record, text);
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::string_view WithoutTrailingSpaces(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

// The older variant of a customer's texts becomes the newer one, in place: CustomerText30A
// widened to the 45-character text, the other three texts joined by tabs into the
// 75-character text. No text is allocated, as the re-cut runs over every customer.
void RecutCustomerTexts(ByteSpan customer) {
  using Older = CustomerOlderTexts;
  // The three texts are joined before the wider first text overwrites the start of them.
  std::array<char, 3 * Older::CustomerText30B.width + 2> joined{};
  std::size_t used = 0;
  const auto append = [&joined, &used](std::string_view part) {
    std::copy(part.begin(), part.end(), joined.begin() + static_cast<std::ptrdiff_t>(used));
    used += part.size();
  };
  append(WithoutTrailingSpaces(TextOf(customer, Older::CustomerText30B)));
  append("\t");
  append(WithoutTrailingSpaces(TextOf(customer, Older::CustomerText30C)));
  append("\t");
  append(WithoutTrailingSpaces(TextOf(customer, Older::CustomerText30D)));

  // CustomerText45 starts where CustomerText30A is: its 30 characters stay, spaces follow.
  const ByteSpan widened = Bytes(customer, Customer55Record::CustomerText45).subspan(Older::CustomerText30A.width);
  std::fill(widened.begin(), widened.end(), kSpace);
  // PutText cuts the joined texts to their 75 characters.
  PutText(customer, Customer55Record::CustomerLines75, std::string_view(joined.data(), used));
}

// "C204_CLI." of the older variant is re-cut in place. The variant is told by record 1: a tab
// in its 75-character text marks a file already re-cut. The file is published whole, so a
// run that stops midway leaves it all in the older variant, to be re-cut again.
void RecutCustomerFile(Dossier& dossier) {
  const std::string path = FileName(dossier, stem::C204_CLI);
  std::array<Byte, Customer55Record::kLengthC204> first{};
  {
    RecordFile customers(dossier.fs, path, Customer55Record::kLengthC204);
    if (customers.Count16() == 0) return;
    customers.Read(1, first);
  }
  const ConstByteSpan lines = Bytes(ConstByteSpan(first), Customer55Record::CustomerLines75);
  if (std::find(lines.begin(), lines.end(), kTab) != lines.end()) return;

  BusyPointer busy(dossier.progress);
  EditRecords(dossier, path, Customer55Record::kLengthC204, RecutCustomerTexts, EditReads::kRecordOnly);
}

// ------------------------------------------------------------------ settings

using SettingsBytes = std::array<Byte, TradeSettingsC201Record::kLength>;

SettingsBytes ReadTradeSettings(Dossier& dossier) {
  SettingsBytes settings{};
  OpenDataFile(dossier, DataFile::kTradeSettings).Read(1, settings);
  return settings;
}

void WriteTradeSettings(Dossier& dossier, const SettingsBytes& settings) {
  const std::array changes{RecordChange{1, settings}};
  ReplaceRecords(dossier.fs, FileName(dossier, stem::C201_CDM), TradeSettingsC201Record::kLength, changes);
}

// Adds the default accounts (also to a dossier without trade dossiers), then completes each
// trade dossier's settings record.
void CompleteAccountsAndSettings(Dossier& dossier) {
  LedgerLookups ledger(dossier);
  CreateDefaultAccounts(ledger);
  ForEachTradeDossier(dossier, [&] {
    SettingsBytes settings = ReadTradeSettings(dossier);
    ClassifyPaymentModes(ledger, dossier.tradeDossier, settings);
    WriteTradeSettings(dossier, settings);
  });
}

// ------------------------------------------------------------------ the three phases

void ConvertOldestFiles(Dossier& dossier) {
  ForEachTradeDossier(dossier, [&] { GuardedCopy(dossier, kCustomersC995ToC202); });
  ForEachTradeDossier(dossier, [&] { GuardedCopy(dossier, kCustomersC202ToC203); });
  ForEachTradeDossier(dossier, [&] {
    GuardedCopy(dossier, kInvoicesC994ToC203);
    GuardedCopy(dossier, kOrdersC994ToC203);
  });
  ForEachTradeDossier(dossier, [&] { GuardedCopy(dossier, kCustomersC203ToC204); });
  ForEachTradeDossier(dossier, [&] { RecutCustomerFile(dossier); });
  ForEachTradeDossier(dossier, [&] { GuardedCopy(dossier, kArticlesC992To55); });
  ForEachTradeDossier(dossier, [&] {
    GuardedCopy(dossier, kInvoiceLinesC983To55);
    GuardedCopy(dossier, kOrderLinesC991To55);
  });
  ForEachTradeDossier(dossier, [&] { GuardedCopy(dossier, kCustomersC204To55); });
  CompleteAccountsAndSettings(dossier);
}

void ClearSettingsTexts(Dossier& dossier) {
  ForEachTradeDossier(dossier, [&] {
    SettingsBytes settings = ReadTradeSettings(dossier);
    PutText(settings, TradeSettingsC201Record::SettingsText1, "");
    PutText(settings, TradeSettingsC201Record::SettingsText2, "");
    WriteTradeSettings(dossier, settings);
  });
}

void AppendCollectionWords(Dossier& dossier) {
  ForEachTradeDossier(dossier, [&] {
    ResizeRecords(dossier, kCollectionsC983To70);
    ResizeRecords(dossier, kDepositsC991To70);
  });
}

}  // namespace

void ConvertCommercialFiles(Dossier& dossier) {
  OpenDataFile(dossier, DataFile::kTradeDossiers);
  if (dossier.dataVersion < 63) ConvertOldestFiles(dossier);
  if (dossier.dataVersion < 64) ClearSettingsTexts(dossier);
  if (dossier.dataVersion < 65) AppendCollectionWords(dossier);
}

}  // namespace du
