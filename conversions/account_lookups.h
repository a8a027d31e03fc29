// The general-account and journal files while the default accounts are added and the trade
// dossiers' settings completed: account record numbers from account numbers, journal record
// numbers from codes, and accounts added where missing.
//
// The counts (AccountCount, JournalCount) are 16-bit, as the old releases held them. The
// account numbers and journal codes are read once when the files are opened; accounts added
// since are kept here and published together by PublishAddedAccounts, so the general-account
// file is either as it was or holds every added account.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "conversions/dossier.h"
#include "layouts/ledger_records.h"

namespace du {

using GeneralAccountBytes = std::array<Byte, GeneralAccountRecord::kLength>;

class LedgerLookups {
 public:
  // Opens the dossier's general-account file and then its journal file, creating missing
  // ones empty, and takes their record counts. A file of more than 32767 records ends the run.
  explicit LedgerLookups(StagedDossier& dossier);

  std::int16_t AccountCount() const { return accountCount_; }
  std::int16_t JournalCount() const { return static_cast<std::int16_t>(journalCodes_.size()); }

  // The AccountNumber of a record of the general-account file; 0 for record 0.
  std::int32_t AccountNumberAt(std::int16_t recordNumber) const;
  // The first record holding this account number; 0 when none does or the number is below 1.
  std::int16_t AccountIndex(std::int32_t accountNumber) const;
  // The first journal whose 2-character code equals `code` (spaces appended, cut to 2),
  // compared byte for byte; 0 when none does or the code is blank.
  std::int16_t JournalIndex(std::string_view code) const;

  // Adds the account unless one with its number exists: into the first free record
  // (AccountNumber 0), else after the last record. A count passing 32767 ends the run.
  void AddAccountIfMissing(const GeneralAccountBytes& account);
  // Publishes the general-account file with every account added since the last call.
  void PublishAddedAccounts();

 private:
  DossierChange& change_;  // the run's staged change, which outlives the lookups
  std::string accountPath_;
  std::int16_t accountCount_ = 0;
  std::vector<std::int32_t> accountNumbers_;  // of records 1 to AccountCount, added ones included
  std::map<std::int16_t, GeneralAccountBytes> added_;
  std::vector<std::string> journalCodes_;  // of records 1 to JournalCount
};

}  // namespace du
