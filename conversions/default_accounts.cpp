#include "conversions/default_accounts.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

#include "conversions/account_lookups.h"

namespace du {
namespace {

struct DefaultAccount {
  std::int16_t rowCode;
  std::int32_t shortNumber;  // the argument of DefaultAccountNumber that selects the row
  std::string_view text;     // account number | name | debit line code | credit line code
};

// Every short number not listed below selects the suspense account of row 71.
constexpr std::int32_t kEveryOtherNumber = 0;

// Windows-1252 bytes: \xE0 à, \xE8 è, \xE9 é, \xF4 ô. A literal is split after an escape
// that a hexadecimal digit follows.
// clang-format off
constexpr std::array<DefaultAccount, 19> kDefaultAccounts{{
  // row  short   number   | name                             | debit | credit
  {71, kEveryOtherNumber, "47180000|Compte d'attente"},
  {72,   5112,  "51120000|Ch\xE8ques \xE0 encaisser|CF|DU"},
  {73,    512,  "51200000|Banques|CF|DU"},
  {74,     53,  "53000000|Caisse|CF|DU"},
  {75,    401,  "40100000|Fournisseurs|BV|DX"},
  {76,    411,  "41100000|Clients|BX|DW"},
  {77,  44571,  "44571000|TVA normale collect\xE9" "e|DY|DY"},
  {78, 445711,  "44571100|TVA r\xE9" "duite collect\xE9" "e|DY|DY"},
  {79, 445712,  "44571200|TVA super-r\xE9" "duite collect\xE9" "e|DY|DY"},
  {80,  44566,  "44566000|TVA d\xE9" "duite sur ABS|DY|DY"},
  {81,    754,  "75400000|Collectes, dons manuels|XA1|XA1"},
  {82,    756,  "75600000|Cotisations|XA2|XA2"},
  {83,     12,  "12000000|R\xE9sultat de l'exercice (Exc\xE9" "d)|DI|DI"},
  {84,    129,  "12900000|R\xE9sultat de l'exercice (Perte)|DI|DI"},
  {85,   7588,  "75880000|Prd. divers de gest. courante|FQ|FQ"},
  {86,   6588,  "65880000|Charges diverses gest. courant|GE|GE"},
  {87,     89,  "89000000|Bilan d'ouverture"},
  {88,    891,  "89100000|Bilan de cl\xF4ture"},
  {89,   6811,  "68110000|Dot. aux amt. des immobilisat.|GA|GA"},
}};
// clang-format on

constexpr bool RowsAreInOrder() {
  for (std::size_t i = 0; i < kDefaultAccounts.size(); ++i) {
    if (kDefaultAccounts[i].rowCode != static_cast<std::int16_t>(71 + i)) return false;
  }
  return true;
}
static_assert(RowsAreInOrder());

// Every row starts with an eight-digit account number, and every name fits AccountName.
constexpr bool RowsFitTheAccountRecord() {
  for (const DefaultAccount& row : kDefaultAccounts) {
    const std::size_t first = row.text.find('|');
    if (first != 8 || row.text.substr(0, 8).find_first_not_of("0123456789") != std::string_view::npos) return false;
    const std::size_t second = row.text.find('|', first + 1);
    const std::size_t nameEnd = second == std::string_view::npos ? row.text.size() : second;
    if (nameEnd - first - 1 > GeneralAccountRecord::AccountName.width) return false;
  }
  return true;
}
static_assert(RowsFitTheAccountRecord());

// The account kind of every created account: the character of code 2.
constexpr char kDefaultAccountKind = '\x02';

std::int32_t ToNumber(std::string_view digits) {
  std::int32_t value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return value;
}

}  // namespace

std::string DefaultAccountRow(std::int16_t rowCode) {
  for (const DefaultAccount& row : kDefaultAccounts) {
    if (row.rowCode != rowCode) continue;
    std::string text(row.text);
    std::replace(text.begin(), text.end(), '|', '\t');
    return text;
  }
  return {};
}

std::string GetField(std::string_view text, std::int16_t n, std::string_view separator) {
  if (n <= 0) return {};
  if (separator.empty()) separator = "\t";
  std::vector<std::size_t> separators;
  if (separator.size() == 1) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == separator[0]) separators.push_back(i);
    }
  }
  const auto fields = static_cast<std::int16_t>(separators.size() + 1);
  if (n == 1) return std::string(separators.empty() ? text : text.substr(0, separators.front()));
  if (n == fields) return std::string(text.substr(separators.back() + 1));
  if (n > fields) return {};
  const std::size_t from = separators[static_cast<std::size_t>(n - 2)] + 1;
  return std::string(text.substr(from, separators[static_cast<std::size_t>(n - 1)] - from));
}

std::int32_t DefaultAccountNumber(std::int32_t shortNumber) {
  std::int16_t rowCode = kDefaultAccounts.front().rowCode;
  for (const DefaultAccount& row : kDefaultAccounts) {
    if (row.shortNumber != kEveryOtherNumber && row.shortNumber == shortNumber) rowCode = row.rowCode;
  }
  return ToNumber(GetField(DefaultAccountRow(rowCode), 1, "\t"));
}

void CreateDefaultAccounts(LedgerLookups& ledger) {
  GeneralAccountBytes account{};
  PutText(account, GeneralAccountRecord::AccountText, "");
  PutI16(account, GeneralAccountRecord::AccountWord, 0);
  PutText(account, GeneralAccountRecord::AccountKind, std::string(1, kDefaultAccountKind));
  for (const DefaultAccount& row : kDefaultAccounts) {
    const std::string text = DefaultAccountRow(row.rowCode);
    PutI32(account, GeneralAccountRecord::AccountNumber, ToNumber(GetField(text, 1, "\t")));
    PutText(account, GeneralAccountRecord::AccountName, GetField(text, 2, "\t"));
    PutText(account, GeneralAccountRecord::DebitLineCode, GetField(text, 3, "\t"));
    PutText(account, GeneralAccountRecord::CreditLineCode, GetField(text, 4, "\t"));
    ledger.AddAccountIfMissing(account);
  }
  ledger.PublishAddedAccounts();
}

}  // namespace du
