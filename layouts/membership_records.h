// The contribution, payment and tax-receipt records, one layout per file stem, from the
// first releases to release 17.1. The versions of one family
// share their members; later versions add members at the end, or drop one (FormerText, gone
// from "COTIS_64."), which moves the members after it.
#pragma once

#include <array>

#include "layouts/member.h"

namespace du {

// Contributions (membership fees) of "C201_DNM.", 234 bytes.
struct ContributionC201Record {
  // The total is stated by hand rather than summed, so the assertion after the struct has an
  // independent figure to test the member list against: the last member starts at 232 and is 2
  // bytes wide, which gives 234.
  static constexpr std::size_t kLength = 234;
  static constexpr Member ContribWord1{"ContribWord1", 0, 2, MemberKind::kInt16};
  static constexpr Member ContribText1{"ContribText1", 2, 6, MemberKind::kText};
  static constexpr Member ContribText2{"ContribText2", 8, 4, MemberKind::kText};
  static constexpr Member ContribText3{"ContribText3", 12, 35, MemberKind::kText};
  static constexpr Member ContribText4{"ContribText4", 47, 40, MemberKind::kText};
  static constexpr Member ContribText5{"ContribText5", 87, 40, MemberKind::kText};
  static constexpr Member ContribText6{"ContribText6", 127, 40, MemberKind::kText};
  static constexpr Member ContribText7{"ContribText7", 167, 15, MemberKind::kText};
  // These 22 bytes, 182 to 203, explain the shift in the "COTIS_64." layout: without them
  // ContribText8 starts at 182 instead of 204, and each member after it also lies 22 bytes
  // earlier.
  static constexpr Member FormerText{"FormerText", 182, 22, MemberKind::kText};
  static constexpr Member ContribText8{"ContribText8", 204, 8, MemberKind::kText};
  // Byte 1 cheque, byte 2 cash, any other value other.
  static constexpr Member PaymentCode{"PaymentCode", 212, 1, MemberKind::kBlock};
  // Records are packed without alignment padding, so this 16-bit integer starts at the odd offset
  // 213. Read it through its Member with GetI16; a native C++ struct laid over the bytes would
  // normally pad here and misplace what follows.
  static constexpr Member ContribWord2{"ContribWord2", 213, 2, MemberKind::kInt16};
  // As a kBlock the pair passes the width test with whatever nonzero width is written, so its 4 is
  // confirmed just by the next member starting at 219. The second integer has no Member of its own
  // and lies at offset 217.
  static constexpr Member ContribPairA{"ContribPairA", 215, 4, MemberKind::kBlock};  // two 16-bit integers
  static constexpr Member ContribPairB{"ContribPairB", 219, 4, MemberKind::kBlock};  // two 16-bit integers
  static constexpr Member ContribValue1{"ContribValue1", 223, 8, MemberKind::kValue8};
  static constexpr Member ContribText9{"ContribText9", 231, 1, MemberKind::kText};
  static constexpr Member ContribWord3{"ContribWord3", 232, 2, MemberKind::kInt16};
  // The order must be that of the offsets, because CoversExactly walks the array and expects each
  // member to start where the previous one ended. The array size is deduced, so a member declared
  // above but left out here shows up as a gap and stops the build.
  static constexpr std::array kMembers{ContribWord1, ContribText1, ContribText2,  ContribText3, ContribText4,
                                       ContribText5, ContribText6, ContribText7,  FormerText,   ContribText8,
                                       PaymentCode,  ContribWord2, ContribPairA,  ContribPairB, ContribValue1,
                                       ContribText9, ContribWord3};
};
// The check starts at 0, takes ContribWord1 to 2, ContribText1 to 8, and so on until ContribWord3
// ends at 234. Changing one width without moving the later offsets fails at the next member, and
// changing the last one fails on the length.
static_assert(CoversExactly(ContributionC201Record::kMembers, ContributionC201Record::kLength));

// Contributions of "C202_DNM.", 236 bytes: the C201 record with ContribWord4 appended.
struct ContributionC202Record : ContributionC201Record {
  // This hides the inherited constant of the same name instead of changing it. Code that names
  // ContributionC201Record still gets 234, so buffers for this layout must take their size from
  // this type.
  static constexpr std::size_t kLength = 236;
  // The offset equals the length of the C201 record. Bytes 0 to 233 therefore keep their meaning,
  // and a C201 record is a valid prefix of this one, with just bytes 234 and 235 left to fill.
  static constexpr Member ContribWord4{"ContribWord4", 234, 2, MemberKind::kInt16};
  // The base array is named with its type because a bare kMembers here would refer to the array
  // being declared. Appended copies the 17 inherited members first, then puts the new one in the
  // 18th place.
  static constexpr auto kMembers = Appended(ContributionC201Record::kMembers, ContribWord4);
};
static_assert(CoversExactly(ContributionC202Record::kMembers, ContributionC202Record::kLength));

// Contributions of "COTIS_55.", 300 bytes: the C202 record followed by the members of the
// release that records the payment mode. PaymentCode holds byte 1, byte 2 or other as copied
// from "C202_DNM.", and "C", "E" or "A" once recoded; FormerText is no longer read once
// MovedText holds it.
struct Contribution55Record : ContributionC202Record {
  // The seven new members add 30 + 3 × 8 + 1 + 8 + 1 = 64 bytes to the 236 inherited ones.
  static constexpr std::size_t kLength = 300;
  // At 30 bytes it has room for the whole 22-byte FormerText with 8 bytes over. Both exist in this
  // layout, so the text can be moved within one record before the layout that drops FormerText is
  // written.
  static constexpr Member MovedText{"MovedText", 236, 30, MemberKind::kText};
  static constexpr Member ContribValue2{"ContribValue2", 266, 8, MemberKind::kValue8};
  static constexpr Member ContribValue3{"ContribValue3", 274, 8, MemberKind::kValue8};
  static constexpr Member ContribValue4{"ContribValue4", 282, 8, MemberKind::kValue8};
  static constexpr Member ContribFlag{"ContribFlag", 290, 1, MemberKind::kText};
  // The one-byte flag before it puts this 8-byte value at the odd offset 291. Move it as bytes,
  // since a pointer to a double or a 64-bit integer at that place could be misaligned.
  static constexpr Member ContribValue5{"ContribValue5", 291, 8, MemberKind::kValue8};
  // The index 0 to 4 of the trade dossier's cheque or cash payment mode, as a byte value.
  static constexpr Member PaymentModeIndex{"PaymentModeIndex", 299, 1, MemberKind::kBlock};
  // The arguments after the first are appended in the order written, giving 18 + 7 = 25 members.
  // They must follow the offsets: with ContribFlag and ContribValue5 exchanged, the check would
  // meet offset 291 where it expects 290.
  static constexpr auto kMembers = Appended(ContributionC202Record::kMembers, MovedText, ContribValue2, ContribValue3,
                                            ContribValue4, ContribFlag, ContribValue5, PaymentModeIndex);
};
static_assert(CoversExactly(Contribution55Record::kMembers, Contribution55Record::kLength));

// Contributions of "COTIS_64.", 278 bytes: the "COTIS_55." record without FormerText.
struct Contribution64Record {
  // The length is 300 - 22 = 278. The layout is written out in full rather than derived, because
  // Appended can only add members at the end and an inherited FormerText would remain visible
  // under its old offset.
  static constexpr std::size_t kLength = 278;
  // From here to ContribText7 the offsets and widths are those of the "COTIS_55." record, so bytes
  // 0 to 181 can move in one piece.
  static constexpr Member ContribWord1{"ContribWord1", 0, 2, MemberKind::kInt16};
  static constexpr Member ContribText1{"ContribText1", 2, 6, MemberKind::kText};
  static constexpr Member ContribText2{"ContribText2", 8, 4, MemberKind::kText};
  static constexpr Member ContribText3{"ContribText3", 12, 35, MemberKind::kText};
  static constexpr Member ContribText4{"ContribText4", 47, 40, MemberKind::kText};
  static constexpr Member ContribText5{"ContribText5", 87, 40, MemberKind::kText};
  static constexpr Member ContribText6{"ContribText6", 127, 40, MemberKind::kText};
  static constexpr Member ContribText7{"ContribText7", 167, 15, MemberKind::kText};
  // First member to move: it takes over offset 182, where FormerText was. Every offset from here
  // on is the "COTIS_55." one less 22, for example MovedText 236 - 22 = 214 and PaymentModeIndex
  // 299 - 22 = 277.
  static constexpr Member ContribText8{"ContribText8", 182, 8, MemberKind::kText};
  static constexpr Member PaymentCode{"PaymentCode", 190, 1, MemberKind::kBlock};  // "C", "E" or "A"
  static constexpr Member ContribWord2{"ContribWord2", 191, 2, MemberKind::kInt16};
  static constexpr Member ContribPairA{"ContribPairA", 193, 4, MemberKind::kBlock};
  static constexpr Member ContribPairB{"ContribPairB", 197, 4, MemberKind::kBlock};
  static constexpr Member ContribValue1{"ContribValue1", 201, 8, MemberKind::kValue8};
  static constexpr Member ContribText9{"ContribText9", 209, 1, MemberKind::kText};
  static constexpr Member ContribWord3{"ContribWord3", 210, 2, MemberKind::kInt16};
  static constexpr Member ContribWord4{"ContribWord4", 212, 2, MemberKind::kInt16};
  static constexpr Member MovedText{"MovedText", 214, 30, MemberKind::kText};
  static constexpr Member ContribValue2{"ContribValue2", 244, 8, MemberKind::kValue8};
  static constexpr Member ContribValue3{"ContribValue3", 252, 8, MemberKind::kValue8};
  static constexpr Member ContribValue4{"ContribValue4", 260, 8, MemberKind::kValue8};
  static constexpr Member ContribFlag{"ContribFlag", 268, 1, MemberKind::kText};
  static constexpr Member ContribValue5{"ContribValue5", 269, 8, MemberKind::kValue8};
  static constexpr Member PaymentModeIndex{"PaymentModeIndex", 277, 1, MemberKind::kBlock};
  // With 24 members against 25 in Contribution55Record, places in the two arrays agree up to
  // ContribText7 and differ by one afterwards. Pairing the two layouts by array index would shift
  // everything after that point.
  static constexpr std::array kMembers{
      ContribWord1,  ContribText1, ContribText2,  ContribText3,  ContribText4,  ContribText5,
      ContribText6,  ContribText7, ContribText8,  PaymentCode,   ContribWord2,  ContribPairA,
      ContribPairB,  ContribValue1, ContribText9, ContribWord3,  ContribWord4,  MovedText,
      ContribValue2, ContribValue3, ContribValue4, ContribFlag,  ContribValue5, PaymentModeIndex};
};
// An offset left at its "COTIS_55." value is caught here: ContribText8 at 204 would not match the
// 182 at which ContribText7 ends.
static_assert(CoversExactly(Contribution64Record::kMembers, Contribution64Record::kLength));

// Payments of "VERST_55.", 53 bytes.
struct Payment55Record {
  // The nine members add up to 8 + 2 + 2 + 1 + 2 + 6 + 6 + 24 + 2 = 53 bytes.
  static constexpr std::size_t kLength = 53;
  static constexpr Member PaymentValue1{"PaymentValue1", 0, 8, MemberKind::kValue8};
  static constexpr Member PaymentWord1{"PaymentWord1", 8, 2, MemberKind::kInt16};
  static constexpr Member PaymentWord2{"PaymentWord2", 10, 2, MemberKind::kInt16};
  // Byte 1 cheque, byte 2 cash, any other value other; "C", "E" or "A" once recoded.
  static constexpr Member PaymentCode{"PaymentCode", 12, 1, MemberKind::kBlock};
  static constexpr Member PaymentWord3{"PaymentWord3", 13, 2, MemberKind::kInt16};
  // The integers lie at offsets 15, 17 and 19. GetI16 given this Member uses its offset alone and
  // so reaches just the first; the others need the offset plus 2 or 4.
  static constexpr Member PaymentTripleA{"PaymentTripleA", 15, 6, MemberKind::kBlock};  // three 16-bit integers
  static constexpr Member PaymentTripleB{"PaymentTripleB", 21, 6, MemberKind::kBlock};  // three 16-bit integers
  // The three values start at 27, 35 and 43 and end at 51, where PaymentWord4 begins. Being a
  // kBlock, the 24 is not tied to three times 8 by the width test, so a change here must be
  // matched by hand in the following offset.
  static constexpr Member PaymentValues{"PaymentValues", 27, 24, MemberKind::kBlock};   // three 8-byte values
  static constexpr Member PaymentWord4{"PaymentWord4", 51, 2, MemberKind::kInt16};
  static constexpr std::array kMembers{PaymentValue1,  PaymentWord1,   PaymentWord2,  PaymentCode, PaymentWord3,
                                       PaymentTripleA, PaymentTripleB, PaymentValues, PaymentWord4};
};
static_assert(CoversExactly(Payment55Record::kMembers, Payment55Record::kLength));

// Payments of "VERST_63.", 54 bytes: PaymentModeIndex inserted after PaymentCode.
struct Payment63Record {
  // One byte more than the "VERST_55." record. Because it goes into the middle, the members are
  // restated instead of being added with Appended.
  static constexpr std::size_t kLength = 54;
  static constexpr Member PaymentValue1{"PaymentValue1", 0, 8, MemberKind::kValue8};
  static constexpr Member PaymentWord1{"PaymentWord1", 8, 2, MemberKind::kInt16};
  static constexpr Member PaymentWord2{"PaymentWord2", 10, 2, MemberKind::kInt16};
  static constexpr Member PaymentCode{"PaymentCode", 12, 1, MemberKind::kBlock};  // "C", "E" or "A"
  // The index 0 to 4 of the trade dossier's cheque or cash payment mode, as a byte value.
  static constexpr Member PaymentModeIndex{"PaymentModeIndex", 13, 1, MemberKind::kBlock};
  // Moved from 13 to 14 by the inserted byte, as are all members after it by the same 1. Bytes 0
  // to 12 stay where they were, so a conversion has two runs to copy: 13 bytes as they are, then
  // 40 bytes from offset 13 to offset 14.
  static constexpr Member PaymentWord3{"PaymentWord3", 14, 2, MemberKind::kInt16};
  static constexpr Member PaymentTripleA{"PaymentTripleA", 16, 6, MemberKind::kBlock};
  static constexpr Member PaymentTripleB{"PaymentTripleB", 22, 6, MemberKind::kBlock};
  static constexpr Member PaymentValues{"PaymentValues", 28, 24, MemberKind::kBlock};
  static constexpr Member PaymentWord4{"PaymentWord4", 52, 2, MemberKind::kInt16};
  // PaymentModeIndex must stand fifth, between PaymentCode and PaymentWord3, to agree with its
  // offset 13. Placed at the end, as a newly added member usually is, it would fail the check.
  static constexpr std::array kMembers{PaymentValue1, PaymentWord1,   PaymentWord2,   PaymentCode,
                                       PaymentModeIndex, PaymentWord3, PaymentTripleA, PaymentTripleB,
                                       PaymentValues, PaymentWord4};
};
static_assert(CoversExactly(Payment63Record::kMembers, Payment63Record::kLength));

// Tax receipts of "C201_RFI.", 202 bytes.
struct TaxReceiptC201Record {
  static constexpr std::size_t kLength = 202;
  // The first seven members, up to ReceiptText6, have the same offsets and widths as the first
  // seven of the C201 contribution record. The layouts part at byte 167, where a contribution has
  // a 15-byte text and a receipt an 8-byte value.
  static constexpr Member ReceiptWord1{"ReceiptWord1", 0, 2, MemberKind::kInt16};
  static constexpr Member ReceiptText1{"ReceiptText1", 2, 6, MemberKind::kText};
  static constexpr Member ReceiptText2{"ReceiptText2", 8, 4, MemberKind::kText};
  static constexpr Member ReceiptText3{"ReceiptText3", 12, 35, MemberKind::kText};
  static constexpr Member ReceiptText4{"ReceiptText4", 47, 40, MemberKind::kText};
  static constexpr Member ReceiptText5{"ReceiptText5", 87, 40, MemberKind::kText};
  static constexpr Member ReceiptText6{"ReceiptText6", 127, 40, MemberKind::kText};
  static constexpr Member ReceiptAmount{"ReceiptAmount", 167, 8, MemberKind::kValue8};
  static constexpr Member ReceiptText7{"ReceiptText7", 175, 8, MemberKind::kText};
  static constexpr Member ReceiptText8{"ReceiptText8", 183, 8, MemberKind::kText};
  // A three-character text, unlike the one raw byte of PaymentCode in the contribution and payment
  // records. The two cannot be exchanged by copying bytes, even where they stand for the same
  // payment.
  static constexpr Member ReceiptPaymentCode{"ReceiptPaymentCode", 191, 3, MemberKind::kText};
  static constexpr Member ReceiptText9{"ReceiptText9", 194, 8, MemberKind::kText};
  static constexpr std::array kMembers{ReceiptWord1,  ReceiptText1, ReceiptText2,       ReceiptText3,
                                       ReceiptText4,  ReceiptText5, ReceiptText6,       ReceiptAmount,
                                       ReceiptText7,  ReceiptText8, ReceiptPaymentCode, ReceiptText9};
};
static_assert(CoversExactly(TaxReceiptC201Record::kMembers, TaxReceiptC201Record::kLength));

// Tax receipts of "RFISC_56.", 250 bytes: the C201 record with ReceiptText10 appended.
struct TaxReceipt56Record : TaxReceiptC201Record {
  static constexpr std::size_t kLength = 250;
  // Starts at 202, the end of the C201 receipt, so the older record stays intact in front of it
  // and the new 48 bytes are all that a conversion has to supply.
  static constexpr Member ReceiptText10{"ReceiptText10", 202, 48, MemberKind::kText};
  static constexpr auto kMembers = Appended(TaxReceiptC201Record::kMembers, ReceiptText10);
};
static_assert(CoversExactly(TaxReceipt56Record::kMembers, TaxReceipt56Record::kLength));

// Tax receipts of "RFISC_80.", 256 bytes: the "RFISC_56." record with ReceiptText11 and
// ReceiptFlag appended.
struct TaxReceipt80Record : TaxReceipt56Record {
  // The 250 inherited bytes plus 5 for ReceiptText11 and 1 for ReceiptFlag.
  static constexpr std::size_t kLength = 256;
  static constexpr Member ReceiptText11{"ReceiptText11", 250, 5, MemberKind::kText};
  static constexpr Member ReceiptFlag{"ReceiptFlag", 255, 1, MemberKind::kText};
  // Extends the array of TaxReceipt56Record, which already holds ReceiptText10, and so reaches 13
  // + 2 = 15 members. Starting from the C201 array instead would leave a gap from 202 to 250 and
  // fail the check.
  static constexpr auto kMembers = Appended(TaxReceipt56Record::kMembers, ReceiptText11, ReceiptFlag);
};
static_assert(CoversExactly(TaxReceipt80Record::kMembers, TaxReceipt80Record::kLength));

// Payments of "VERST_70.", 56 bytes: the "VERST_63." record with PaymentWord5 appended.
struct Payment70Record : Payment63Record {
  static constexpr std::size_t kLength = 56;
  // Follows the 54 bytes of the "VERST_63." record, whose PaymentWord4 ends there. In
  // Payment17Record the same member sits at 58, so its offset must come from the layout actually
  // being read.
  static constexpr Member PaymentWord5{"PaymentWord5", 54, 2, MemberKind::kInt16};
  static constexpr auto kMembers = Appended(Payment63Record::kMembers, PaymentWord5);
};
static_assert(CoversExactly(Payment70Record::kMembers, Payment70Record::kLength));

// Payments of "VERST_17.", 100 bytes: PaymentWord1 and PaymentWord4 widened to 32 bits, two
// texts appended.
struct Payment17Record {
  // From the 56 bytes of "VERST_70.": 2 more for each of the two widened integers and 25 + 15 for
  // the texts, which gives 100.
  static constexpr std::size_t kLength = 100;
  static constexpr Member PaymentValue1{"PaymentValue1", 0, 8, MemberKind::kValue8};
  // A widened integer has to be decoded and written again, not copied: -1 is FF FF in two bytes
  // but FF FF FF FF in four. Reading this member with GetI16 compiles, since the kind is not
  // checked, yet takes only the low half, so 40000 would come back as -25536.
  static constexpr Member PaymentWord1{"PaymentWord1", 8, 4, MemberKind::kInt32};
  // Offsets from here to PaymentValues are those of "VERST_70." plus 2, the growth of
  // PaymentWord1.
  static constexpr Member PaymentWord2{"PaymentWord2", 12, 2, MemberKind::kInt16};
  static constexpr Member PaymentCode{"PaymentCode", 14, 1, MemberKind::kBlock};
  static constexpr Member PaymentModeIndex{"PaymentModeIndex", 15, 1, MemberKind::kBlock};
  static constexpr Member PaymentWord3{"PaymentWord3", 16, 2, MemberKind::kInt16};
  static constexpr Member PaymentTripleA{"PaymentTripleA", 18, 6, MemberKind::kBlock};
  static constexpr Member PaymentTripleB{"PaymentTripleB", 24, 6, MemberKind::kBlock};
  static constexpr Member PaymentValues{"PaymentValues", 30, 24, MemberKind::kBlock};
  // Its start moves by 2, from 52 to 54, and its own widening adds another 2 for what follows.
  // PaymentWord5 therefore moves by 4, from 54 to 58.
  static constexpr Member PaymentWord4{"PaymentWord4", 54, 4, MemberKind::kInt32};
  static constexpr Member PaymentWord5{"PaymentWord5", 58, 2, MemberKind::kInt16};
  // Starts at 60, the old length of 56 plus the 4 bytes of widening. It ends at 85, where
  // ExtraText15 takes the record to 100.
  static constexpr Member ExtraText25{"ExtraText25", 60, 25, MemberKind::kText};
  static constexpr Member ExtraText15{"ExtraText15", 85, 15, MemberKind::kText};
  static constexpr std::array kMembers{PaymentValue1, PaymentWord1, PaymentWord2, PaymentCode, PaymentModeIndex, PaymentWord3, PaymentTripleA, PaymentTripleB, PaymentValues, PaymentWord4, PaymentWord5, ExtraText25, ExtraText15};
};
// A widened member needs both its width and its kind changed: kInt32 with a width of 2, or kInt16
// with a width of 4, is refused here even when the offsets agree.
static_assert(CoversExactly(Payment17Record::kMembers, Payment17Record::kLength));

// Contributions of "COTIS_73.", 280 bytes: the "COTIS_64." record with ContribText1 widened
// from 6 to 8 characters.
struct Contribution73Record {
  // Two bytes more than the 278 of "COTIS_64.", all of them in ContribText1.
  static constexpr std::size_t kLength = 280;
  static constexpr Member ContribWord1{"ContribWord1", 0, 2, MemberKind::kInt16};
  // The old 6 bytes fill only part of this member. A conversion must also set bytes 8 and 9, or
  // they keep whatever the output buffer held.
  static constexpr Member ContribText1{"ContribText1", 2, 8, MemberKind::kText};
  // Moved from 8 to 10. The widening lies so near the front that nearly the whole record shifts:
  // just ContribWord1 and the start of ContribText1 keep their offsets, and every member from here
  // on lies 2 bytes later than in "COTIS_64.".
  static constexpr Member ContribText2{"ContribText2", 10, 4, MemberKind::kText};
  static constexpr Member ContribText3{"ContribText3", 14, 35, MemberKind::kText};
  static constexpr Member ContribText4{"ContribText4", 49, 40, MemberKind::kText};
  static constexpr Member ContribText5{"ContribText5", 89, 40, MemberKind::kText};
  static constexpr Member ContribText6{"ContribText6", 129, 40, MemberKind::kText};
  static constexpr Member ContribText7{"ContribText7", 169, 15, MemberKind::kText};
  static constexpr Member ContribText8{"ContribText8", 184, 8, MemberKind::kText};
  static constexpr Member PaymentCode{"PaymentCode", 192, 1, MemberKind::kBlock};
  static constexpr Member ContribWord2{"ContribWord2", 193, 2, MemberKind::kInt16};
  static constexpr Member ContribPairA{"ContribPairA", 195, 4, MemberKind::kBlock};
  static constexpr Member ContribPairB{"ContribPairB", 199, 4, MemberKind::kBlock};
  static constexpr Member ContribValue1{"ContribValue1", 203, 8, MemberKind::kValue8};
  static constexpr Member ContribText9{"ContribText9", 211, 1, MemberKind::kText};
  static constexpr Member ContribWord3{"ContribWord3", 212, 2, MemberKind::kInt16};
  static constexpr Member ContribWord4{"ContribWord4", 214, 2, MemberKind::kInt16};
  static constexpr Member MovedText{"MovedText", 216, 30, MemberKind::kText};
  static constexpr Member ContribValue2{"ContribValue2", 246, 8, MemberKind::kValue8};
  static constexpr Member ContribValue3{"ContribValue3", 254, 8, MemberKind::kValue8};
  static constexpr Member ContribValue4{"ContribValue4", 262, 8, MemberKind::kValue8};
  static constexpr Member ContribFlag{"ContribFlag", 270, 1, MemberKind::kText};
  static constexpr Member ContribValue5{"ContribValue5", 271, 8, MemberKind::kValue8};
  static constexpr Member PaymentModeIndex{"PaymentModeIndex", 279, 1, MemberKind::kBlock};
  // The same 24 members in the same order as in Contribution64Record. Here an index means the same
  // member in both arrays, and ContribText1 is the only one whose width differs.
  static constexpr std::array kMembers{ContribWord1, ContribText1, ContribText2, ContribText3, ContribText4, ContribText5, ContribText6, ContribText7, ContribText8, PaymentCode, ContribWord2, ContribPairA, ContribPairB, ContribValue1, ContribText9, ContribWord3, ContribWord4, MovedText, ContribValue2, ContribValue3, ContribValue4, ContribFlag, ContribValue5, PaymentModeIndex};
};
static_assert(CoversExactly(Contribution73Record::kMembers, Contribution73Record::kLength));

// Contributions of "COTIS_17.", 332 bytes: ContribWord3 widened to 32 bits, MovedText to 40
// characters, two texts appended.
struct Contribution17Record {
  // From the 280 bytes of "COTIS_73.": 2 for ContribWord3, 10 for MovedText and 25 + 15 for the
  // added texts make 332.
  static constexpr std::size_t kLength = 332;
  static constexpr Member ContribWord1{"ContribWord1", 0, 2, MemberKind::kInt16};
  static constexpr Member ContribText1{"ContribText1", 2, 8, MemberKind::kText};
  static constexpr Member ContribText2{"ContribText2", 10, 4, MemberKind::kText};
  static constexpr Member ContribText3{"ContribText3", 14, 35, MemberKind::kText};
  static constexpr Member ContribText4{"ContribText4", 49, 40, MemberKind::kText};
  static constexpr Member ContribText5{"ContribText5", 89, 40, MemberKind::kText};
  static constexpr Member ContribText6{"ContribText6", 129, 40, MemberKind::kText};
  static constexpr Member ContribText7{"ContribText7", 169, 15, MemberKind::kText};
  static constexpr Member ContribText8{"ContribText8", 184, 8, MemberKind::kText};
  static constexpr Member PaymentCode{"PaymentCode", 192, 1, MemberKind::kBlock};
  static constexpr Member ContribWord2{"ContribWord2", 193, 2, MemberKind::kInt16};
  static constexpr Member ContribPairA{"ContribPairA", 195, 4, MemberKind::kBlock};
  static constexpr Member ContribPairB{"ContribPairB", 199, 4, MemberKind::kBlock};
  static constexpr Member ContribValue1{"ContribValue1", 203, 8, MemberKind::kValue8};
  static constexpr Member ContribText9{"ContribText9", 211, 1, MemberKind::kText};
  // Keeps its offset 212 but now takes four bytes, so it is the first member that cannot be
  // carried over unchanged; bytes 0 to 211 match "COTIS_73.". Its sign must be extended into the
  // two new bytes.
  static constexpr Member ContribWord3{"ContribWord3", 212, 4, MemberKind::kInt32};
  static constexpr Member ContribWord4{"ContribWord4", 216, 2, MemberKind::kInt16};
  // Shifted by 2 because of ContribWord3, and 10 characters wider itself. The members after it
  // therefore lie 12 bytes later than before, for example ContribValue2 at 258 instead of 246.
  static constexpr Member MovedText{"MovedText", 218, 40, MemberKind::kText};
  static constexpr Member ContribValue2{"ContribValue2", 258, 8, MemberKind::kValue8};
  static constexpr Member ContribValue3{"ContribValue3", 266, 8, MemberKind::kValue8};
  static constexpr Member ContribValue4{"ContribValue4", 274, 8, MemberKind::kValue8};
  static constexpr Member ContribFlag{"ContribFlag", 282, 1, MemberKind::kText};
  static constexpr Member ContribValue5{"ContribValue5", 283, 8, MemberKind::kValue8};
  static constexpr Member PaymentModeIndex{"PaymentModeIndex", 291, 1, MemberKind::kBlock};
  // The previous 280 bytes plus the 12 of widening put it at 292. This text and ExtraText15 have
  // no source in the "COTIS_73." record, so their 40 bytes need a value of their own.
  static constexpr Member ExtraText25{"ExtraText25", 292, 25, MemberKind::kText};
  static constexpr Member ExtraText15{"ExtraText15", 317, 15, MemberKind::kText};
  // The first 24 places match Contribution73Record and the two added texts come last, so pairing
  // by index holds as long as it stops at the shorter array.
  static constexpr std::array kMembers{ContribWord1, ContribText1, ContribText2, ContribText3, ContribText4, ContribText5, ContribText6, ContribText7, ContribText8, PaymentCode, ContribWord2, ContribPairA, ContribPairB, ContribValue1, ContribText9, ContribWord3, ContribWord4, MovedText, ContribValue2, ContribValue3, ContribValue4, ContribFlag, ContribValue5, PaymentModeIndex, ExtraText25, ExtraText15};
};
static_assert(CoversExactly(Contribution17Record::kMembers, Contribution17Record::kLength));

// Tax receipts of "RFISC_73.", 258 bytes: the "RFISC_80." record with ReceiptText1 widened from
// 6 to 8 characters.
struct TaxReceipt73Record {
  // The number in the file stem does not rank the receipt layouts. This one, at 256 + 2 = 258
  // bytes, builds on "RFISC_80." and already holds ReceiptText10, ReceiptText11 and ReceiptFlag.
  static constexpr std::size_t kLength = 258;
  static constexpr Member ReceiptWord1{"ReceiptWord1", 0, 2, MemberKind::kInt16};
  static constexpr Member ReceiptText1{"ReceiptText1", 2, 8, MemberKind::kText};
  // This and every later member lie 2 bytes further on than in "RFISC_80.", for example
  // ReceiptAmount at 169 instead of 167 and ReceiptFlag at 257 instead of 255.
  static constexpr Member ReceiptText2{"ReceiptText2", 10, 4, MemberKind::kText};
  static constexpr Member ReceiptText3{"ReceiptText3", 14, 35, MemberKind::kText};
  static constexpr Member ReceiptText4{"ReceiptText4", 49, 40, MemberKind::kText};
  static constexpr Member ReceiptText5{"ReceiptText5", 89, 40, MemberKind::kText};
  static constexpr Member ReceiptText6{"ReceiptText6", 129, 40, MemberKind::kText};
  static constexpr Member ReceiptAmount{"ReceiptAmount", 169, 8, MemberKind::kValue8};
  static constexpr Member ReceiptText7{"ReceiptText7", 177, 8, MemberKind::kText};
  static constexpr Member ReceiptText8{"ReceiptText8", 185, 8, MemberKind::kText};
  static constexpr Member ReceiptPaymentCode{"ReceiptPaymentCode", 193, 3, MemberKind::kText};
  static constexpr Member ReceiptText9{"ReceiptText9", 196, 8, MemberKind::kText};
  static constexpr Member ReceiptText10{"ReceiptText10", 204, 48, MemberKind::kText};
  static constexpr Member ReceiptText11{"ReceiptText11", 252, 5, MemberKind::kText};
  static constexpr Member ReceiptFlag{"ReceiptFlag", 257, 1, MemberKind::kText};
  static constexpr std::array kMembers{ReceiptWord1, ReceiptText1, ReceiptText2, ReceiptText3, ReceiptText4, ReceiptText5, ReceiptText6, ReceiptAmount, ReceiptText7, ReceiptText8, ReceiptPaymentCode, ReceiptText9, ReceiptText10, ReceiptText11, ReceiptFlag};
};
static_assert(CoversExactly(TaxReceipt73Record::kMembers, TaxReceipt73Record::kLength));

// Tax receipts of "RFISC_17.", 295 bytes: the amount and its payment code become six 8-byte
// amounts, the total and one per payment letter ("C", "E", "V", "T", other).
struct TaxReceipt17Record {
  // Starting from 258, the single amount (8) and its code (3) go and 48 bytes come in: 258 - 11 +
  // 48 = 295.
  static constexpr std::size_t kLength = 295;
  static constexpr Member ReceiptWord1{"ReceiptWord1", 0, 2, MemberKind::kInt16};
  static constexpr Member ReceiptText1{"ReceiptText1", 2, 8, MemberKind::kText};
  static constexpr Member ReceiptText2{"ReceiptText2", 10, 4, MemberKind::kText};
  static constexpr Member ReceiptText3{"ReceiptText3", 14, 35, MemberKind::kText};
  static constexpr Member ReceiptText4{"ReceiptText4", 49, 40, MemberKind::kText};
  static constexpr Member ReceiptText5{"ReceiptText5", 89, 40, MemberKind::kText};
  static constexpr Member ReceiptText6{"ReceiptText6", 129, 40, MemberKind::kText};
  // The amounts start at 169, 177, 185, 193, 201 and 209. The block begins where ReceiptAmount did
  // but is six times as wide, and GetI16, GetI32 or GetText on it would not yield an amount; take
  // its bytes and split them by 8.
  static constexpr Member ReceiptAmounts{"ReceiptAmounts", 169, 48, MemberKind::kBlock};
  // Shifted by 40, from 177 to 217, because the block is 40 bytes longer than the single amount it
  // replaces.
  static constexpr Member ReceiptText7{"ReceiptText7", 217, 8, MemberKind::kText};
  static constexpr Member ReceiptText8{"ReceiptText8", 225, 8, MemberKind::kText};
  // From here on the shift is 37 instead of 40, since the 3 bytes of ReceiptPaymentCode no longer
  // stand before it: 196 + 37 = 233.
  static constexpr Member ReceiptText9{"ReceiptText9", 233, 8, MemberKind::kText};
  static constexpr Member ReceiptText10{"ReceiptText10", 241, 48, MemberKind::kText};
  static constexpr Member ReceiptText11{"ReceiptText11", 289, 5, MemberKind::kText};
  static constexpr Member ReceiptFlag{"ReceiptFlag", 294, 1, MemberKind::kText};
  // There are 14 members against 15 in TaxReceipt73Record. The eighth place now holds the block,
  // and the places after ReceiptText8 are one lower, so neither index nor raw copying carries a
  // whole record across.
  static constexpr std::array kMembers{ReceiptWord1, ReceiptText1, ReceiptText2, ReceiptText3, ReceiptText4, ReceiptText5, ReceiptText6, ReceiptAmounts, ReceiptText7, ReceiptText8, ReceiptText9, ReceiptText10, ReceiptText11, ReceiptFlag};
};
static_assert(CoversExactly(TaxReceipt17Record::kMembers, TaxReceipt17Record::kLength));

}  // namespace du
