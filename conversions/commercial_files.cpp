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

#include "conversions/account_lookups.h"
#include "conversions/commercial_records.h"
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

// ------------------------------------------------------------------ byte maps of the copies
// Each new record starts with the whole old record; the rows give the bytes after it.
// clang-format off

// "C995_CLI." to "C202_CLI.": CustomerText36 added.
constexpr std::array kCustomersC995ToC202Map{
  //         new   source      width
  ByteMapRow{390,  Fill(' '),  36},   // CustomerText36
};

// "C202_CLI." to "C203_CLI.": the name-and-address block copied into the second block.
constexpr std::array kCustomersC202ToC203Map{
  ByteMapRow{426,  Old(6),      4},   // SecondTitle        <- Title
  ByteMapRow{430,  Old(10),    35},   // SecondName         <- Name
  ByteMapRow{465,  Old(45),    40},   // SecondAddressLine1 <- AddressLine1
  ByteMapRow{505,  Old(85),    40},   // SecondAddressLine2 <- AddressLine2
  ByteMapRow{545,  Old(125),   40},   // SecondAddressLine3 <- AddressLine3
  ByteMapRow{585,  Fill(0),     1},   // CustomerEndByte
};

// "C994_FCT."/"C994_CMD." to "C203_FCT."/"C203_CMD.": the name-and-address block copied
// into the second block.
constexpr std::array kDocumentsC994ToC203Map{
  ByteMapRow{286,  Old(8),      4},   // SecondTitle        <- Title
  ByteMapRow{290,  Old(12),    35},   // SecondName         <- Name
  ByteMapRow{325,  Old(47),    40},   // SecondAddressLine1 <- AddressLine1
  ByteMapRow{365,  Old(87),    40},   // SecondAddressLine2 <- AddressLine2
  ByteMapRow{405,  Old(127),   40},   // SecondAddressLine3 <- AddressLine3
  ByteMapRow{445,  Fill(0),     1},   // DocumentEndByte
};

// "C203_CLI." to "C204_CLI.": CustomerText25 added.
constexpr std::array kCustomersC203ToC204Map{
  ByteMapRow{586,  Fill(' '),  25},   // CustomerText25
};

// "C992_ART." to "ARTIC_55.".
constexpr std::array kArticlesC992To55Map{
  ByteMapRow{81,   Fill(0),     2},   // ArticleWord = 0
  ByteMapRow{83,   Fill(' '),   7},   // ArticleText
};

// "C983_LFT."/"C991_LCM." to "LGFCT_55."/"LGCMD_55.".
constexpr std::array kLinesC983To55Map{
  ByteMapRow{93,   Fill(0),     2},   // LineWord = 0
};

// "C204_CLI." to "CLIEN_55.".
constexpr std::array kCustomersC204To55Map{
  ByteMapRow{611,  Fill('N'),   1},   // CustomerFlag
  ByteMapRow{612,  Fill(0),     8},   // CustomerValue = 0
};

// The copies of the oldest files. Customers, invoices, orders and articles were counted in
// 16 bits, document lines in 32.
constexpr ConversionStep kCustomersC995ToC202{stem::C995_CLI, stem::C202_CLI, CountWidth::k16, kCustomersC995ToC202Map};
constexpr ConversionStep kCustomersC202ToC203{stem::C202_CLI, stem::C203_CLI, CountWidth::k16, kCustomersC202ToC203Map};
constexpr ConversionStep kInvoicesC994ToC203{stem::C994_FCT, stem::C203_FCT, CountWidth::k16, kDocumentsC994ToC203Map};
constexpr ConversionStep kOrdersC994ToC203{stem::C994_CMD, stem::C203_CMD, CountWidth::k16, kDocumentsC994ToC203Map};
constexpr ConversionStep kCustomersC203ToC204{stem::C203_CLI, stem::C204_CLI, CountWidth::k16, kCustomersC203ToC204Map};
constexpr ConversionStep kArticlesC992To55{stem::C992_ART, stem::ARTIC_55, CountWidth::k16, kArticlesC992To55Map};
constexpr ConversionStep kInvoiceLinesC983To55{stem::C983_LFT, stem::LGFCT_55, CountWidth::k32, kLinesC983To55Map};
constexpr ConversionStep kOrderLinesC991To55{stem::C991_LCM, stem::LGCMD_55, CountWidth::k32, kLinesC983To55Map};
constexpr ConversionStep kCustomersC204To55{stem::C204_CLI, stem::CLIEN_55, CountWidth::k16, kCustomersC204To55Map};
// clang-format on

static_assert(MapIsComplete(kCustomersC995ToC202) && MapIsComplete(kCustomersC202ToC203) &&
              MapIsComplete(kInvoicesC994ToC203) && MapIsComplete(kOrdersC994ToC203) &&
              MapIsComplete(kCustomersC203ToC204) && MapIsComplete(kArticlesC992To55) &&
              MapIsComplete(kInvoiceLinesC983To55) && MapIsComplete(kOrderLinesC991To55) &&
              MapIsComplete(kCustomersC204To55));
static_assert(kCustomersC202ToC203Map[0].newOffset == Customer55Record::SecondTitle.offset &&
              kCustomersC202ToC203Map[0].source.oldOffset == Customer55Record::Title.offset &&
              kCustomersC202ToC203Map[5].newOffset == Customer55Record::CustomerEndByte.offset);
static_assert(kDocumentsC994ToC203Map[0].newOffset == DocumentC203Record::SecondTitle.offset &&
              kDocumentsC994ToC203Map[0].source.oldOffset == DocumentC203Record::Title.offset &&
              kDocumentsC994ToC203Map[5].newOffset == DocumentC203Record::DocumentEndByte.offset);

// ------------------------------------------------------------------ customer texts re-cut

constexpr Byte kTab = 9;

std::string_view WithoutTrailingSpaces(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

// The older variant of a customer's texts becomes the newer one: CustomerText30A widened to
// the 45-character text, the other three texts joined by tabs into the 75-character text.
void RecutCustomerTexts(ConstByteSpan oldRecord, ByteSpan newRecord) {
  std::copy(oldRecord.begin(), oldRecord.end(), newRecord.begin());
  const auto trimmed = [&oldRecord](const Member& text) {
    return std::string(WithoutTrailingSpaces(GetText(oldRecord, text)));
  };
  PutText(newRecord, Customer55Record::CustomerText45, GetText(oldRecord, CustomerOlderTexts::CustomerText30A));
  PutText(newRecord, Customer55Record::CustomerLines75,
          trimmed(CustomerOlderTexts::CustomerText30B) + '\t' + trimmed(CustomerOlderTexts::CustomerText30C) + '\t' +
              trimmed(CustomerOlderTexts::CustomerText30D));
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

void ConvertCommercialFiles(Dossier& dossier) {
  OpenDataFile(dossier, DataFile::kTradeDossiers);
  if (dossier.dataVersion < 63) ConvertOldestFiles(dossier);
  if (dossier.dataVersion < 64) ClearSettingsTexts(dossier);
  if (dossier.dataVersion < 65) AppendCollectionWords(dossier);
}

}  // namespace du
