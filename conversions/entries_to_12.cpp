// The voucher renumbering of the entries of release 12 ("ECR12-"): references of the old form,
// a journal code followed by a number ('AC0012'), are renumbered into journal code, two-digit
// year of the exercise, "-", three-digit number ('AC97-012 ').
#include <bitset>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "conversions/account_lookups.h"
#include "conversions/block_record_reader.h"
#include "conversions/edit_records.h"
#include "conversions/procedures.h"
#include "layouts/entry_records.h"
#include "layouts/shared_records.h"

namespace du {

// The journal codes of "JOURN_71.", as a set of two-byte codes compared exactly (case and
// spaces count). Whichever journal matches first, the reference is renumbered the same way.
class JournalCodes {
 public:
  explicit JournalCodes(StagedDossier& dossier) {
    const std::string path = FileName(dossier, stem::JOURN_71);
    BlockRecordReader journals(dossier.change.ReadRecords(path, Journal71Record::kLength));
    const std::int16_t count = journals.Records().Count16();
    for (std::int64_t j = 1; j <= count; ++j) {
      codes_.set(Key(Bytes(journals.Read(j), Journal71Record::Code)));
    }
  }

  bool Contains(ConstByteSpan code) const { return codes_.test(Key(code)); }

 private:
  static std::size_t Key(ConstByteSpan code) { return std::size_t{code[0]} << 8 | code[1]; }
  std::bitset<65536> codes_;
};

SharedLookups::SharedLookups() = default;
SharedLookups::~SharedLookups() = default;

namespace {

// The renumbered form of a 9-character reference whose first two characters are a journal
// code, or nothing when the rest is not a number: the rest (characters 3 to 9, trailing
// spaces removed) must be digits, possibly after leading spaces. The number keeps all its
// digits, with leading zeros down to three; whatever passes character 9 is cut.
std::optional<std::string> Renumbered(std::string_view reference, std::string_view year) {
  std::string_view rest = reference.substr(2);
  while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  if (rest.empty() || rest.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;

  // The digits themselves, never their value: a number of any length is written whole.
  while (rest.size() > 1 && rest.front() == '0') rest.remove_prefix(1);
  const std::string number = std::string(rest.size() < 3 ? 3 - rest.size() : 0, '0') + std::string(rest);
  std::string result = std::string(reference.substr(0, 2)) + std::string(year) + "-" + number;
  result.resize(reference.size(), ' ');
  return result;
}

// Renumbers the reference of one entry in place; false when the entry stays as it was.
bool RenumberEntry(ByteSpan entry, const JournalCodes& journals, std::string_view year) {
  const ByteSpan voucher = Bytes(entry, Entry12Record::VoucherNumber);
  if (!journals.Contains(voucher.first(2))) return false;
  const std::optional<std::string> renumbered = Renumbered(GetText(entry, Entry12Record::VoucherNumber), year);
  if (!renumbered) return false;
  PutText(entry, Entry12Record::VoucherNumber, *renumbered);
  return true;
}

// True when renumbering would change at least one entry of the file.
bool AnyEntryChanges(StagedDossier& dossier, const std::string& entries, const JournalCodes& journals,
                     std::string_view year) {
  BlockRecordReader reader(dossier.change.ReadRecords(entries, Entry12Record::kLength));
  const std::int16_t count = reader.Records().Count16();
  std::array<Byte, Entry12Record::kLength> entry{};
  for (std::int64_t h = 1; h <= count; ++h) {
    const ConstByteSpan stored = reader.Read(h);
    std::copy(stored.begin(), stored.end(), entry.begin());
    if (RenumberEntry(entry, journals, year)) return true;
  }
  return false;
}

}  // namespace

void ReadJournalCodes(StagedDossier& dossier, const StepScope& /*where*/, SharedLookups& shared) {
  shared.journals = std::make_unique<JournalCodes>(dossier);
}

// Renumbers every entry of "ECR12-" in one pass that publishes the whole file at once, and
// only when at least one entry changes: a file renumbered by an earlier run is left alone.
void RenumberVouchers(StagedDossier& dossier, const StepScope& where, SharedLookups& shared) {
  if (!shared.journals) throw std::logic_error("vouchers renumbered before the journal codes were read");
  const JournalCodes& journals = *shared.journals;
  const std::string entries = FileName(dossier, stem::ECR12, where);
  const std::string year = GetText(where.exerciseRecord, ExerciseRecord::Date1).substr(6, 2);

  if (!AnyEntryChanges(dossier, entries, journals, year)) return;

  EditRecords(dossier, entries, Entry12Record::kLength,
              [&](ByteSpan entry) { RenumberEntry(entry, journals, year); }, EditReads::kOtherData);
}

}  // namespace du
