// The release 17.1 conversions, one table per pair of layouts. Each rule names a member of the
// new record and where its bytes come from in the old record. Record i of an old file always
// becomes record i of its new file, so members holding record numbers of other files stay
// valid.
#pragma once

#include <array>

#include "conversions/record_rules.h"
#include "layouts/commercial_records.h"
#include "layouts/entry_records.h"
#include "layouts/membership_records.h"

namespace du {

namespace tables171 {
using E13 = Entry13Record;
using E17 = Entry17Record;
using L71 = EntryLine71Record;
using L17 = EntryLine17Record;
using C70 = Collection70Record;
using C17 = Collection17Record;
using P70 = Payment70Record;
using P17 = Payment17Record;
using K73 = Contribution73Record;
using K17 = Contribution17Record;
using R73 = TaxReceipt73Record;
using R17 = TaxReceipt17Record;
using G = EntryPrgRecord;
using G17 = EntryPrg17Record;
}  // namespace tables171

// ---- Entries and entry lines of one exercise: the two 16-bit integers after an entry's
// label, and the entry number of a line, become 32-bit integers, so that entry record
// numbers above 32767 fit.

// "ECR13-" to "ECR17-".
inline constexpr std::array kEntry13To17Rules{
    Copy(tables171::E17::EntryText, tables171::E13::EntryText),
    Copy(tables171::E17::EntryWord1, tables171::E13::EntryWord1),
    Copy(tables171::E17::VoucherNumber, tables171::E13::VoucherNumber),
    Copy(tables171::E17::EntryWord2, tables171::E13::EntryWord2),
    Copy(tables171::E17::Label, tables171::E13::Label),
    WidenTo32(tables171::E17::EntryWord3, tables171::E13::EntryWord3),
    WidenTo32(tables171::E17::EntryWord4, tables171::E13::EntryWord4),
    Copy(tables171::E17::EntryFlag, tables171::E13::EntryFlag),
    Copy(tables171::E17::EntryValue1, tables171::E13::EntryValue1),
    Copy(tables171::E17::EntryValue2, tables171::E13::EntryValue2),
};
inline constexpr RecordTable kEntry13To17{Entry13Record::kLength, Entry17Record::kLength, kEntry13To17Rules};
static_assert(MapsEveryByteOnce(kEntry13To17));

// "LGN71-" to "LGN17-".
inline constexpr std::array kEntryLine71To17Rules{
    WidenTo32(tables171::L17::EntryNumber, tables171::L71::EntryNumber),
    Copy(tables171::L17::LineWord1, tables171::L71::LineWord1),
    Copy(tables171::L17::LineWord2, tables171::L71::LineWord2),
    Copy(tables171::L17::LineText, tables171::L71::LineText),
    Copy(tables171::L17::LineValue1, tables171::L71::LineValue1),
    Copy(tables171::L17::LineValue2, tables171::L71::LineValue2),
    Copy(tables171::L17::LineCode, tables171::L71::LineCode),
    Copy(tables171::L17::LineWord3, tables171::L71::LineWord3),
    Copy(tables171::L17::LineWord4, tables171::L71::LineWord4),
    Copy(tables171::L17::EntryLabel, tables171::L71::EntryLabel),
    Copy(tables171::L17::LineValue3, tables171::L71::LineValue3),
};
inline constexpr RecordTable kEntryLine71To17{EntryLine71Record::kLength, EntryLine17Record::kLength,
                                              kEntryLine71To17Rules};
static_assert(MapsEveryByteOnce(kEntryLine71To17));

// ---- Collections, deposits and payments of a trade dossier: chosen 16-bit integers become
// 32-bit, every other member is carried as it is, and two empty texts are appended.

// "RECOU_70." to "RECOU_17.", and "ACOMP_70." to "ACOMP_17.": one layout for both.
inline constexpr std::array kCollection70To17Rules{
    Copy(tables171::C17::CollectionText8, tables171::C70::CollectionText8),
    WidenTo32(tables171::C17::CollectionWord1, tables171::C70::CollectionWord1),
    Copy(tables171::C17::CollectionText12, tables171::C70::CollectionText12),
    Copy(tables171::C17::CollectionWord2, tables171::C70::CollectionWord2),
    Copy(tables171::C17::CollectionWordsA, tables171::C70::CollectionWordsA),
    Copy(tables171::C17::CollectionWordsB, tables171::C70::CollectionWordsB),
    Copy(tables171::C17::CollectionValues, tables171::C70::CollectionValues),
    Copy(tables171::C17::CollectionWord3, tables171::C70::CollectionWord3),
    Spaces(tables171::C17::ExtraText25),
    Spaces(tables171::C17::ExtraText15),
};
inline constexpr RecordTable kCollection70To17{Collection70Record::kLength, Collection17Record::kLength,
                                               kCollection70To17Rules};
static_assert(MapsEveryByteOnce(kCollection70To17));

// "VERST_70." to "VERST_17.".
inline constexpr std::array kPayment70To17Rules{
    Copy(tables171::P17::PaymentValue1, tables171::P70::PaymentValue1),
    WidenTo32(tables171::P17::PaymentWord1, tables171::P70::PaymentWord1),
    Copy(tables171::P17::PaymentWord2, tables171::P70::PaymentWord2),
    Copy(tables171::P17::PaymentCode, tables171::P70::PaymentCode),
    Copy(tables171::P17::PaymentModeIndex, tables171::P70::PaymentModeIndex),
    Copy(tables171::P17::PaymentWord3, tables171::P70::PaymentWord3),
    Copy(tables171::P17::PaymentTripleA, tables171::P70::PaymentTripleA),
    Copy(tables171::P17::PaymentTripleB, tables171::P70::PaymentTripleB),
    Copy(tables171::P17::PaymentValues, tables171::P70::PaymentValues),
    WidenTo32(tables171::P17::PaymentWord4, tables171::P70::PaymentWord4),
    Copy(tables171::P17::PaymentWord5, tables171::P70::PaymentWord5),
    Spaces(tables171::P17::ExtraText25),
    Spaces(tables171::P17::ExtraText15),
};
inline constexpr RecordTable kPayment70To17{Payment70Record::kLength, Payment17Record::kLength, kPayment70To17Rules};
static_assert(MapsEveryByteOnce(kPayment70To17));

// ---- Contributions of a trade dossier: one 16-bit integer becomes 32-bit, the
// 30-character MovedText is widened to 40, and two empty texts are appended.

// "COTIS_73." to "COTIS_17.".
inline constexpr std::array kContribution73To17Rules{
    Copy(tables171::K17::ContribWord1, tables171::K73::ContribWord1),
    Copy(tables171::K17::ContribText1, tables171::K73::ContribText1),
    Copy(tables171::K17::ContribText2, tables171::K73::ContribText2),
    Copy(tables171::K17::ContribText3, tables171::K73::ContribText3),
    Copy(tables171::K17::ContribText4, tables171::K73::ContribText4),
    Copy(tables171::K17::ContribText5, tables171::K73::ContribText5),
    Copy(tables171::K17::ContribText6, tables171::K73::ContribText6),
    Copy(tables171::K17::ContribText7, tables171::K73::ContribText7),
    Copy(tables171::K17::ContribText8, tables171::K73::ContribText8),
    Copy(tables171::K17::PaymentCode, tables171::K73::PaymentCode),
    Copy(tables171::K17::ContribWord2, tables171::K73::ContribWord2),
    Copy(tables171::K17::ContribPairA, tables171::K73::ContribPairA),
    Copy(tables171::K17::ContribPairB, tables171::K73::ContribPairB),
    Copy(tables171::K17::ContribValue1, tables171::K73::ContribValue1),
    Copy(tables171::K17::ContribText9, tables171::K73::ContribText9),
    WidenTo32(tables171::K17::ContribWord3, tables171::K73::ContribWord3),
    Copy(tables171::K17::ContribWord4, tables171::K73::ContribWord4),
    WidenText(tables171::K17::MovedText, tables171::K73::MovedText),
    Copy(tables171::K17::ContribValue2, tables171::K73::ContribValue2),
    Copy(tables171::K17::ContribValue3, tables171::K73::ContribValue3),
    Copy(tables171::K17::ContribValue4, tables171::K73::ContribValue4),
    Copy(tables171::K17::ContribFlag, tables171::K73::ContribFlag),
    Copy(tables171::K17::ContribValue5, tables171::K73::ContribValue5),
    Copy(tables171::K17::PaymentModeIndex, tables171::K73::PaymentModeIndex),
    Spaces(tables171::K17::ExtraText25),
    Spaces(tables171::K17::ExtraText15),
};
inline constexpr RecordTable kContribution73To17{Contribution73Record::kLength, Contribution17Record::kLength,
                                                 kContribution73To17Rules};
static_assert(MapsEveryByteOnce(kContribution73To17));

// ---- Tax receipts of a trade dossier: the single amount and its 3-character payment code
// become six amounts split by payment letter; every other member is carried in the same
// order.

// "RFISC_73." to "RFISC_17.".
inline constexpr std::array kTaxReceipt73To17Rules{
    Copy(tables171::R17::ReceiptWord1, tables171::R73::ReceiptWord1),
    Copy(tables171::R17::ReceiptText1, tables171::R73::ReceiptText1),
    Copy(tables171::R17::ReceiptText2, tables171::R73::ReceiptText2),
    Copy(tables171::R17::ReceiptText3, tables171::R73::ReceiptText3),
    Copy(tables171::R17::ReceiptText4, tables171::R73::ReceiptText4),
    Copy(tables171::R17::ReceiptText5, tables171::R73::ReceiptText5),
    Copy(tables171::R17::ReceiptText6, tables171::R73::ReceiptText6),
    SplitByPaymentLetter(tables171::R17::ReceiptAmounts, tables171::R73::ReceiptAmount,
                         tables171::R73::ReceiptPaymentCode),
    Copy(tables171::R17::ReceiptText7, tables171::R73::ReceiptText7),
    Copy(tables171::R17::ReceiptText8, tables171::R73::ReceiptText8),
    Copy(tables171::R17::ReceiptText9, tables171::R73::ReceiptText9),
    Copy(tables171::R17::ReceiptText10, tables171::R73::ReceiptText10),
    Copy(tables171::R17::ReceiptText11, tables171::R73::ReceiptText11),
    Copy(tables171::R17::ReceiptFlag, tables171::R73::ReceiptFlag),
};
inline constexpr RecordTable kTaxReceipt73To17{TaxReceipt73Record::kLength, TaxReceipt17Record::kLength,
                                               kTaxReceipt73To17Rules};
static_assert(MapsEveryByteOnce(kTaxReceipt73To17));

// ---- The dossier's "ECR_PRG." file to "ECRPR_17.": its first 16-bit integer becomes
// 32-bit, the later members move by 2 bytes.
inline constexpr std::array kEntryPrgTo17Rules{
    Copy(tables171::G17::PrgFlag, tables171::G::PrgFlag),
    WidenTo32(tables171::G17::PrgWord1, tables171::G::PrgWord1),
    Copy(tables171::G17::PrgWord2, tables171::G::PrgWord2),
    Copy(tables171::G17::PrgCode, tables171::G::PrgCode),
    Copy(tables171::G17::PrgValue, tables171::G::PrgValue),
};
inline constexpr RecordTable kEntryPrgTo17{EntryPrgRecord::kLength, EntryPrg17Record::kLength, kEntryPrgTo17Rules};
static_assert(MapsEveryByteOnce(kEntryPrgTo17));

}  // namespace du
