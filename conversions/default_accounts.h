// The default chart of accounts: the nineteen general accounts every dossier of the oldest
// releases is given (banks, cash, customers, suppliers, VAT, donations, results, ...), and
// the translation of a short account number such as 411 into its default account 41100000.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace du {

class LedgerLookups;

// The text of default-account row 71 to 89, fields separated by tab characters: account
// number, account name and, in most rows, the debit and credit line codes (Windows-1252).
// Another row code gives the empty text.
std::string DefaultAccountRow(std::int16_t rowCode);

// Field `n` (from 1) of `text` split at every `separator` character (a tab when empty; a
// separator of more than one character never matches). A field beyond the last, or n below
// 1, is empty.
std::string GetField(std::string_view text, std::int16_t n, std::string_view separator);

// The account number of the default account of `shortNumber`: 411 gives 41100000; a number
// that has no row of its own gives the suspense account 47180000.
std::int32_t DefaultAccountNumber(std::int32_t shortNumber);

// Adds every default account the general-account file lacks, in row order, and publishes
// the file once.
void CreateDefaultAccounts(LedgerLookups& ledger);

}  // namespace du
