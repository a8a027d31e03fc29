// The steps of the commercial-management conversion that are more than a table: the re-cut
// of the customers' texts, the default general accounts, and each trade dossier's settings
// record completed or cleared. The copies of the oldest files are tables
// (conversions/tables_commercial.h).
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <array>
#include <string>
#include <string_view>

#include "conversions/account_lookups.h"
#include "conversions/default_accounts.h"
#include "conversions/edit_records.h"
#include "conversions/procedures.h"
#include "conversions/payment_mode_classes.h"
#include "layouts/commercial_records.h"
#include "records/record_file.h"
#include "records/record_change.h"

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
void RecutTexts(ByteSpan customer) {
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
void RecutCustomerFile(StagedDossier& dossier, const StepScope& where) {
  const std::string path = FileName(dossier, stem::C204_CLI, where);
  std::array<Byte, Customer55Record::kLengthC204> first{};
  {
    RecordFile customers = dossier.change.ReadRecords(path, Customer55Record::kLengthC204);
    if (customers.Count16() == 0) return;
    customers.Read(1, first);
  }
  const ConstByteSpan lines = Bytes(ConstByteSpan(first), Customer55Record::CustomerLines75);
  if (std::find(lines.begin(), lines.end(), kTab) != lines.end()) return;

  BusyPointer busy(dossier.progress);
  EditRecords(dossier, path, Customer55Record::kLengthC204, RecutTexts, EditReads::kRecordOnly);
}

// ------------------------------------------------------------------ settings

using SettingsBytes = std::array<Byte, TradeSettingsC201Record::kLength>;

// The settings record of a trade dossier; the file is created empty when missing, and a
// missing record reads as zero bytes.
SettingsBytes ReadTradeSettings(StagedDossier& dossier, const StepScope& where) {
  SettingsBytes settings{};
  const std::string path = FileName(dossier, stem::C201_CDM, where);
  dossier.change.ReadRecords(path, stem::C201_CDM.recordLength).Read(1, settings);
  return settings;
}

void WriteTradeSettings(StagedDossier& dossier, const StepScope& where, const SettingsBytes& settings) {
  const std::array changes{RecordChange{1, settings}};
  const std::string path = FileName(dossier, stem::C201_CDM, where);
  dossier.change.ReplaceRecords(path, TradeSettingsC201Record::kLength, changes);
}

}  // namespace

void RecutCustomerTexts(StagedDossier& dossier, const StepScope& where, SharedLookups& /*shared*/) {
  RecutCustomerFile(dossier, where);
}

// Adds the default accounts (also to a dossier without trade dossiers); the trade dossiers'
// settings are completed after it with the same lookups.
void AddDefaultAccounts(StagedDossier& dossier, const StepScope& /*where*/, SharedLookups& shared) {
  shared.ledger = std::make_unique<LedgerLookups>(dossier);
  CreateDefaultAccounts(*shared.ledger);
}

void CompleteTradeSettings(StagedDossier& dossier, const StepScope& where, SharedLookups& shared) {
  if (!shared.ledger) throw std::logic_error("trade settings completed before the default accounts were added");
  SettingsBytes settings = ReadTradeSettings(dossier, where);
  ClassifyPaymentModes(*shared.ledger, where.tradeDossier, settings);
  WriteTradeSettings(dossier, where, settings);
}

void ClearSettingsTexts(StagedDossier& dossier, const StepScope& where, SharedLookups& /*shared*/) {
  SettingsBytes settings = ReadTradeSettings(dossier, where);
  PutText(settings, TradeSettingsC201Record::SettingsText1, "");
  PutText(settings, TradeSettingsC201Record::SettingsText2, "");
  WriteTradeSettings(dossier, where, settings);
}

}  // namespace du
