// The guarded copies of the oldest commercial files, as byte maps: each new record starts
// with the whole old record, and the rows give the bytes after it. The commercial
// conversion runs them; the benchmarks time them record by record.
#pragma once

#include <array>

#include "conversions/commercial_records.h"
#include "conversions/conversion_step.h"

namespace du {

// clang-format off

// "C995_CLI." to "C202_CLI.": CustomerText36 added.
inline constexpr std::array kCustomersC995ToC202Map{
  //         new   source      width
  ByteMapRow{390,  Fill(' '),  36},   // CustomerText36
};

// "C202_CLI." to "C203_CLI.": the name-and-address block copied into the second block.
inline constexpr std::array kCustomersC202ToC203Map{
  ByteMapRow{426,  Old(6),      4},   // SecondTitle        <- Title
  ByteMapRow{430,  Old(10),    35},   // SecondName         <- Name
  ByteMapRow{465,  Old(45),    40},   // SecondAddressLine1 <- AddressLine1
  ByteMapRow{505,  Old(85),    40},   // SecondAddressLine2 <- AddressLine2
  ByteMapRow{545,  Old(125),   40},   // SecondAddressLine3 <- AddressLine3
  ByteMapRow{585,  Fill(0),     1},   // CustomerEndByte
};

// "C994_FCT."/"C994_CMD." to "C203_FCT."/"C203_CMD.": the name-and-address block copied
// into the second block.
inline constexpr std::array kDocumentsC994ToC203Map{
  ByteMapRow{286,  Old(8),      4},   // SecondTitle        <- Title
  ByteMapRow{290,  Old(12),    35},   // SecondName         <- Name
  ByteMapRow{325,  Old(47),    40},   // SecondAddressLine1 <- AddressLine1
  ByteMapRow{365,  Old(87),    40},   // SecondAddressLine2 <- AddressLine2
  ByteMapRow{405,  Old(127),   40},   // SecondAddressLine3 <- AddressLine3
  ByteMapRow{445,  Fill(0),     1},   // DocumentEndByte
};

// "C203_CLI." to "C204_CLI.": CustomerText25 added.
inline constexpr std::array kCustomersC203ToC204Map{
  ByteMapRow{586,  Fill(' '),  25},   // CustomerText25
};

// "C992_ART." to "ARTIC_55.".
inline constexpr std::array kArticlesC992To55Map{
  ByteMapRow{81,   Fill(0),     2},   // ArticleWord = 0
  ByteMapRow{83,   Fill(' '),   7},   // ArticleText
};

// "C983_LFT."/"C991_LCM." to "LGFCT_55."/"LGCMD_55.".
inline constexpr std::array kLinesC983To55Map{
  ByteMapRow{93,   Fill(0),     2},   // LineWord = 0
};

// "C204_CLI." to "CLIEN_55.".
inline constexpr std::array kCustomersC204To55Map{
  ByteMapRow{611,  Fill('N'),   1},   // CustomerFlag
  ByteMapRow{612,  Fill(0),     8},   // CustomerValue = 0
};

// The copies of the oldest files. Customers, invoices, orders and articles were counted in
// 16 bits, document lines in 32.
inline constexpr ConversionStep kCustomersC995ToC202{stem::C995_CLI, stem::C202_CLI, CountWidth::k16, kCustomersC995ToC202Map};
inline constexpr ConversionStep kCustomersC202ToC203{stem::C202_CLI, stem::C203_CLI, CountWidth::k16, kCustomersC202ToC203Map};
inline constexpr ConversionStep kInvoicesC994ToC203{stem::C994_FCT, stem::C203_FCT, CountWidth::k16, kDocumentsC994ToC203Map};
inline constexpr ConversionStep kOrdersC994ToC203{stem::C994_CMD, stem::C203_CMD, CountWidth::k16, kDocumentsC994ToC203Map};
inline constexpr ConversionStep kCustomersC203ToC204{stem::C203_CLI, stem::C204_CLI, CountWidth::k16, kCustomersC203ToC204Map};
inline constexpr ConversionStep kArticlesC992To55{stem::C992_ART, stem::ARTIC_55, CountWidth::k16, kArticlesC992To55Map};
inline constexpr ConversionStep kInvoiceLinesC983To55{stem::C983_LFT, stem::LGFCT_55, CountWidth::k32, kLinesC983To55Map};
inline constexpr ConversionStep kOrderLinesC991To55{stem::C991_LCM, stem::LGCMD_55, CountWidth::k32, kLinesC983To55Map};
inline constexpr ConversionStep kCustomersC204To55{stem::C204_CLI, stem::CLIEN_55, CountWidth::k16, kCustomersC204To55Map};
// clang-format on

static_assert(MapIsComplete(kCustomersC995ToC202) && MapIsComplete(kCustomersC202ToC203) &&
              MapIsComplete(kInvoicesC994ToC203) && MapIsComplete(kOrdersC994ToC203) &&
              MapIsComplete(kCustomersC203ToC204) && MapIsComplete(kArticlesC992To55) &&
              MapIsComplete(kInvoiceLinesC983To55) && MapIsComplete(kOrderLinesC991To55) &&
              MapIsComplete(kCustomersC204To55));
static_assert(kCustomersC202ToC203Map[0].newOffset == Customer55Record::SecondTitle.offset &&
              kCustomersC202ToC203Map[0].source.oldOffset == Customer55Record::Title.offset &&
              kCustomersC202ToC203Map[5].newOffset == Customer55Record::CustomerEndByte.offset);
static_assert(kDocumentsC994ToC203Map[0].newOffset == DocumentC203Record::SecondTitle.offset &&
              kDocumentsC994ToC203Map[0].source.oldOffset == DocumentC203Record::Title.offset &&
              kDocumentsC994ToC203Map[5].newOffset == DocumentC203Record::DocumentEndByte.offset);

// The older variant of a customer's texts becomes the newer one, record by record: the file
// "C204_CLI." of that variant is rewritten in place with it.
void RecutCustomerTexts(ConstByteSpan oldRecord, ByteSpan newRecord);

// Every copy above, in the order the conversion runs them.
inline constexpr std::array kCommercialCopySteps{
    &kCustomersC995ToC202, &kCustomersC202ToC203, &kInvoicesC994ToC203, &kOrdersC994ToC203, &kCustomersC203ToC204,
    &kArticlesC992To55,    &kInvoiceLinesC983To55, &kOrderLinesC991To55, &kCustomersC204To55,
};

}  // namespace du
