// The commercial-management records: customers, invoices and orders, articles, document
// lines, a trade dossier's settings record, and collections and deposits.
//
// Each customer layout is the previous one with members appended, so one table describes
// them all: a customer file of an older release holds the first bytes of Customer55Record
// (390 in "C995_CLI.", 426 in "C202_CLI.", 586 in "C203_CLI.", 611 in "C204_CLI."). The
// texts from offset 270 to 389 come in two variants: four 30-character texts in the older
// files, one 45-character text and one 75-character text of tab-separated lines in the
// newer "C204_CLI." and after.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "layouts/member.h"

namespace du {

struct Customer55Record {
  static constexpr std::size_t kLengthC995 = 390;
  static constexpr std::size_t kLengthC202 = 426;
  static constexpr std::size_t kLengthC203 = 586;
  static constexpr std::size_t kLengthC204 = 611;
  static constexpr std::size_t kLength = 620;
  static constexpr Member CustomerText1{"CustomerText1", 0, 6, MemberKind::kText};
  static constexpr Member Title{"Title", 6, 4, MemberKind::kText};
  static constexpr Member Name{"Name", 10, 35, MemberKind::kText};
  static constexpr Member AddressLine1{"AddressLine1", 45, 40, MemberKind::kText};
  static constexpr Member AddressLine2{"AddressLine2", 85, 40, MemberKind::kText};
  static constexpr Member AddressLine3{"AddressLine3", 125, 40, MemberKind::kText};
  static constexpr Member CustomerBytes2{"CustomerBytes2", 165, 105, MemberKind::kBlock};
  static constexpr Member CustomerText45{"CustomerText45", 270, 45, MemberKind::kText};
  static constexpr Member CustomerLines75{"CustomerLines75", 315, 75, MemberKind::kText};  // tab-separated
  static constexpr Member CustomerText36{"CustomerText36", 390, 36, MemberKind::kText};    // from C202
  static constexpr Member SecondTitle{"SecondTitle", 426, 4, MemberKind::kText};          // from C203
  static constexpr Member SecondName{"SecondName", 430, 35, MemberKind::kText};
  static constexpr Member SecondAddressLine1{"SecondAddressLine1", 465, 40, MemberKind::kText};
  static constexpr Member SecondAddressLine2{"SecondAddressLine2", 505, 40, MemberKind::kText};
  static constexpr Member SecondAddressLine3{"SecondAddressLine3", 545, 40, MemberKind::kText};
  static constexpr Member CustomerEndByte{"CustomerEndByte", 585, 1, MemberKind::kBlock};
  static constexpr Member CustomerText25{"CustomerText25", 586, 25, MemberKind::kText};  // from C204
  static constexpr Member CustomerFlag{"CustomerFlag", 611, 1, MemberKind::kText};       // from CLIEN_55
  static constexpr Member CustomerValue{"CustomerValue", 612, 8, MemberKind::kValue8};
  static constexpr std::array kMembers{
      CustomerText1,  Title,           Name,           AddressLine1,       AddressLine2,
      AddressLine3,   CustomerBytes2,  CustomerText45, CustomerLines75,    CustomerText36,
      SecondTitle,    SecondName,      SecondAddressLine1, SecondAddressLine2, SecondAddressLine3,
      CustomerEndByte, CustomerText25, CustomerFlag,   CustomerValue};
};
static_assert(CoversExactly(Customer55Record::kMembers, Customer55Record::kLength));

// The older variant of the texts at 270 to 389, from "C995_CLI." to the older "C204_CLI.".
struct CustomerOlderTexts {
  static constexpr Member CustomerText30A{"CustomerText30A", 270, 30, MemberKind::kText};
  static constexpr Member CustomerText30B{"CustomerText30B", 300, 30, MemberKind::kText};
  static constexpr Member CustomerText30C{"CustomerText30C", 330, 30, MemberKind::kText};
  static constexpr Member CustomerText30D{"CustomerText30D", 360, 30, MemberKind::kText};
};
static_assert(CustomerOlderTexts::CustomerText30A.offset == Customer55Record::CustomerText45.offset);
static_assert(CustomerOlderTexts::CustomerText30D.end() == Customer55Record::CustomerLines75.end());

// Invoices and orders share one layout: "C994_FCT."/"C994_CMD." hold its first 286 bytes,
// "C203_FCT."/"C203_CMD." all 446.
struct DocumentC203Record {
  static constexpr std::size_t kLengthC994 = 286;
  static constexpr std::size_t kLength = 446;
  static constexpr Member DocumentText1{"DocumentText1", 0, 8, MemberKind::kText};
  static constexpr Member Title{"Title", 8, 4, MemberKind::kText};
  static constexpr Member Name{"Name", 12, 35, MemberKind::kText};
  static constexpr Member AddressLine1{"AddressLine1", 47, 40, MemberKind::kText};
  static constexpr Member AddressLine2{"AddressLine2", 87, 40, MemberKind::kText};
  static constexpr Member AddressLine3{"AddressLine3", 127, 40, MemberKind::kText};
  static constexpr Member DocumentBytes2{"DocumentBytes2", 167, 119, MemberKind::kBlock};
  static constexpr Member SecondTitle{"SecondTitle", 286, 4, MemberKind::kText};  // from C203
  static constexpr Member SecondName{"SecondName", 290, 35, MemberKind::kText};
  static constexpr Member SecondAddressLine1{"SecondAddressLine1", 325, 40, MemberKind::kText};
  static constexpr Member SecondAddressLine2{"SecondAddressLine2", 365, 40, MemberKind::kText};
  static constexpr Member SecondAddressLine3{"SecondAddressLine3", 405, 40, MemberKind::kText};
  static constexpr Member DocumentEndByte{"DocumentEndByte", 445, 1, MemberKind::kBlock};
  static constexpr std::array kMembers{
      DocumentText1, Title,      Name,               AddressLine1,       AddressLine2,       AddressLine3,
      DocumentBytes2, SecondTitle, SecondName,       SecondAddressLine1, SecondAddressLine2, SecondAddressLine3,
      DocumentEndByte};
};
static_assert(CoversExactly(DocumentC203Record::kMembers, DocumentC203Record::kLength));

// "ARTIC_55.": the 81 bytes of a "C992_ART." article, then two added members.
struct Article55Record {
  static constexpr std::size_t kLengthC992 = 81;
  static constexpr std::size_t kLength = 90;
  static constexpr Member ArticleBytes1{"ArticleBytes1", 0, 81, MemberKind::kBlock};
  static constexpr Member ArticleWord{"ArticleWord", 81, 2, MemberKind::kInt16};
  static constexpr Member ArticleText{"ArticleText", 83, 7, MemberKind::kText};
  static constexpr std::array kMembers{ArticleBytes1, ArticleWord, ArticleText};
};
static_assert(CoversExactly(Article55Record::kMembers, Article55Record::kLength));

// "LGFCT_55."/"LGCMD_55.": the 93 bytes of an invoice or order line, then one added member.
struct DocumentLine55Record {
  static constexpr std::size_t kLengthC983 = 93;
  static constexpr std::size_t kLength = 95;
  static constexpr Member LineBytes1{"LineBytes1", 0, 93, MemberKind::kBlock};
  static constexpr Member LineWord{"LineWord", 93, 2, MemberKind::kInt16};
  static constexpr std::array kMembers{LineBytes1, LineWord};
};
static_assert(CoversExactly(DocumentLine55Record::kMembers, DocumentLine55Record::kLength));

// The settings of one trade dossier: the single record of "C201_CDM.". A receipt kind k
// (0 to 5) has its 22-character label, journal k, value k, account pair 2k/2k+1, option
// pair 2k/2k+1, donation flag k, code k and number k. Journals and accounts are record
// numbers of the journal file and of the general-account file.
struct TradeSettingsC201Record {
  static constexpr std::size_t kLength = 1049;
  static constexpr std::size_t kReceiptKinds = 6;
  static constexpr std::size_t kLabelWidth = 22;
  static constexpr Member SettingsHeader{"SettingsHeader", 0, 70, MemberKind::kText};
  static constexpr Member PaymentModeClasses{"PaymentModeClasses", 70, 5, MemberKind::kText};
  static constexpr Member SettingsText1{"SettingsText1", 75, 45, MemberKind::kText};
  static constexpr Member SettingsText2{"SettingsText2", 120, 45, MemberKind::kText};
  static constexpr Member SettingsText3{"SettingsText3", 165, 25, MemberKind::kText};
  static constexpr Member SettingsBody{"SettingsBody", 190, 540, MemberKind::kText};
  static constexpr Member SettingsText4{"SettingsText4", 730, 6, MemberKind::kText};
  static constexpr Member ReceiptLabels{"ReceiptLabels", 736, 132, MemberKind::kText};
  static constexpr Member ReceiptJournals{"ReceiptJournals", 868, 12, MemberKind::kBlock};  // 6 x 16-bit
  static constexpr Member ReceiptValues{"ReceiptValues", 880, 48, MemberKind::kBlock};      // 6 x 8 bytes
  static constexpr Member ReceiptAccounts{"ReceiptAccounts", 928, 24, MemberKind::kBlock};  // 12 x 16-bit
  static constexpr Member ReceiptOptions{"ReceiptOptions", 952, 24, MemberKind::kBlock};    // 12 x 16-bit
  static constexpr Member ReceiptDonationFlags{"ReceiptDonationFlags", 976, 6, MemberKind::kText};
  static constexpr Member ReceiptCodes{"ReceiptCodes", 982, 6, MemberKind::kText};
  static constexpr Member ReceiptNumbers{"ReceiptNumbers", 988, 12, MemberKind::kBlock};  // 6 x 16-bit
  static constexpr Member SettingsText5{"SettingsText5", 1000, 48, MemberKind::kText};
  static constexpr Member SettingsOption{"SettingsOption", 1048, 1, MemberKind::kText};
  static constexpr std::array kMembers{
      SettingsHeader, PaymentModeClasses, SettingsText1,   SettingsText2,        SettingsText3,
      SettingsBody,   SettingsText4,      ReceiptLabels,   ReceiptJournals,      ReceiptValues,
      ReceiptAccounts, ReceiptOptions,    ReceiptDonationFlags, ReceiptCodes,    ReceiptNumbers,
      SettingsText5,  SettingsOption};

