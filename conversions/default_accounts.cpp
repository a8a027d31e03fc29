#include "conversions/default_accounts.h"

#include <array>
#include <string>
#include <vector>

#include "conversions/account_lookups.h"

namespace du {
namespace {

struct DefaultAccount {
  std::int16_t rowCode;
  std::int32_t shortNumber;    // the argument of DefaultAccountNumber that selects the row
  std::int32_t accountNumber;  // eight digits
  std::string_view name;
  std::string_view debitLineCode;   // empty in the rows without line codes
  std::string_view creditLineCode;
};

// Every short number not listed below selects the suspense account of row 71.
constexpr std::int32_t kEveryOtherNumber = 0;

// Windows-1252 bytes: \xE0 à, \xE8 è, \xE9 é, \xF4 ô. A literal is split after an escape
// that a hexadecimal digit follows.
// clang-format off
constexpr std::array<DefaultAccount, 19> kDefaultAccounts{{
  // row  short    number    name                                       debit  credit
  {71, kEveryOtherNumber, 47180000, "Compte d'attente",                   "",    ""},
  {72,   5112, 51120000, "Ch\xE8ques \xE0 encaisser",                    "CF",  "DU"},
  {73,    512, 51200000, "Banques",                                      "CF",  "DU"},
  {74,     53, 53000000, "Caisse",                                       "CF",  "DU"},
  {75,    401, 40100000, "Fournisseurs",                                 "BV",  "DX"},
  {76,    411, 41100000, "Clients",                                      "BX",  "DW"},
  {77,  44571, 44571000, "TVA normale collect\xE9" "e",                  "DY",  "DY"},
  {78, 445711, 44571100, "TVA r\xE9" "duite collect\xE9" "e",            "DY",  "DY"},
  {79, 445712, 44571200, "TVA super-r\xE9" "duite collect\xE9" "e",      "DY",  "DY"},
  {80,  44566, 44566000, "TVA d\xE9" "duite sur ABS",                    "DY",  "DY"},
  {81,    754, 75400000, "Collectes, dons manuels",                      "XA1", "XA1"},
  {82,    756, 75600000, "Cotisations",                                  "XA2", "XA2"},
  {83,     12, 12000000, "R\xE9sultat de l'exercice (Exc\xE9" "d)",      "DI",  "DI"},
  {84,    129, 12900000, "R\xE9sultat de l'exercice (Perte)",            "DI",  "DI"},
  {85,   7588, 75880000, "Prd. divers de gest. courante",                "FQ",  "FQ"},
  {86,   6588, 65880000, "Charges diverses gest. courant",               "GE",  "GE"},
  {87,     89, 89000000, "Bilan d'ouverture",                            "",    ""},
  {88,    891, 89100000, "Bilan de cl\xF4ture",                          "",    ""},
  {89,   6811, 68110000, "Dot. aux amt. des immobilisat.",               "GA",  "GA"},
}};
// clang-format on

constexpr bool RowsAreInOrder() {
  for (std::size_t i = 0; i < kDefaultAccounts.size(); ++i) {
    if (kDefaultAccounts[i].rowCode != static_cast<std::int16_t>(71 + i)) return false;
  }
  return true;
}
static_assert(RowsAreInOrder());

// Every account number has eight digits, and every name and line code fits its member.
constexpr bool RowsFitTheAccountRecord() {
  for (const DefaultAccount& row : kDefaultAccounts) {
    if (row.accountNumber < 10000000 || row.accountNumber > 99999999) return false;
    if (row.name.size() > GeneralAccountRecord::AccountName.width) return false;
    if (row.debitLineCode.size() > GeneralAccountRecord::DebitLineCode.width) return false;
    if (row.creditLineCode.size() > GeneralAccountRecord::CreditLineCode.width) return false;
    if (row.debitLineCode.empty() != row.creditLineCode.empty()) return false;
  }
  return true;
}
static_assert(RowsFitTheAccountRecord());

// The account kind of every created account: the character of code 2.
constexpr char kDefaultAccountKind = '\x02';

}  // namespace

std::int32_t DefaultAccountNumber(std::int32_t shortNumber) {
  std::int32_t number = kDefaultAccounts.front().accountNumber;
  for (const DefaultAccount& row : kDefaultAccounts) {
    if (row.shortNumber != kEveryOtherNumber && row.shortNumber == shortNumber) number = row.accountNumber;
  }
  return number;
}

void CreateDefaultAccounts(LedgerLookups& ledger) {
  GeneralAccountBytes account{};
  PutText(account, GeneralAccountRecord::AccountText, "");
  PutI16(account, GeneralAccountRecord::AccountWord, 0);
  PutText(account, GeneralAccountRecord::AccountKind, std::string(1, kDefaultAccountKind));
  for (const DefaultAccount& row : kDefaultAccounts) {
    PutI32(account, GeneralAccountRecord::AccountNumber, row.accountNumber);
    PutText(account, GeneralAccountRecord::AccountName, row.name);
    PutText(account, GeneralAccountRecord::DebitLineCode, row.debitLineCode);
    PutText(account, GeneralAccountRecord::CreditLineCode, row.creditLineCode);
    ledger.AddAccountIfMissing(account);
  }
  ledger.PublishAddedAccounts();
}

}  // namespace du
