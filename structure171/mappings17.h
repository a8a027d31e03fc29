// The release 17.1 record mappings, one table per conversion. Each row says where a member
// of the new record gets its bytes: its offset and form in the old record, its offset and
// form in the new record, and the rule. Record i of an old file always becomes record i of
// its new file, so members holding record numbers of other files stay valid.
#pragma once

#include <array>

#include "records/catalogue.h"
#include "structure171/mapping.h"

namespace du {

// ---- Entries and entry lines of one exercise: the two 16-bit integers after an entry's
// label, and the entry number of a line, become 32-bit integers, so that entry record
// numbers above 32767 fit.

// Entry13Record (87 bytes) to Entry17Record (91 bytes).
inline constexpr std::array<MemberMapping, 10> kEntryRows{{
    // member            old offset, form    new offset, form     value in the new record
    {"EntryText",        {0, Text(8)},       {0, Text(8)},        Rule::kCopied},
    {"EntryWord1",       {8, kInt16},        {8, kInt16},         Rule::kCopied},
    {"VoucherNumber",    {10, Text(9)},      {10, Text(9)},       Rule::kCopied},
    {"EntryWord2",       {19, kInt16},       {19, kInt16},        Rule::kCopied},
    {"Label",            {21, Text(45)},     {21, Text(45)},      Rule::kCopied},
    {"EntryWord3",       {66, kInt16},       {66, kInt32},        Rule::kWidenedTo32},
    {"EntryWord4",       {68, kInt16},       {70, kInt32},        Rule::kWidenedTo32},
    {"EntryFlag",        {70, Text(1)},      {74, Text(1)},       Rule::kCopied},
    {"EntryValue1",      {71, kValue8},      {75, kValue8},       Rule::kCopied},
    {"EntryValue2",      {79, kValue8},      {83, kValue8},       Rule::kCopied},
}};
inline constexpr MappingTable kEntry13ToEntry17{stem::ECR13.recordLength,
                                                stem::ECR17.recordLength, kEntryRows};
static_assert(MapsEveryByteOnce(kEntry13ToEntry17));

// EntryLine71Record (90 bytes) to EntryLine17Record (92 bytes).
inline constexpr std::array<MemberMapping, 11> kEntryLineRows{{
    // member            old offset, form    new offset, form     value in the new record
    {"EntryNumber",      {0, kInt16},        {0, kInt32},         Rule::kWidenedTo32},
    {"LineWord1",        {2, kInt16},        {4, kInt16},         Rule::kCopied},
    {"LineWord2",        {4, kInt16},        {6, kInt16},         Rule::kCopied},
    {"LineText",         {6, Text(8)},       {8, Text(8)},        Rule::kCopied},
    {"LineValue1",       {14, kValue8},      {16, kValue8},       Rule::kCopied},
    {"LineValue2",       {22, kValue8},      {24, kValue8},       Rule::kCopied},
    {"LineCode",         {30, Text(3)},      {32, Text(3)},       Rule::kCopied},
    {"LineWord3",        {33, kInt16},       {35, kInt16},        Rule::kCopied},
    {"LineWord4",        {35, kInt16},       {37, kInt16},        Rule::kCopied},
    {"EntryLabel",       {37, Text(45)},     {39, Text(45)},      Rule::kCopied},
    {"LineValue3",       {82, kValue8},      {84, kValue8},       Rule::kCopied},
}};
inline constexpr MappingTable kEntryLine71ToEntryLine17{stem::LGN71.recordLength,
                                                        stem::LGN17.recordLength, kEntryLineRows};
static_assert(MapsEveryByteOnce(kEntryLine71ToEntryLine17));

// ---- Collections, deposits and payments of a trade dossier: chosen 16-bit integers become
// 32-bit, every other member is carried as it is, and two empty texts are appended.

// Collection70Record (62 bytes) to Collection17Record (104 bytes); Deposit70Record and
// Deposit17Record have the same members, offsets and mapping.
inline constexpr std::array<MemberMapping, 10> kCollectionRows{{
    // member            old offset, form    new offset, form     value in the new record
    {"CollectionText8",  {0, Text(8)},       {0, Text(8)},        Rule::kCopied},
    {"CollectionWord1",  {8, kInt16},        {8, kInt32},         Rule::kWidenedTo32},
    {"CollectionText12", {10, Text(12)},     {12, Text(12)},      Rule::kCopied},
    {"CollectionWord2",  {22, kInt16},       {24, kInt16},        Rule::kCopied},
    {"CollectionWordsA", {24, Int16s(3)},    {26, Int16s(3)},     Rule::kCopied},
    {"CollectionWordsB", {30, Int16s(3)},    {32, Int16s(3)},     Rule::kCopied},
    {"CollectionValues", {36, Values8(3)},   {38, Values8(3)},    Rule::kCopied},
    {"CollectionWord3",  {60, kInt16},       {62, kInt16},        Rule::kCopied},
    {"ExtraText25",      kAdded,             {64, Text(25)},      Rule::kSpaces},
    {"ExtraText15",      kAdded,             {89, Text(15)},      Rule::kSpaces},
}};
inline constexpr MappingTable kCollection70ToCollection17{stem::RECOU_70.recordLength,
                                                          stem::RECOU_17.recordLength, kCollectionRows};
static_assert(MapsEveryByteOnce(kCollection70ToCollection17));
static_assert(stem::ACOMP_70.recordLength == stem::RECOU_70.recordLength &&
              stem::ACOMP_17.recordLength == stem::RECOU_17.recordLength);

// Payment70Record (56 bytes) to Payment17Record (100 bytes).
inline constexpr std::array<MemberMapping, 13> kPaymentRows{{
    // member            old offset, form    new offset, form     value in the new record
    {"PaymentValue1",    {0, kValue8},       {0, kValue8},        Rule::kCopied},
    {"PaymentWord1",     {8, kInt16},        {8, kInt32},         Rule::kWidenedTo32},
    {"PaymentWord2",     {10, kInt16},       {12, kInt16},        Rule::kCopied},
    {"PaymentCode",      {12, kOneByte},     {14, kOneByte},      Rule::kCopied},
    {"PaymentModeIndex", {13, kOneByte},     {15, kOneByte},      Rule::kCopied},
    {"PaymentWord3",     {14, kInt16},       {16, kInt16},        Rule::kCopied},
    {"PaymentTripleA",   {16, Int16s(3)},    {18, Int16s(3)},     Rule::kCopied},
    {"PaymentTripleB",   {22, Int16s(3)},    {24, Int16s(3)},     Rule::kCopied},
    {"PaymentValues",    {28, Values8(3)},   {30, Values8(3)},    Rule::kCopied},
    {"PaymentWord4",     {52, kInt16},       {54, kInt32},        Rule::kWidenedTo32},
    {"PaymentWord5",     {54, kInt16},       {58, kInt16},        Rule::kCopied},
    {"ExtraText25",      kAdded,             {60, Text(25)},      Rule::kSpaces},
    {"ExtraText15",      kAdded,             {85, Text(15)},      Rule::kSpaces},
}};
inline constexpr MappingTable kPayment70ToPayment17{stem::VERST_70.recordLength,
                                                    stem::VERST_17.recordLength, kPaymentRows};
static_assert(MapsEveryByteOnce(kPayment70ToPayment17));

// ---- Contributions of a trade dossier: one 16-bit integer becomes 32-bit, the
// 30-character MovedText is widened to 40, and two empty texts are appended.

// Contribution73Record (280 bytes) to Contribution17Record (332 bytes).
inline constexpr std::array<MemberMapping, 26> kContributionRows{{
    // member            old offset, form    new offset, form     value in the new record
    {"ContribWord1",     {0, kInt16},        {0, kInt16},         Rule::kCopied},
    {"ContribText1",     {2, Text(8)},       {2, Text(8)},        Rule::kCopied},
    {"ContribText2",     {10, Text(4)},      {10, Text(4)},       Rule::kCopied},
    {"ContribText3",     {14, Text(35)},     {14, Text(35)},      Rule::kCopied},
    {"ContribText4",     {49, Text(40)},     {49, Text(40)},      Rule::kCopied},
    {"ContribText5",     {89, Text(40)},     {89, Text(40)},      Rule::kCopied},
    {"ContribText6",     {129, Text(40)},    {129, Text(40)},     Rule::kCopied},
    {"ContribText7",     {169, Text(15)},    {169, Text(15)},     Rule::kCopied},
    {"ContribText8",     {184, Text(8)},     {184, Text(8)},      Rule::kCopied},
    {"PaymentCode",      {192, kOneByte},    {192, kOneByte},     Rule::kCopied},
    {"ContribWord2",     {193, kInt16},      {193, kInt16},       Rule::kCopied},
    {"ContribPairA",     {195, Int16s(2)},   {195, Int16s(2)},    Rule::kCopied},
    {"ContribPairB",     {199, Int16s(2)},   {199, Int16s(2)},    Rule::kCopied},
    {"ContribValue1",    {203, kValue8},     {203, kValue8},      Rule::kCopied},
    {"ContribText9",     {211, Text(1)},     {211, Text(1)},      Rule::kCopied},
    {"ContribWord3",     {212, kInt16},      {212, kInt32},       Rule::kWidenedTo32},
    {"ContribWord4",     {214, kInt16},      {216, kInt16},       Rule::kCopied},
    {"MovedText",        {216, Text(30)},    {218, Text(40)},     Rule::kTextWidened},
    {"ContribValue2",    {246, kValue8},     {258, kValue8},      Rule::kCopied},
    {"ContribValue3",    {254, kValue8},     {266, kValue8},      Rule::kCopied},
    {"ContribValue4",    {262, kValue8},     {274, kValue8},      Rule::kCopied},
    {"ContribFlag",      {270, Text(1)},     {282, Text(1)},      Rule::kCopied},
    {"ContribValue5",    {271, kValue8},     {283, kValue8},      Rule::kCopied},
    {"PaymentModeIndex", {279, kOneByte},    {291, kOneByte},     Rule::kCopied},
    {"ExtraText25",      kAdded,             {292, Text(25)},     Rule::kSpaces},
    {"ExtraText15",      kAdded,             {317, Text(15)},     Rule::kSpaces},
}};
inline constexpr MappingTable kContribution73ToContribution17{stem::COTIS_73.recordLength,
                                                              stem::COTIS_17.recordLength, kContributionRows};
static_assert(MapsEveryByteOnce(kContribution73ToContribution17));

// ---- Tax receipts of a trade dossier: the single amount and its 3-character payment code
// become six amounts split by payment letter; every other member is carried in the same
// order.

// TaxReceipt73Record (258 bytes) to TaxReceipt17Record (295 bytes). ReceiptAmounts is made
// from ReceiptAmount (old offset 169) and ReceiptPaymentCode (old offset 193, text 3), which
// the new record no longer holds.
inline constexpr std::array<MemberMapping, 14> kTaxReceiptRows{{
    // member            old offset, form    new offset, form     value in the new record
    {"ReceiptWord1",     {0, kInt16},        {0, kInt16},         Rule::kCopied},
    {"ReceiptText1",     {2, Text(8)},       {2, Text(8)},        Rule::kCopied},
    {"ReceiptText2",     {10, Text(4)},      {10, Text(4)},       Rule::kCopied},
    {"ReceiptText3",     {14, Text(35)},     {14, Text(35)},      Rule::kCopied},
    {"ReceiptText4",     {49, Text(40)},     {49, Text(40)},      Rule::kCopied},
    {"ReceiptText5",     {89, Text(40)},     {89, Text(40)},      Rule::kCopied},
    {"ReceiptText6",     {129, Text(40)},    {129, Text(40)},     Rule::kCopied},
    {"ReceiptAmounts",   {169, kValue8},     {169, Values8(6)},   Rule::kSplitByPaymentLetter, {193, Text(3)}},
    {"ReceiptText7",     {177, Text(8)},     {217, Text(8)},      Rule::kCopied},
    {"ReceiptText8",     {185, Text(8)},     {225, Text(8)},      Rule::kCopied},
    {"ReceiptText9",     {196, Text(8)},     {233, Text(8)},      Rule::kCopied},
    {"ReceiptText10",    {204, Text(48)},    {241, Text(48)},     Rule::kCopied},
    {"ReceiptText11",    {252, Text(5)},     {289, Text(5)},      Rule::kCopied},
    {"ReceiptFlag",      {257, Text(1)},     {294, Text(1)},      Rule::kCopied},
}};
inline constexpr MappingTable kTaxReceipt73ToTaxReceipt17{stem::RFISC_73.recordLength,
                                                          stem::RFISC_17.recordLength, kTaxReceiptRows};
static_assert(MapsEveryByteOnce(kTaxReceipt73ToTaxReceipt17));

// ---- The dossier's "ECR_PRG." file to "ECRPR_17.": its first 16-bit integer becomes
// 32-bit, the later members move by 2 bytes.

// EntryPrgRecord (16 bytes) to EntryPrg17Record (18 bytes).
inline constexpr std::array<MemberMapping, 5> kEntryPrgRows{{
    // member            old offset, form    new offset, form     value in the new record
    {"PrgFlag",          {0, Text(1)},       {0, Text(1)},        Rule::kCopied},
    {"PrgWord1",         {1, kInt16},        {1, kInt32},         Rule::kWidenedTo32},
    {"PrgWord2",         {3, kInt16},        {5, kInt16},         Rule::kCopied},
    {"PrgCode",          {5, Text(3)},       {7, Text(3)},        Rule::kCopied},
    {"PrgValue",         {8, kValue8},       {10, kValue8},       Rule::kCopied},
}};
inline constexpr MappingTable kEntryPrgToEntryPrg17{stem::ECR_PRG.recordLength,
                                                    stem::ECRPR_17.recordLength, kEntryPrgRows};
static_assert(MapsEveryByteOnce(kEntryPrgToEntryPrg17));

}  // namespace du
