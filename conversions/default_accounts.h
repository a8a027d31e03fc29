// The default chart of accounts: the nineteen general accounts every dossier of the oldest
// releases is given (banks, cash, customers, suppliers, VAT, donations, results, ...), and
// the translation of a short account number such as 411 into its default account 41100000.
#pragma once

#include <cstdint>

namespace du {

class LedgerLookups;

// The account number of the default account of `shortNumber`: 411 gives 41100000; a number
// that has no row of its own gives the suspense account 47180000.
std::int32_t DefaultAccountNumber(std::int32_t shortNumber);

// Adds every default account the general-account file lacks, in row order, and publishes
// the file once.
void CreateDefaultAccounts(LedgerLookups& ledger);

}  // namespace du