  // What the releases leave in the record: from data version 63 every trade dossier's settings
  // are complete (the receipt kinds' data and the payment-mode classes, which the update
  // completes below 63), and from 64 SettingsText1 and SettingsText2 hold spaces (the update
  // clears them below 64).
  static constexpr std::int16_t kCompleteFrom = 63;
  static constexpr std::int16_t kTextsClearedFrom = 64;

  // Offsets of the elements of the arrays.
  static constexpr std::size_t ReceiptLabel(std::size_t k) { return ReceiptLabels.offset + kLabelWidth * k; }
  static constexpr std::size_t ReceiptJournal(std::size_t k) { return ReceiptJournals.offset + 2 * k; }
  static constexpr std::size_t ReceiptValue(std::size_t k) { return ReceiptValues.offset + 8 * k; }
  static constexpr std::size_t ReceiptAccount(std::size_t element) { return ReceiptAccounts.offset + 2 * element; }
  static constexpr std::size_t ReceiptOption(std::size_t element) { return ReceiptOptions.offset + 2 * element; }
  static constexpr std::size_t ReceiptDonationFlag(std::size_t k) { return ReceiptDonationFlags.offset + k; }
};
static_assert(CoversExactly(TradeSettingsC201Record::kMembers, TradeSettingsC201Record::kLength));
static_assert(TradeSettingsC201Record::ReceiptLabels.width ==
              TradeSettingsC201Record::kReceiptKinds * TradeSettingsC201Record::kLabelWidth);

// Collections of "C983_REC." and deposits of "C991_ACP.", 60 bytes.
struct CollectionC983Record {
  static constexpr std::size_t kLength = 60;
  static constexpr Member CollectionText8{"CollectionText8", 0, 8, MemberKind::kText};
  static constexpr Member CollectionWord1{"CollectionWord1", 8, 2, MemberKind::kInt16};
  static constexpr Member CollectionText12{"CollectionText12", 10, 12, MemberKind::kText};
  static constexpr Member CollectionWord2{"CollectionWord2", 22, 2, MemberKind::kInt16};
  static constexpr Member CollectionWordsA{"CollectionWordsA", 24, 6, MemberKind::kBlock};
  static constexpr Member CollectionWordsB{"CollectionWordsB", 30, 6, MemberKind::kBlock};
  static constexpr Member CollectionValues{"CollectionValues", 36, 24, MemberKind::kBlock};
  static constexpr std::array kMembers{CollectionText8, CollectionWord1, CollectionText12, CollectionWord2, CollectionWordsA, CollectionWordsB, CollectionValues};
};
static_assert(CoversExactly(CollectionC983Record::kMembers, CollectionC983Record::kLength));

// Collections of "RECOU_70." and deposits of "ACOMP_70.", 62 bytes: CollectionWord3 appended.
struct Collection70Record : CollectionC983Record {
  static constexpr std::size_t kLength = 62;
  static constexpr Member CollectionWord3{"CollectionWord3", 60, 2, MemberKind::kInt16};
  static constexpr auto kMembers = Appended(CollectionC983Record::kMembers, CollectionWord3);
};
static_assert(CoversExactly(Collection70Record::kMembers, Collection70Record::kLength));

// Collections of "RECOU_17." and deposits of "ACOMP_17.", 104 bytes: CollectionWord1 widened
// to 32 bits, two texts appended.
struct Collection17Record {
  static constexpr std::size_t kLength = 104;
  static constexpr Member CollectionText8{"CollectionText8", 0, 8, MemberKind::kText};
  static constexpr Member CollectionWord1{"CollectionWord1", 8, 4, MemberKind::kInt32};
  static constexpr Member CollectionText12{"CollectionText12", 12, 12, MemberKind::kText};
  static constexpr Member CollectionWord2{"CollectionWord2", 24, 2, MemberKind::kInt16};
  static constexpr Member CollectionWordsA{"CollectionWordsA", 26, 6, MemberKind::kBlock};
  static constexpr Member CollectionWordsB{"CollectionWordsB", 32, 6, MemberKind::kBlock};
  static constexpr Member CollectionValues{"CollectionValues", 38, 24, MemberKind::kBlock};
  static constexpr Member CollectionWord3{"CollectionWord3", 62, 2, MemberKind::kInt16};
  static constexpr Member ExtraText25{"ExtraText25", 64, 25, MemberKind::kText};
  static constexpr Member ExtraText15{"ExtraText15", 89, 15, MemberKind::kText};
  static constexpr std::array kMembers{CollectionText8, CollectionWord1, CollectionText12, CollectionWord2, CollectionWordsA, CollectionWordsB, CollectionValues, CollectionWord3, ExtraText25, ExtraText15};
};
static_assert(CoversExactly(Collection17Record::kMembers, Collection17Record::kLength));

}  // namespace du
