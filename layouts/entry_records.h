// The ledger entries and entry lines of the old releases, one layout per file stem.
//
// Entries: "S-VRN1" (first releases) -> "ECR6-" (label widened) -> "ECR12-" (voucher
// reference widened) -> "ECR13-" (two values appended) -> "ECR17-" (two integers widened).
// Entry lines: "S-VRN2" (first releases) -> "LGN61-" (entry label added) -> "LGN70-" (line
// code widened) -> "LGN71-" (one value appended) -> "LGN17-" (entry number widened). And the
// dossier's "ECR_PRG." -> "ECRPR_17.". Every member keeps its bytes from one layout to the next; an entry line's
// EntryNumber is the record number (from 1) of its entry in the entry file of the same
// exercise, 0 or less for none.
#pragma once

#include <array>

#include "layouts/member.h"

namespace du {

// "S-VRN1": an entry of the first releases.
struct LegacyEntryRecord {
  static constexpr std::size_t kLength = 53;
  static constexpr Member EntryText{"EntryText", 0, 8, MemberKind::kText};
  static constexpr Member EntryWord1{"EntryWord1", 8, 2, MemberKind::kInt16};
  static constexpr Member VoucherNumber{"VoucherNumber", 10, 6, MemberKind::kText};  // journal code + number
  static constexpr Member EntryWord2{"EntryWord2", 16, 2, MemberKind::kInt16};
  static constexpr Member Label{"Label", 18, 30, MemberKind::kText};
  static constexpr Member EntryWord3{"EntryWord3", 48, 2, MemberKind::kInt16};
  static constexpr Member EntryWord4{"EntryWord4", 50, 2, MemberKind::kInt16};
  static constexpr Member EntryFlag{"EntryFlag", 52, 1, MemberKind::kText};
  static constexpr std::array kMembers{EntryText, EntryWord1, VoucherNumber, EntryWord2,
                                       Label,     EntryWord3, EntryWord4,    EntryFlag};
};
static_assert(CoversExactly(LegacyEntryRecord::kMembers, LegacyEntryRecord::kLength));

// "ECR6-": the label widened from 30 to 45 characters.
struct Entry6Record {
  static constexpr std::size_t kLength = 68;
  static constexpr Member EntryText{"EntryText", 0, 8, MemberKind::kText};
  static constexpr Member EntryWord1{"EntryWord1", 8, 2, MemberKind::kInt16};
  static constexpr Member VoucherNumber{"VoucherNumber", 10, 6, MemberKind::kText};
  static constexpr Member EntryWord2{"EntryWord2", 16, 2, MemberKind::kInt16};
  static constexpr Member Label{"Label", 18, 45, MemberKind::kText};  // copied into the entry's lines
  static constexpr Member EntryWord3{"EntryWord3", 63, 2, MemberKind::kInt16};
  static constexpr Member EntryWord4{"EntryWord4", 65, 2, MemberKind::kInt16};
  static constexpr Member EntryFlag{"EntryFlag", 67, 1, MemberKind::kText};
  static constexpr std::array kMembers{EntryText, EntryWord1, VoucherNumber, EntryWord2,
                                       Label,     EntryWord3, EntryWord4,    EntryFlag};
};
static_assert(CoversExactly(Entry6Record::kMembers, Entry6Record::kLength));

// "ECR12-": the voucher reference widened from 6 to 9 characters.
struct Entry12Record {
  static constexpr std::size_t kLength = 71;
  static constexpr Member EntryText{"EntryText", 0, 8, MemberKind::kText};
  static constexpr Member EntryWord1{"EntryWord1", 8, 2, MemberKind::kInt16};
  static constexpr Member VoucherNumber{"VoucherNumber", 10, 9, MemberKind::kText};  // renumbered
  static constexpr Member EntryWord2{"EntryWord2", 19, 2, MemberKind::kInt16};
  static constexpr Member Label{"Label", 21, 45, MemberKind::kText};
  static constexpr Member EntryWord3{"EntryWord3", 66, 2, MemberKind::kInt16};
  static constexpr Member EntryWord4{"EntryWord4", 68, 2, MemberKind::kInt16};
  static constexpr Member EntryFlag{"EntryFlag", 70, 1, MemberKind::kText};
  static constexpr std::array kMembers{EntryText, EntryWord1, VoucherNumber, EntryWord2,
                                       Label,     EntryWord3, EntryWord4,    EntryFlag};
};
static_assert(CoversExactly(Entry12Record::kMembers, Entry12Record::kLength));

// "ECR13-": two 8-byte values appended, zero when the release 13 conversion adds them.
struct Entry13Record : Entry12Record {
  static constexpr std::size_t kLength = 87;
  static constexpr Member EntryValue1{"EntryValue1", 71, 8, MemberKind::kValue8};
  static constexpr Member EntryValue2{"EntryValue2", 79, 8, MemberKind::kValue8};
  static constexpr auto kMembers = Appended(Entry12Record::kMembers, EntryValue1, EntryValue2);
};
static_assert(CoversExactly(Entry13Record::kMembers, Entry13Record::kLength));

// "S-VRN2": an entry line of the first releases.
struct LegacyEntryLineRecord {
  static constexpr std::size_t kLength = 35;
  static constexpr Member EntryNumber{"EntryNumber", 0, 2, MemberKind::kInt16};
  static constexpr Member LineWord1{"LineWord1", 2, 2, MemberKind::kInt16};
  static constexpr Member LineWord2{"LineWord2", 4, 2, MemberKind::kInt16};
  static constexpr Member LineText{"LineText", 6, 8, MemberKind::kText};
  static constexpr Member LineValue1{"LineValue1", 14, 8, MemberKind::kValue8};
  static constexpr Member LineValue2{"LineValue2", 22, 8, MemberKind::kValue8};
  static constexpr Member LineCode{"LineCode", 30, 1, MemberKind::kText};
  static constexpr Member LineWord3{"LineWord3", 31, 2, MemberKind::kInt16};
  static constexpr Member LineWord4{"LineWord4", 33, 2, MemberKind::kInt16};
  static constexpr std::array kMembers{EntryNumber, LineWord1,  LineWord2, LineText, LineValue1,
                                       LineValue2,  LineCode,   LineWord3, LineWord4};
};
static_assert(CoversExactly(LegacyEntryLineRecord::kMembers, LegacyEntryLineRecord::kLength));

// "LGN61-": the line of the first releases followed by the label of its entry.
struct EntryLine61Record : LegacyEntryLineRecord {
  static constexpr std::size_t kLength = 80;
  static constexpr Member EntryLabel{"EntryLabel", 35, 45, MemberKind::kText};  // Label of entry EntryNumber
  static constexpr auto kMembers = Appended(LegacyEntryLineRecord::kMembers, EntryLabel);
};
static_assert(CoversExactly(EntryLine61Record::kMembers, EntryLine61Record::kLength));

// "LGN70-": the line code widened from 1 to 3 characters, every later member moved by 2.
struct EntryLine70Record {
  static constexpr std::size_t kLength = 82;
  static constexpr Member EntryNumber = LegacyEntryLineRecord::EntryNumber;
  static constexpr Member LineWord1 = LegacyEntryLineRecord::LineWord1;
  static constexpr Member LineWord2 = LegacyEntryLineRecord::LineWord2;
  static constexpr Member LineText = LegacyEntryLineRecord::LineText;
  static constexpr Member LineValue1 = LegacyEntryLineRecord::LineValue1;
  static constexpr Member LineValue2 = LegacyEntryLineRecord::LineValue2;
  static constexpr Member LineCode{"LineCode", 30, 3, MemberKind::kText};
  static constexpr Member LineWord3{"LineWord3", 33, 2, MemberKind::kInt16};
  static constexpr Member LineWord4{"LineWord4", 35, 2, MemberKind::kInt16};
  static constexpr Member EntryLabel{"EntryLabel", 37, 45, MemberKind::kText};
  static constexpr std::array kMembers{EntryNumber, LineWord1, LineWord2, LineText,  LineValue1,
                                       LineValue2,  LineCode,  LineWord3, LineWord4, EntryLabel};
};
static_assert(CoversExactly(EntryLine70Record::kMembers, EntryLine70Record::kLength));

// "LGN71-": one 8-byte value appended, zero when the release 13 conversion adds it.
struct EntryLine71Record : EntryLine70Record {
  static constexpr std::size_t kLength = 90;
  static constexpr Member LineValue3{"LineValue3", 82, 8, MemberKind::kValue8};
  static constexpr auto kMembers = Appended(EntryLine70Record::kMembers, LineValue3);
};
static_assert(CoversExactly(EntryLine71Record::kMembers, EntryLine71Record::kLength));

// "ECR17-": EntryWord3 and EntryWord4 widened to 32 bits, so that entry record numbers above
// 32767 fit.
struct Entry17Record {
  static constexpr std::size_t kLength = 91;
  static constexpr Member EntryText{"EntryText", 0, 8, MemberKind::kText};
  static constexpr Member EntryWord1{"EntryWord1", 8, 2, MemberKind::kInt16};
  static constexpr Member VoucherNumber{"VoucherNumber", 10, 9, MemberKind::kText};
  static constexpr Member EntryWord2{"EntryWord2", 19, 2, MemberKind::kInt16};
  static constexpr Member Label{"Label", 21, 45, MemberKind::kText};
  static constexpr Member EntryWord3{"EntryWord3", 66, 4, MemberKind::kInt32};
  static constexpr Member EntryWord4{"EntryWord4", 70, 4, MemberKind::kInt32};
  static constexpr Member EntryFlag{"EntryFlag", 74, 1, MemberKind::kText};
  static constexpr Member EntryValue1{"EntryValue1", 75, 8, MemberKind::kValue8};
  static constexpr Member EntryValue2{"EntryValue2", 83, 8, MemberKind::kValue8};
  static constexpr std::array kMembers{EntryText, EntryWord1, VoucherNumber, EntryWord2, Label, EntryWord3, EntryWord4, EntryFlag, EntryValue1, EntryValue2};
};
static_assert(CoversExactly(Entry17Record::kMembers, Entry17Record::kLength));

// "LGN17-": EntryNumber widened to 32 bits.
struct EntryLine17Record {
  static constexpr std::size_t kLength = 92;
  static constexpr Member EntryNumber{"EntryNumber", 0, 4, MemberKind::kInt32};
  static constexpr Member LineWord1{"LineWord1", 4, 2, MemberKind::kInt16};
  static constexpr Member LineWord2{"LineWord2", 6, 2, MemberKind::kInt16};
  static constexpr Member LineText{"LineText", 8, 8, MemberKind::kText};
  static constexpr Member LineValue1{"LineValue1", 16, 8, MemberKind::kValue8};
  static constexpr Member LineValue2{"LineValue2", 24, 8, MemberKind::kValue8};
  static constexpr Member LineCode{"LineCode", 32, 3, MemberKind::kText};
  static constexpr Member LineWord3{"LineWord3", 35, 2, MemberKind::kInt16};
  static constexpr Member LineWord4{"LineWord4", 37, 2, MemberKind::kInt16};
  static constexpr Member EntryLabel{"EntryLabel", 39, 45, MemberKind::kText};
  static constexpr Member LineValue3{"LineValue3", 84, 8, MemberKind::kValue8};
  static constexpr std::array kMembers{EntryNumber, LineWord1, LineWord2, LineText, LineValue1, LineValue2, LineCode, LineWord3, LineWord4, EntryLabel, LineValue3};
};
static_assert(CoversExactly(EntryLine17Record::kMembers, EntryLine17Record::kLength));

// The dossier's "ECR_PRG." file, 16 bytes.
struct EntryPrgRecord {
  static constexpr std::size_t kLength = 16;
  static constexpr Member PrgFlag{"PrgFlag", 0, 1, MemberKind::kText};
  static constexpr Member PrgWord1{"PrgWord1", 1, 2, MemberKind::kInt16};
  static constexpr Member PrgWord2{"PrgWord2", 3, 2, MemberKind::kInt16};
  static constexpr Member PrgCode{"PrgCode", 5, 3, MemberKind::kText};
  static constexpr Member PrgValue{"PrgValue", 8, 8, MemberKind::kValue8};
  static constexpr std::array kMembers{PrgFlag, PrgWord1, PrgWord2, PrgCode, PrgValue};
};
static_assert(CoversExactly(EntryPrgRecord::kMembers, EntryPrgRecord::kLength));

// "ECRPR_17.", 18 bytes: PrgWord1 widened to 32 bits.
struct EntryPrg17Record {
  static constexpr std::size_t kLength = 18;
  static constexpr Member PrgFlag{"PrgFlag", 0, 1, MemberKind::kText};
  static constexpr Member PrgWord1{"PrgWord1", 1, 4, MemberKind::kInt32};
  static constexpr Member PrgWord2{"PrgWord2", 5, 2, MemberKind::kInt16};
  static constexpr Member PrgCode{"PrgCode", 7, 3, MemberKind::kText};
  static constexpr Member PrgValue{"PrgValue", 10, 8, MemberKind::kValue8};
  static constexpr std::array kMembers{PrgFlag, PrgWord1, PrgWord2, PrgCode, PrgValue};
};
static_assert(CoversExactly(EntryPrg17Record::kMembers, EntryPrg17Record::kLength));

}  // namespace du
