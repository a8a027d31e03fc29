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
#include "conversions/commercial_records.h"
#include "conversions/commercial_steps.h"
#include "conversions/conversion_step.h"
#include "conversions/default_accounts.h"
#include "conversions/dossier_loops.h"
#include "conversions/families.h"
#include "conversions/payment_mode_classes.h"
#include "conversions/record_rewrite.h"
#include "conversions/resize_records.h"
#include "records/data_files.h"
#include "records/record_file.h"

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
  CopyRecords(dossier.fs, {path, Customer55Record::kLengthC204, path, Customer55Record::kLengthC204, CountWidth::k16},
              RecutCustomerTexts);
  dossier.progress.BetweenFiles();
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
  RewriteRecords(dossier.fs, FileName(dossier, stem::C201_CDM), TradeSettingsC201Record::kLength, changes);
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
  ForEachTradeDossier(dossier, [&] { RunConversionStep(dossier, kCustomersC995ToC202); });
  ForEachTradeDossier(dossier, [&] { RunConversionStep(dossier, kCustomersC202ToC203); });
  ForEachTradeDossier(dossier, [&] {
    RunConversionStep(dossier, kInvoicesC994ToC203);
    RunConversionStep(dossier, kOrdersC994ToC203);
  });
  ForEachTradeDossier(dossier, [&] { RunConversionStep(dossier, kCustomersC203ToC204); });
  ForEachTradeDossier(dossier, [&] { RecutCustomerFile(dossier); });
  ForEachTradeDossier(dossier, [&] { RunConversionStep(dossier, kArticlesC992To55); });
  ForEachTradeDossier(dossier, [&] {
    RunConversionStep(dossier, kInvoiceLinesC983To55);
    RunConversionStep(dossier, kOrderLinesC991To55);
  });
  ForEachTradeDossier(dossier, [&] { RunConversionStep(dossier, kCustomersC204To55); });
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

// Collections and deposits get CollectionWord3 = 0 appended (two zero bytes).
void AppendCollectionWords(Dossier& dossier) {
  ForEachTradeDossier(dossier, [&] {
    ResizeRecords(dossier, FileName(dossier, stem::C983_REC), 60, FileName(dossier, stem::RECOU_70), 62, 61, 0);
    ResizeRecords(dossier, FileName(dossier, stem::C991_ACP), 60, FileName(dossier, stem::ACOMP_70), 62, 61, 0);
  });
}

}  // namespace

// CustomerText30A widened to the 45-character text, the other three texts joined by tabs into
// the 75-character text. Record by record over the whole file: no text is allocated.
void RecutCustomerTexts(ConstByteSpan oldRecord, ByteSpan newRecord) {
  using Older = CustomerOlderTexts;
  std::copy(oldRecord.begin(), oldRecord.end(), newRecord.begin());
  PutText(newRecord, Customer55Record::CustomerText45, TextOf(oldRecord, Older::CustomerText30A));
  // Two tabs whatever the texts hold; PutText cuts the joined text to its 75 characters.
  std::array<char, 3 * Older::CustomerText30B.width + 2> joined{};
  std::size_t used = 0;
  for (const Member* text : {&Older::CustomerText30B, &Older::CustomerText30C, &Older::CustomerText30D}) {
    if (text != &Older::CustomerText30B) joined[used++] = '\t';
    const std::string_view trimmed = WithoutTrailingSpaces(TextOf(oldRecord, *text));
    std::copy(trimmed.begin(), trimmed.end(), joined.begin() + static_cast<std::ptrdiff_t>(used));
    used += trimmed.size();
  }
  PutText(newRecord, Customer55Record::CustomerLines75, std::string_view(joined.data(), used));
}

void ConvertCommercialFiles(Dossier& dossier) {
  OpenDataFile(dossier, DataFile::kTradeDossiers);
  if (dossier.dataVersion < 63) ConvertOldestFiles(dossier);
  if (dossier.dataVersion < 64) ClearSettingsTexts(dossier);
  if (dossier.dataVersion < 65) AppendCollectionWords(dossier);
}

}  // namespace du
