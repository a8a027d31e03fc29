// The copies of the old releases' contributions, payments and tax receipts, one table or
// resize each.
//
//   "C201_DNM." -> "C202_DNM." -> "COTIS_55." -> "COTIS_64."
//   "VERST_55." -> "VERST_63." -> "VERST_70."
//   "C201_RFI." -> "RFISC_56." -> "RFISC_80."
#pragma once

#include <array>

#include "conversions/guarded_copy.h"
#include "conversions/record_rules.h"
#include "layouts/membership_records.h"

namespace du {

namespace tables_memberships {
using C201 = ContributionC201Record;
using C202 = ContributionC202Record;
using C55 = Contribution55Record;
using C64 = Contribution64Record;
using R201 = TaxReceiptC201Record;
using R56 = TaxReceipt56Record;
using R80 = TaxReceipt80Record;
}  // namespace tables_memberships

// "C201_DNM." to "C202_DNM.": ContribWord4 appended as two zero bytes.
inline constexpr std::array kContributionsC201ToC202Rules{
    Copy(Through(tables_memberships::C202::ContribWord1, tables_memberships::C202::ContribWord3),
         Through(tables_memberships::C201::ContribWord1, tables_memberships::C201::ContribWord3)),
    Zeros(tables_memberships::C202::ContribWord4),
};
inline constexpr ConversionStep kContributionsC201ToC202{
    stem::C201_DNM, stem::C202_DNM, CountWidth::k16,
    {ContributionC201Record::kLength, ContributionC202Record::kLength, kContributionsC201ToC202Rules}};
static_assert(MapsEveryByteOnce(kContributionsC201ToC202));

// "C202_DNM." to "COTIS_55.": the members of the payment-mode release appended.
inline constexpr std::array kContributionsC202To55Rules{
    Copy(Through(tables_memberships::C55::ContribWord1, tables_memberships::C55::ContribWord4),
         Through(tables_memberships::C202::ContribWord1, tables_memberships::C202::ContribWord4)),
    // its 22 characters followed by 8 spaces
    Again(WidenText(tables_memberships::C55::MovedText, tables_memberships::C202::FormerText)),
    Zeros(tables_memberships::C55::ContribValue2),
    Zeros(tables_memberships::C55::ContribValue3),
    Zeros(tables_memberships::C55::ContribValue4),
    Constant(tables_memberships::C55::ContribFlag, "O"),
    Again(Copy(tables_memberships::C55::ContribValue5, tables_memberships::C202::ContribValue1)),
    Zeros(tables_memberships::C55::PaymentModeIndex),
};
inline constexpr ConversionStep kContributionsC202To55{
    stem::C202_DNM, stem::COTIS_55, CountWidth::k16,
    {ContributionC202Record::kLength, Contribution55Record::kLength, kContributionsC202To55Rules}};
static_assert(MapsEveryByteOnce(kContributionsC202To55));

// "COTIS_55." to "COTIS_64.": FormerText, now held by MovedText, is dropped.
inline constexpr std::array kContributions55To64Rules{
    Copy(Through(tables_memberships::C64::ContribWord1, tables_memberships::C64::ContribText7),
         Through(tables_memberships::C55::ContribWord1, tables_memberships::C55::ContribText7)),
    Drop(tables_memberships::C55::FormerText),
    Copy(Through(tables_memberships::C64::ContribText8, tables_memberships::C64::PaymentModeIndex),
         Through(tables_memberships::C55::ContribText8, tables_memberships::C55::PaymentModeIndex)),
};
inline constexpr ConversionStep kContributions55To64{
    stem::COTIS_55, stem::COTIS_64, CountWidth::k16,
    {Contribution55Record::kLength, Contribution64Record::kLength, kContributions55To64Rules}};
static_assert(MapsEveryByteOnce(kContributions55To64));

// "VERST_55." to "VERST_63.": PaymentModeIndex, a zero byte, inserted before byte 14, right
// after PaymentCode; "VERST_63." to "VERST_70.": PaymentWord5, two zero bytes, appended.
inline constexpr FileResize kPayments55To63{stem::VERST_55, stem::VERST_63, 14, 0};
inline constexpr FileResize kPayments63To70{stem::VERST_63, stem::VERST_70, 55, 0};
static_assert(Payment63Record::PaymentModeIndex.offset + 1 == kPayments55To63.position);
static_assert(Payment70Record::PaymentWord5.offset + 1 == kPayments63To70.position);
static_assert(MapsEveryByteOnce(kPayments55To63) && MapsEveryByteOnce(kPayments63To70));

// "C201_RFI." to "RFISC_56.": ReceiptText10 appended as 48 spaces.
inline constexpr std::array kTaxReceiptsC201To56Rules{
    Copy(Through(tables_memberships::R56::ReceiptWord1, tables_memberships::R56::ReceiptText9),
         Through(tables_memberships::R201::ReceiptWord1, tables_memberships::R201::ReceiptText9)),
    Spaces(tables_memberships::R56::ReceiptText10),
};
inline constexpr ConversionStep kTaxReceiptsC201To56{
    stem::C201_RFI, stem::RFISC_56, CountWidth::k16,
    {TaxReceiptC201Record::kLength, TaxReceipt56Record::kLength, kTaxReceiptsC201To56Rules}};
static_assert(MapsEveryByteOnce(kTaxReceiptsC201To56));

// "RFISC_56." to "RFISC_80.": ReceiptText11 and ReceiptFlag appended as 6 spaces.
inline constexpr FileResize kTaxReceipts56To80{stem::RFISC_56, stem::RFISC_80, 251, kSpace};
static_assert(TaxReceipt80Record::ReceiptText11.offset + 1 == kTaxReceipts56To80.position &&
              TaxReceipt80Record::ReceiptFlag.end() == TaxReceipt80Record::kLength);
static_assert(MapsEveryByteOnce(kTaxReceipts56To80));

}  // namespace du
