// The records several conversions share: the dossier header, the exercises, the trade
// dossiers with their payment modes, and the journals.
#pragma once

#include <array>

#include "layouts/member.h"

namespace du {

struct HeaderRecord {
  static constexpr std::size_t kLength = 141;
  static constexpr Member Text1{"Text1", 0, 30, MemberKind::kText};
  static constexpr Member Text2{"Text2", 30, 30, MemberKind::kText};
  static constexpr Member Text3{"Text3", 60, 30, MemberKind::kText};
  static constexpr Member Text4{"Text4", 90, 30, MemberKind::kText};
  static constexpr Member Text5{"Text5", 120, 8, MemberKind::kText};
  static constexpr Member Word1{"Word1", 128, 2, MemberKind::kInt16};
  static constexpr Member Text6{"Text6", 130, 1, MemberKind::kText};
  static constexpr Member Word2{"Word2", 131, 2, MemberKind::kInt16};
  static constexpr Member Word3{"Word3", 133, 2, MemberKind::kInt16};
  static constexpr Member Word4{"Word4", 135, 2, MemberKind::kInt16};
  static constexpr Member Word5{"Word5", 137, 2, MemberKind::kInt16};
  static constexpr Member DataVersion{"DataVersion", 139, 2, MemberKind::kInt16};
  static constexpr std::array kMembers{Text1, Text2, Text3, Text4, Text5, Word1,
                                       Text6, Word2, Word3, Word4, Word5, DataVersion};
};
static_assert(CoversExactly(HeaderRecord::kMembers, HeaderRecord::kLength));

// Record n of the exercise file describes exercise n (1 to 99).
struct ExerciseRecord {
  static constexpr std::size_t kLength = 26;
  static constexpr Member Date1{"Date1", 0, 8, MemberKind::kDate};  // "dd/mm/yy"; yy is the exercise's year
  static constexpr Member Date2{"Date2", 8, 8, MemberKind::kDate};  // the exercise exists when this is a valid date
  static constexpr Member Date3{"Date3", 16, 8, MemberKind::kDate};
  static constexpr Member Text1{"Text1", 24, 1, MemberKind::kText};
  static constexpr Member Text2{"Text2", 25, 1, MemberKind::kText};
  static constexpr std::array kMembers{Date1, Date2, Date3, Text1, Text2};
};
static_assert(CoversExactly(ExerciseRecord::kMembers, ExerciseRecord::kLength));

// One payment mode of a trade dossier: element k of PaymentModes.
struct PaymentModeEntry {
  static constexpr std::size_t kLength = 18;
  static constexpr Member Name{"Name", 0, 12, MemberKind::kText};  // as the user typed it
  static constexpr Member Word1{"Word1", 12, 2, MemberKind::kInt16};
  static constexpr Member Word2{"Word2", 14, 2, MemberKind::kInt16};
  static constexpr Member Word3{"Word3", 16, 2, MemberKind::kInt16};
  static constexpr std::array kMembers{Name, Word1, Word2, Word3};
};
static_assert(CoversExactly(PaymentModeEntry::kMembers, PaymentModeEntry::kLength));

// One item of a trade dossier: element k of Items. No member is interpreted.
struct TradeDossierItem {
  static constexpr std::size_t kLength = 15;
  static constexpr Member Text1{"Text1", 0, 5, MemberKind::kText};
  static constexpr Member Value1{"Value1", 5, 8, MemberKind::kValue8};
  static constexpr Member Word1{"Word1", 13, 2, MemberKind::kInt16};
  static constexpr std::array kMembers{Text1, Value1, Word1};
};
static_assert(CoversExactly(TradeDossierItem::kMembers, TradeDossierItem::kLength));

// One trade dossier (a commercial-management dossier inside the accounting dossier). Its
// TradeDossierCode is the suffix of the names of its own data files.
struct TradeDossierRecord {
  static constexpr std::size_t kLength = 542;
  static constexpr std::size_t kItemLength = 15;  // Text1 (5), Value1 (8 bytes), Word1
  static constexpr std::size_t kPaymentModeCount = 5;
  static constexpr Member Text1{"Text1", 0, 40, MemberKind::kText};
  static constexpr Member Text2{"Text2", 40, 40, MemberKind::kText};
  static constexpr Member Text3{"Text3", 80, 40, MemberKind::kText};
  static constexpr Member Text4{"Text4", 120, 40, MemberKind::kText};
  static constexpr Member Text5{"Text5", 160, 25, MemberKind::kText};
  static constexpr Member Text6{"Text6", 185, 20, MemberKind::kText};
  static constexpr Member Text7{"Text7", 205, 19, MemberKind::kText};
  static constexpr Member Text8{"Text8", 224, 1, MemberKind::kText};
  static constexpr Member Text9{"Text9", 225, 5, MemberKind::kText};
  static constexpr Member Text10{"Text10", 230, 15, MemberKind::kText};
  static constexpr Member Text11{"Text11", 245, 15, MemberKind::kText};
  static constexpr Member Text12{"Text12", 260, 40, MemberKind::kText};
  static constexpr Member Items{"Items", 300, 5 * kItemLength, MemberKind::kBlock};
  static constexpr Member PaymentModes{"PaymentModes", 375, kPaymentModeCount * PaymentModeEntry::kLength,
                                       MemberKind::kBlock};
  static constexpr Member Word1{"Word1", 465, 2, MemberKind::kInt16};
  static constexpr Member Word2{"Word2", 467, 2, MemberKind::kInt16};
  static constexpr Member Word3{"Word3", 469, 2, MemberKind::kInt16};
  static constexpr Member Text13{"Text13", 471, 1, MemberKind::kText};
  static constexpr Member Long1{"Long1", 472, 4, MemberKind::kValue4};
  static constexpr Member Long2{"Long2", 476, 4, MemberKind::kValue4};
  static constexpr Member Text14{"Text14", 480, 15, MemberKind::kText};
  static constexpr Member Text15{"Text15", 495, 22, MemberKind::kText};
  static constexpr Member Text16{"Text16", 517, 22, MemberKind::kText};
  static constexpr Member TradeDossierCode{"TradeDossierCode", 539, 3, MemberKind::kText};
  static constexpr std::array kMembers{Text1,  Text2, Text3,  Text4,        Text5,  Text6,  Text7,
                                       Text8,  Text9, Text10, Text11,       Text12, Items,  PaymentModes,
                                       Word1,  Word2, Word3,  Text13,       Long1,  Long2,  Text14,
                                       Text15, Text16, TradeDossierCode};

