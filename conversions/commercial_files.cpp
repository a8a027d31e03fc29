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
#include "conversions/default_accounts.h"
#include "conversions/dossier_loops.h"
#include "conversions/edit_records.h"
#include "conversions/families.h"
#include "conversions/guarded_copy.h"
#include "conversions/payment_mode_classes.h"
#include "conversions/resize_records.h"
#include "records/data_files.h"
#include "records/record_file.h"
#include "records/replace_records.h"

namespace du {
namespace {

// ------------------------------------------------------------------ byte maps of the copies
// Each new record starts with the whole old record, and the rules after it give the members
// the new release added.

using Customer = Customer55Record;
using Document = DocumentC203Record;
using Article = Article55Record;
using Line = DocumentLine55Record;

// "C995_CLI." to "C202_CLI.": CustomerText36 added.
constexpr std::array kCustomersC995ToC202Rules{
    Keep(Through(Customer::CustomerText1, Customer::CustomerLines75)),
    Constant(Customer::CustomerText36, ""),  // empty
};

// "C202_CLI." to "C203_CLI.": the name-and-address block copied into the second block.
constexpr std::array kCustomersC202ToC203Rules{
    Keep(Through(Customer::CustomerText1, Customer::CustomerText36)),
    Copy(Customer::SecondTitle, Customer::Title),
    Copy(Customer::SecondName, Customer::Name),
    Copy(Customer::SecondAddressLine1, Customer::AddressLine1),
    Copy(Customer::SecondAddressLine2, Customer::AddressLine2),
    Copy(Customer::SecondAddressLine3, Customer::AddressLine3),
    Zeros(Customer::CustomerEndByte),  // a zero byte
};

// "C994_FCT."/"C994_CMD." to "C203_FCT."/"C203_CMD.": the name-and-address block copied
// into the second block.
constexpr std::array kDocumentsC994ToC203Rules{
    Keep(Through(Document::DocumentText1, Document::DocumentBytes2)),
    Copy(Document::SecondTitle, Document::Title),
    Copy(Document::SecondName, Document::Name),
    Copy(Document::SecondAddressLine1, Document::AddressLine1),
    Copy(Document::SecondAddressLine2, Document::AddressLine2),
    Copy(Document::SecondAddressLine3, Document::AddressLine3),
    Zeros(Document::DocumentEndByte),  // a zero byte
};

// "C203_CLI." to "C204_CLI.": CustomerText25 added.
constexpr std::array kCustomersC203ToC204Rules{
    Keep(Through(Customer::CustomerText1, Customer::CustomerEndByte)),
    Constant(Customer::CustomerText25, ""),  // empty
};

// "C992_ART." to "ARTIC_55.".
constexpr std::array kArticlesC992To55Rules{
    Keep(Article::ArticleBytes1),
    Zeros(Article::ArticleWord),  // = 0
    Constant(Article::ArticleText, ""),  // empty
};

// "C983_LFT."/"C991_LCM." to "LGFCT_55."/"LGCMD_55.".
constexpr std::array kLinesC983To55Rules{
    Keep(Line::LineBytes1),
    Zeros(Line::LineWord),  // = 0
};

// "C204_CLI." to "CLIEN_55.".
constexpr std::array kCustomersC204To55Rules{
    Keep(Through(Customer::CustomerText1, Customer::CustomerText25)),
    Constant(Customer::CustomerFlag, "N"),  // "N": no
    Zeros(Customer::CustomerValue),  // = 0
};

// The copies of the oldest files. Customers, invoices, orders and articles were counted in
// 16 bits, document lines in 32.
// clang-format off
constexpr ConversionStep kCustomersC995ToC202{stem::C995_CLI, stem::C202_CLI, CountWidth::k16, kCustomersC995ToC202Rules};
constexpr ConversionStep kCustomersC202ToC203{stem::C202_CLI, stem::C203_CLI, CountWidth::k16, kCustomersC202ToC203Rules};
constexpr ConversionStep kInvoicesC994ToC203{stem::C994_FCT, stem::C203_FCT, CountWidth::k16, kDocumentsC994ToC203Rules};
constexpr ConversionStep kOrdersC994ToC203{stem::C994_CMD, stem::C203_CMD, CountWidth::k16, kDocumentsC994ToC203Rules};
constexpr ConversionStep kCustomersC203ToC204{stem::C203_CLI, stem::C204_CLI, CountWidth::k16, kCustomersC203ToC204Rules};
constexpr ConversionStep kArticlesC992To55{stem::C992_ART, stem::ARTIC_55, CountWidth::k16, kArticlesC992To55Rules};
constexpr ConversionStep kInvoiceLinesC983To55{stem::C983_LFT, stem::LGFCT_55, CountWidth::k32, kLinesC983To55Rules};
constexpr ConversionStep kOrderLinesC991To55{stem::C991_LCM, stem::LGCMD_55, CountWidth::k32, kLinesC983To55Rules};
constexpr ConversionStep kCustomersC204To55{stem::C204_CLI, stem::CLIEN_55, CountWidth::k16, kCustomersC204To55Rules};
// clang-format on

static_assert(MapsExactly(kCustomersC995ToC202) && MapsExactly(kCustomersC202ToC203) &&
              MapsExactly(kInvoicesC994ToC203) && MapsExactly(kOrdersC994ToC203) &&
              MapsExactly(kCustomersC203ToC204) && MapsExactly(kArticlesC992To55) &&
              MapsExactly(kInvoiceLinesC983To55) && MapsExactly(kOrderLinesC991To55) &&
              MapsExactly(kCustomersC204To55));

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

// Collections and deposits get CollectionWord3 = 0 appended (two zero bytes after the 60 of
// the old record).
constexpr FileResize kCollectionsC983To70{stem::C983_REC, stem::RECOU_70, 61, 0};
constexpr FileResize kDepositsC991To70{stem::C991_ACP, stem::ACOMP_70, 61, 0};
static_assert(stem::C983_REC.recordLength == 60 && stem::RECOU_70.recordLength == 62);
static_assert(stem::C991_ACP.recordLength == 60 && stem::ACOMP_70.recordLength == 62);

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
