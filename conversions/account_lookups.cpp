/*
 * Answers account and journal lookups from two lists held in memory, where index i stands for
 * record i + 1, so positions shift by one on the way in and out. The constructor fills both lists
 * in one pass over each file. AddAccountIfMissing updates the account list at once, so later
 * lookups find the new account, while its full record waits in added_ until PublishAddedAccounts
 * hands all of them over in a single change.
 */
#include "conversions/account_lookups.h"

#include <algorithm>
#include <stdexcept>

#include "conversions/block_record_reader.h"
#include "conversions/catalogue.h"
#include "records/record_file.h"
#include "records/record_change.h"
#include "layouts/shared_records.h"

namespace du {
LedgerLookups::LedgerLookups(StagedDossier& dossier)
    : change_(dossier.change), accountPath_(FileName(dossier, stem::S_VRN_G2)) {
  BlockRecordReader accounts(change_.ReadRecords(accountPath_, GeneralAccountRecord::kLength));
  accountCount_ = accounts.Records().Count16();
  accountNumbers_.reserve(static_cast<std::size_t>(accountCount_));
  for (std::int64_t i = 1; i <= accountCount_; ++i) {
    accountNumbers_.push_back(GetI32(accounts.Read(i), GeneralAccountRecord::AccountNumber));
  }

  const std::string journalPath = FileName(dossier, stem::S_VRN_J2);
  BlockRecordReader journals(change_.ReadRecords(journalPath, JournalRecord::kLength));
  const std::int16_t journalCount = journals.Records().Count16();
  journalCodes_.reserve(static_cast<std::size_t>(journalCount));
  for (std::int64_t i = 1; i <= journalCount; ++i) journalCodes_.push_back(GetText(journals.Read(i), JournalRecord::Code));
}

std::int32_t LedgerLookups::AccountNumberAt(std::int16_t recordNumber) const {
  // A negative number would pass the count test below and turn into a huge index.
  if (recordNumber < 0) throw std::out_of_range("no general-account record " + std::to_string(recordNumber));
  if (recordNumber == 0) return 0;
  if (recordNumber <= accountCount_) return accountNumbers_[static_cast<std::size_t>(recordNumber - 1)];
  // Beyond the last whole record: what the file holds there, zero bytes past its end.
  RecordFile accounts = change_.ReadRecords(accountPath_, GeneralAccountRecord::kLength);
  GeneralAccountBytes record{};
  accounts.Read(recordNumber, record);
  return GetI32(record, GeneralAccountRecord::AccountNumber);
}

std::int16_t LedgerLookups::AccountIndex(std::int32_t accountNumber) const {
  // Free records hold number 0, so a search for 0 would return a free slot as if it were an
  // account.
  if (accountNumber < 1) return 0;
  const auto found = std::find(accountNumbers_.begin(), accountNumbers_.end(), accountNumber);
  return found == accountNumbers_.end() ? std::int16_t{0}
                                        : static_cast<std::int16_t>(found - accountNumbers_.begin() + 1);
}

std::int16_t LedgerLookups::JournalIndex(std::string_view code) const {
  if (code.find_last_not_of(' ') == std::string_view::npos) return 0;
  // Padding before the cut covers short codes: "A" becomes "A ", and "ABC" becomes "AB".
  const std::string twoCharacters = (std::string(code) + "  ").substr(0, 2);
  const auto found = std::find(journalCodes_.begin(), journalCodes_.end(), twoCharacters);
  return found == journalCodes_.end() ? std::int16_t{0}
                                      : static_cast<std::int16_t>(found - journalCodes_.begin() + 1);
}

void LedgerLookups::AddAccountIfMissing(const GeneralAccountBytes& account) {
  const std::int32_t number = GetI32(account, GeneralAccountRecord::AccountNumber);
  if (AccountIndex(number) != 0) return;
  // With numbers 401, 0, 512 the new account takes slot 2; with no zero among three records it
  // takes slot 4 and the count becomes 4.
  const auto free = std::find(accountNumbers_.begin(), accountNumbers_.end(), 0);
  std::int16_t slot = 0;
  if (free != accountNumbers_.end()) {
    slot = static_cast<std::int16_t>(free - accountNumbers_.begin() + 1);
    *free = number;
  } else {
    // The sum is made in 64 bits, so 32767 + 1 reaches the check as 32768 instead of wrapping, and
    // the check comes before the list and count change.
    slot = CheckCount16(std::int64_t{accountCount_} + 1, accountPath_);
    accountNumbers_.push_back(number);
    accountCount_ = slot;
  }
  added_[slot] = account;
}

void LedgerLookups::PublishAddedAccounts() {
  if (added_.empty()) return;
  std::vector<RecordChange> changes;
  for (const auto& [number, record] : added_) changes.push_back({number, record});
  change_.ReplaceRecords(accountPath_, GeneralAccountRecord::kLength, changes);
  // Cleared only once the replacement has returned, so an exception leaves the accounts pending.
  added_.clear();
}

}  // namespace du
