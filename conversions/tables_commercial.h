// The copies of the oldest commercial-management files, one table each. Each new record
// starts with the whole old record, and the rules after it give the members the new release
// added.
#pragma once

#include <array>

#include "conversions/guarded_copy.h"
#include "conversions/record_rules.h"
#include "layouts/commercial_records.h"

namespace du {

namespace tables_commercial {
using Customer = Customer55Record;
using Document = DocumentC203Record;
using Article = Article55Record;
using Line = DocumentLine55Record;
}  // namespace tables_commercial

// "C995_CLI." to "C202_CLI.": CustomerText36 added.
inline constexpr std::array kCustomersC995ToC202Rules{
    Keep(Through(tables_commercial::Customer::CustomerText1, tables_commercial::Customer::CustomerLines75)),
    Spaces(tables_commercial::Customer::CustomerText36),
};

// "C202_CLI." to "C203_CLI.": the name-and-address block copied into the second block.
inline constexpr std::array kCustomersC202ToC203Rules{
    Keep(Through(tables_commercial::Customer::CustomerText1, tables_commercial::Customer::CustomerText36)),
    Again(Copy(tables_commercial::Customer::SecondTitle, tables_commercial::Customer::Title)),
    Again(Copy(tables_commercial::Customer::SecondName, tables_commercial::Customer::Name)),
    Again(Copy(tables_commercial::Customer::SecondAddressLine1, tables_commercial::Customer::AddressLine1)),
    Again(Copy(tables_commercial::Customer::SecondAddressLine2, tables_commercial::Customer::AddressLine2)),
    Again(Copy(tables_commercial::Customer::SecondAddressLine3, tables_commercial::Customer::AddressLine3)),
    Zeros(tables_commercial::Customer::CustomerEndByte),
};

// "C994_FCT."/"C994_CMD." to "C203_FCT."/"C203_CMD.": the name-and-address block copied
// into the second block.
inline constexpr std::array kDocumentsC994ToC203Rules{
    Keep(Through(tables_commercial::Document::DocumentText1, tables_commercial::Document::DocumentBytes2)),
    Again(Copy(tables_commercial::Document::SecondTitle, tables_commercial::Document::Title)),
    Again(Copy(tables_commercial::Document::SecondName, tables_commercial::Document::Name)),
    Again(Copy(tables_commercial::Document::SecondAddressLine1, tables_commercial::Document::AddressLine1)),
    Again(Copy(tables_commercial::Document::SecondAddressLine2, tables_commercial::Document::AddressLine2)),
    Again(Copy(tables_commercial::Document::SecondAddressLine3, tables_commercial::Document::AddressLine3)),
    Zeros(tables_commercial::Document::DocumentEndByte),
};

// "C203_CLI." to "C204_CLI.": CustomerText25 added.
inline constexpr std::array kCustomersC203ToC204Rules{
    Keep(Through(tables_commercial::Customer::CustomerText1, tables_commercial::Customer::CustomerEndByte)),
    Spaces(tables_commercial::Customer::CustomerText25),
};

// "C992_ART." to "ARTIC_55.".
inline constexpr std::array kArticlesC992To55Rules{
    Keep(tables_commercial::Article::ArticleBytes1),
    Zeros(tables_commercial::Article::ArticleWord),  // = 0
    Spaces(tables_commercial::Article::ArticleText),
};

// "C983_LFT."/"C991_LCM." to "LGFCT_55."/"LGCMD_55.".
inline constexpr std::array kLinesC983To55Rules{
    Keep(tables_commercial::Line::LineBytes1),
    Zeros(tables_commercial::Line::LineWord),  // = 0
};

// "C204_CLI." to "CLIEN_55.".
inline constexpr std::array kCustomersC204To55Rules{
    Keep(Through(tables_commercial::Customer::CustomerText1, tables_commercial::Customer::CustomerText25)),
    Constant(tables_commercial::Customer::CustomerFlag, "N"),  // "N": no
    Zeros(tables_commercial::Customer::CustomerValue),         // = 0
};

// The copies of the oldest files. Customers, invoices, orders and articles were counted in
// 16 bits, document lines in 32.
// clang-format off
inline constexpr ConversionStep kCustomersC995ToC202{stem::C995_CLI, stem::C202_CLI, CountWidth::k16, {tables_commercial::Customer::kLengthC995, tables_commercial::Customer::kLengthC202, kCustomersC995ToC202Rules}};
// Customers pass through C995, C202, C203, C204 and CLIEN_55 in that order, each step reading the
// file the step before wrote. kLengthC202 is therefore also the new length of the C995 step, and
// kLengthC203 the old length of the C204 step; neighbouring steps must agree on them. The rules
// read Title to AddressLine3 a second time after Keep has carried those bytes, which is why these
// copies are wrapped in Again.
inline constexpr ConversionStep kCustomersC202ToC203{stem::C202_CLI, stem::C203_CLI, CountWidth::k16, {tables_commercial::Customer::kLengthC202, tables_commercial::Customer::kLengthC203, kCustomersC202ToC203Rules}};
// Invoices reach the full Document length in one step, so they have a single old length,
// kLengthC994. Keep ends at DocumentBytes2; the second address block and the end byte make up the
// rest of the new record.
inline constexpr ConversionStep kInvoicesC994ToC203{stem::C994_FCT, stem::C203_FCT, CountWidth::k16, {tables_commercial::Document::kLengthC994, tables_commercial::Document::kLength, kDocumentsC994ToC203Rules}};
// Orders take the same rules and lengths as invoices and differ just in their stems, so a change
// to kDocumentsC994ToC203Rules alters both conversions.
inline constexpr ConversionStep kOrdersC994ToC203{stem::C994_CMD, stem::C203_CMD, CountWidth::k16, {tables_commercial::Document::kLengthC994, tables_commercial::Document::kLength, kDocumentsC994ToC203Rules}};
// Keep now runs through CustomerEndByte, so the second address block filled by the C203 step is
// carried as ordinary old bytes and is not copied again from the first block.
inline constexpr ConversionStep kCustomersC203ToC204{stem::C203_CLI, stem::C204_CLI, CountWidth::k16, {tables_commercial::Customer::kLengthC203, tables_commercial::Customer::kLengthC204, kCustomersC203ToC204Rules}};
// The added word is filled with zero bytes and the added text with spaces. A FileResize carries a
// single fill byte, so this conversion needs a rule table.
inline constexpr ConversionStep kArticlesC992To55{stem::C992_ART, stem::ARTIC_55, CountWidth::k16, {tables_commercial::Article::kLengthC992, tables_commercial::Article::kLength, kArticlesC992To55Rules}};
// The count width belongs to the file being read, so it must match how that file stores its count.
// Sixteen bits can count at most 65535 records.
inline constexpr ConversionStep kInvoiceLinesC983To55{stem::C983_LFT, stem::LGFCT_55, CountWidth::k32, {tables_commercial::Line::kLengthC983, tables_commercial::Line::kLength, kLinesC983To55Rules}};
// The old length is kLengthC983 although the stem is C991_LCM: old order lines have the layout of
// old invoice lines, so one rule table serves both.
inline constexpr ConversionStep kOrderLinesC991To55{stem::C991_LCM, stem::LGCMD_55, CountWidth::k32, {tables_commercial::Line::kLengthC983, tables_commercial::Line::kLength, kLinesC983To55Rules}};
// This step ends the customer chain, so its new length is the whole record, kLength. Keep stops at
// CustomerText25, the member added by the C204 step.
inline constexpr ConversionStep kCustomersC204To55{stem::C204_CLI, stem::CLIEN_55, CountWidth::k16, {tables_commercial::Customer::kLengthC204, tables_commercial::Customer::kLength, kCustomersC204To55Rules}};
// clang-format on

static_assert(MapsEveryByteOnce(kCustomersC995ToC202) && MapsEveryByteOnce(kCustomersC202ToC203) &&
              MapsEveryByteOnce(kInvoicesC994ToC203) && MapsEveryByteOnce(kOrdersC994ToC203) &&
              MapsEveryByteOnce(kCustomersC203ToC204) && MapsEveryByteOnce(kArticlesC992To55) &&
              MapsEveryByteOnce(kInvoiceLinesC983To55) && MapsEveryByteOnce(kOrderLinesC991To55) &&
              MapsEveryByteOnce(kCustomersC204To55));

// Collections and deposits get CollectionWord3 = 0 appended (two zero bytes after the 60 of
// the old record).
inline constexpr FileResize kCollectionsC983To70{stem::C983_REC, stem::RECOU_70, 61, 0};
// Position 61 counts from 1: the 60 old bytes come first and the zeros start at byte 61, which is
// offset 60. The number of bytes added is not given here; it follows from the two record lengths,
// 62 - 60 = 2.
inline constexpr FileResize kDepositsC991To70{stem::C991_ACP, stem::ACOMP_70, 61, 0};
// Checked while compiling, so a position or record length that leaves a byte unset or sets it
// twice stops the build before a dossier is touched.
static_assert(MapsEveryByteOnce(kCollectionsC983To70) && MapsEveryByteOnce(kDepositsC991To70));
// Member offsets count from 0 and resize positions from 1, hence the + 1: offset 60 gives position
// 61. The second condition ties the old layout to the record length declared with its stem.
static_assert(Collection70Record::CollectionWord3.offset + 1 == kCollectionsC983To70.position &&
              CollectionC983Record::kLength == stem::C983_REC.recordLength);

}  // namespace du
