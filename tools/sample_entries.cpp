// The ledger entries and entry lines of a sample dossier, in the files and layouts the
// dossier's release keeps them in: per present exercise, an entry file and a line file whose
// lines point at their entries and carry their labels (from release 6.1 on). Voucher
// references follow the journals of the dossier: the old form 'AC0012' in the narrow
// references of the first entry layouts, the renumbered form 'AC97-012' in the wider ones of
// release 12 on, and some references of no journal. The layout catalogue says which entry
// and line files a dossier of the sample's version holds; the update writes the release
// 17.1 files itself.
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

// The renumbered form of a voucher reference, 'AC97-012', needs more characters than the
// references of the first releases had.
constexpr std::size_t kRenumberedWidth = 8;

std::vector<SampleEntry> MakeEntries(SampleContext& sample, const SampleExercise& exercise, std::int64_t count,
                                     bool renumbered) {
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

// The entry files of the releases, each with the layout of its records.
struct EntryFile {
  FileStem file;
  std::size_t voucherWidth;
  void (*write)(const SampleContext&, const FileStem&, int, const std::vector<SampleEntry>&);
};
template <class Record>
constexpr EntryFile EntryFileOf(const FileStem& file) {
  return {file, Record::VoucherNumber.width, Write<Record, SampleEntry>};
}
constexpr std::array kEntryFiles{
    EntryFileOf<LegacyEntryRecord>(stem::S_VRN1),
    EntryFileOf<Entry6Record>(stem::ECR6),
    EntryFileOf<Entry12Record>(stem::ECR12),
    EntryFileOf<Entry13Record>(stem::ECR13),
};

// The line files of the releases; those of the first releases counted their lines in 16 bits.
struct LineFile {
  FileStem file;
  bool count16;
  void (*write)(const SampleContext&, const FileStem&, int, const std::vector<SampleLine>&);
};
constexpr std::array kLineFiles{
    LineFile{stem::S_VRN2, true, Write<LegacyEntryLineRecord, SampleLine>},
    LineFile{stem::LGN61, true, Write<EntryLine61Record, SampleLine>},
    LineFile{stem::LGN70, false, Write<EntryLine70Record, SampleLine>},
    LineFile{stem::LGN71, false, Write<EntryLine71Record, SampleLine>},
};

// The file of `files` that the sample's version holds, or nullptr.
template <class File, std::size_t N>
const File* HeldFile(const SampleContext& sample, const std::array<File, N>& files) {
  for (const File& f : files) {
    if (sample.Holds(f.file)) return &f;
  }
  return nullptr;
}

}  // namespace

void WriteEntryFiles(SampleContext& sample) {
  const EntryFile* entryFile = HeldFile(sample, kEntryFiles);
  const LineFile* lineFile = HeldFile(sample, kLineFiles);
  if (entryFile == nullptr || lineFile == nullptr) return;
  const std::int64_t entryCount = std::min<std::int64_t>(sample.Options().records, kMaxCount16);
  const std::int64_t lineLimit = lineFile->count16 ? kMaxCount16 : 3 * entryCount;
  for (const SampleExercise& exercise : PresentExercises(sample)) {
    const std::vector<SampleEntry> entries =
        MakeEntries(sample, exercise, entryCount, entryFile->voucherWidth >= kRenumberedWidth);
    const std::vector<SampleLine> lines = MakeLines(sample, entries, lineLimit);
    entryFile->write(sample, entryFile->file, exercise.number, entries);
    lineFile->write(sample, lineFile->file, exercise.number, lines);
  }
}

}  // namespace du::sample