  // The Name of payment mode k (0 to 4), as stored.
  static std::string PaymentModeName(ConstByteSpan record, std::size_t k) {
    return GetText(record, PaymentModes.offset + k * PaymentModeEntry::kLength + PaymentModeEntry::Name.offset,
                   PaymentModeEntry::Name.width);
  }
};
static_assert(CoversExactly(TradeDossierRecord::kMembers, TradeDossierRecord::kLength));
static_assert(TradeDossierRecord::kItemLength == TradeDossierItem::kLength);

// A journal of "S-VRN_J2." (34 bytes) and of "JOURN_71." (35 bytes, Text2 added).
struct JournalRecord {
  static constexpr std::size_t kLength = 34;
  static constexpr Member Code{"Code", 0, 2, MemberKind::kText};  // compared exactly
  static constexpr Member Text1{"Text1", 2, 30, MemberKind::kText};
  static constexpr Member Word1{"Word1", 32, 2, MemberKind::kInt16};
  static constexpr std::array kMembers{Code, Text1, Word1};
};
static_assert(CoversExactly(JournalRecord::kMembers, JournalRecord::kLength));

struct Journal71Record {
  static constexpr std::size_t kLength = 35;
  static constexpr Member Code = JournalRecord::Code;
  static constexpr Member Text1 = JournalRecord::Text1;
  static constexpr Member Word1 = JournalRecord::Word1;  // set to 0 by the release 17.1 update
  static constexpr Member Text2{"Text2", 34, 1, MemberKind::kText};
  static constexpr std::array kMembers{Code, Text1, Word1, Text2};
};
static_assert(CoversExactly(Journal71Record::kMembers, Journal71Record::kLength));

using HeaderBytes = std::array<Byte, HeaderRecord::kLength>;

// Whether a header file of `headerLength` bytes holds a data version: one that ends before
// the version starts holds none, and the dossier then counts as version 0.
constexpr bool HoldsDataVersion(std::uint64_t headerLength) { return headerLength > HeaderRecord::DataVersion.offset; }
using TradeDossierBytes = std::array<Byte, TradeDossierRecord::kLength>;
using ExerciseBytes = std::array<Byte, ExerciseRecord::kLength>;

}  // namespace du
