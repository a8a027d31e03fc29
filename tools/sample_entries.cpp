// The ledger entries and entry lines of a sample dossier, in the files and layouts the
// dossier's release keeps them in: per present exercise, an entry file and a line file whose
// lines point at their entries and carry their labels (from release 6.1 on). Voucher
// references follow the journals of the dossier: the old form 'AC0012' before release 12,
// the renumbered form 'AC97-012' from release 12 on, and some references of no journal.
#include <algorithm>
#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "layouts/entry_records.h"
#include "conversions/text_helpers.h"
#include "layouts/shared_records.h"
#include "tools/sample_context.h"

namespace du::sample {
namespace {

// Where each release keeps its entries and lines: the first releases below version 60,
// "ECR6-" with "LGN61-" from 60, "LGN70-" from 65, "ECR12-" from 120, "ECR13-" with "LGN71-"
// from 131 to 170. The update writes the release 17.1 files itself.
constexpr int kRelease6 = 60;
constexpr int kLines70 = 65;
constexpr int kRelease12 = 120;
constexpr int kRelease13 = 131;
constexpr int kRelease171 = 171;

// The journals the sample dossier holds, and a code that no journal has.
constexpr std::array<std::string_view, 6> kJournalCodes{"AC", "BQ", "CA", "CE", "OD", "VE"};
constexpr std::string_view kNoJournal = "ZZ";
constexpr std::string_view kBankAccount = "512000";
constexpr std::array<std::string_view, 4> kAccounts{"706000", "756000", "606300", "625100"};  // the other side

// Entry and line counts are 16-bit in the old releases.
constexpr std::int64_t kMaxCount16 = 32767;

struct SampleEntry {
  std::string date;
  std::string voucher;
  std::string label;
  std::string amount;  // 8 raw bytes
  std::int16_t journal;
};

struct SampleLine {
  std::int16_t entryNumber;  // 0: a line of no entry
  std::int16_t position;
  std::string account;
  std::string debit;
  std::string credit;
  std::string label;  // its entry's label, 45 characters
};

struct SampleExercise {
  int number;
  std::string year;  // characters 7-8 of the exercise's first date
};

// The present exercises, as the update finds them in the dossier's exercise file.
std::vector<SampleExercise> PresentExercises(const SampleContext& sample) {
  std::vector<SampleExercise> present;
  std::ifstream in(sample.DossierFile(stem::S_VRN_EX), std::ios::binary);
  std::array<char, ExerciseRecord::kLength> record{};
  for (int n = 1; n <= 99 && in.read(record.data(), record.size()); ++n) {
    const ConstByteSpan bytes = AsBytes(std::string_view(record.data(), record.size()));
    if (IsExercisePresent(bytes)) present.push_back({n, GetText(bytes, ExerciseRecord::Date1).substr(6, 2)});
  }
  return present;
}

// The calendar year of a two-digit year text, as the update's date test reads it.
int YearOf(std::string_view twoDigits) {
  int year = 0;
  for (const char c : twoDigits) year = 10 * year + (c >= '0' && c <= '9' ? c - '0' : 0);
  return year < 30 ? 2000 + year : 1900 + year;
}

std::vector<SampleEntry> MakeEntries(SampleContext& sample, const SampleExercise& exercise, std::int64_t count) {
  const bool renumbered = sample.Version() >= kRelease12;
  const int year = YearOf(exercise.year);
  std::array<int, kJournalCodes.size() + 1> lastNumber{};
  std::vector<SampleEntry> entries;
  for (std::int64_t e = 1; e <= count; ++e) {
    const int pick = sample.Uniform(0, 19);
    const auto journal = static_cast<std::size_t>(pick < 2 ? kJournalCodes.size() : static_cast<std::size_t>(pick) % kJournalCodes.size());
    const int number = ++lastNumber[journal];
    std::string voucher;
    if (journal == kJournalCodes.size()) {
      voucher = std::string(kNoJournal) + Digits(number, 4);  // left as it is by the renumbering
    } else if (renumbered) {
      voucher = std::string(kJournalCodes[journal]) + exercise.year + "-" + Digits(number, 3);
    } else {
      voucher = std::string(kJournalCodes[journal]) + (pick % 5 == 0 ? std::to_string(number) : Digits(number, 4));
    }
    const std::string label = pick == 7 ? "Cotisations" : sample.Label();
    entries.push_back({sample.Date(year), voucher, label, sample.AmountBytes(),
                       static_cast<std::int16_t>(journal + 1)});
  }
  return entries;
}

// Two lines per entry, debit then credit, and now and then a line of no entry.
std::vector<SampleLine> MakeLines(SampleContext& sample, const std::vector<SampleEntry>& entries, std::int64_t limit) {
  const std::string zero(8, '\0');
  std::vector<SampleLine> lines;
  for (std::size_t e = 0; e < entries.size() && static_cast<std::int64_t>(lines.size()) + 3 <= limit; ++e) {
    const SampleEntry& entry = entries[e];
    const auto number = static_cast<std::int16_t>(e + 1);
    const std::string account(sample.Pick(kAccounts));
    lines.push_back({number, 1, std::string(kBankAccount), entry.amount, zero, entry.label});
    lines.push_back({number, 2, account, zero, entry.amount, entry.label});
    if (e % 10 == 9) lines.push_back({0, 1, "471000", zero, zero, ""});
  }
  return lines;
}

template <class Record>
void Put(ByteSpan record, const SampleEntry& entry) {
  PutText(record, Record::EntryText, entry.date);
  PutI16(record, Record::EntryWord1, entry.journal);
  PutText(record, Record::VoucherNumber, entry.voucher);
  PutI16(record, Record::EntryWord2, 0);
  PutText(record, Record::Label, entry.label);
  PutI16(record, Record::EntryWord3, 1);
  PutI16(record, Record::EntryWord4, 0);
  PutText(record, Record::EntryFlag, "N");
  if constexpr (Record::kLength == Entry13Record::kLength) {
    PutText(record, Record::EntryValue1, entry.amount);
    PutText(record, Record::EntryValue2, std::string(8, '\0'));
  }
}

template <class Record>
void Put(ByteSpan record, const SampleLine& line) {
  PutI16(record, Record::EntryNumber, line.entryNumber);
  PutI16(record, Record::LineWord1, 0);
  PutI16(record, Record::LineWord2, line.position);
  PutText(record, Record::LineText, line.account);
  PutText(record, Record::LineValue1, line.debit);
  PutText(record, Record::LineValue2, line.credit);
  PutText(record, Record::LineCode, line.debit == line.credit ? "" : line.credit[0] == '\0' ? "D" : "C");
  PutI16(record, Record::LineWord3, 0);
  PutI16(record, Record::LineWord4, 0);
  if constexpr (Record::kLength != LegacyEntryLineRecord::kLength) PutText(record, Record::EntryLabel, line.label);
  if constexpr (Record::kLength == EntryLine71Record::kLength) PutText(record, Record::LineValue3, std::string(8, '\0'));
}

// Writes one record per item, in order, to exercise `exercise`'s file.
template <class Record, class Item>
void Write(const SampleContext& sample, const FileStem& file, int exercise, const std::vector<Item>& items) {
  sample.WriteRecords(sample.ExerciseFile(file, exercise), Record::kLength, static_cast<std::int64_t>(items.size()),
                      [&](std::int64_t i, ByteSpan record) { Put<Record>(record, items[static_cast<std::size_t>(i - 1)]); });
}

}  // namespace

void WriteEntryFiles(SampleContext& sample) {
  const int version = sample.Version();
  if (version >= kRelease171) return;
  const std::int64_t entryCount = std::min<std::int64_t>(sample.Options().records, kMaxCount16);
  const std::int64_t lineLimit = version < kLines70 ? kMaxCount16 : 3 * entryCount;
  for (const SampleExercise& exercise : PresentExercises(sample)) {
    const std::vector<SampleEntry> entries = MakeEntries(sample, exercise, entryCount);
    const std::vector<SampleLine> lines = MakeLines(sample, entries, lineLimit);
    const int n = exercise.number;
    if (version < kRelease6) {
      Write<LegacyEntryRecord>(sample, stem::S_VRN1, n, entries);
      Write<LegacyEntryLineRecord>(sample, stem::S_VRN2, n, lines);
      continue;
    }
    if (version < kRelease12) {
      Write<Entry6Record>(sample, stem::ECR6, n, entries);
    } else if (version < kRelease13) {
      Write<Entry12Record>(sample, stem::ECR12, n, entries);
    } else {
      Write<Entry13Record>(sample, stem::ECR13, n, entries);
    }
    if (version < kLines70) {
      Write<EntryLine61Record>(sample, stem::LGN61, n, lines);
    } else if (version < kRelease13) {
      Write<EntryLine70Record>(sample, stem::LGN70, n, lines);
    } else {
      Write<EntryLine71Record>(sample, stem::LGN71, n, lines);
    }
  }
}

}  // namespace du::sample
