// The commercial-management files of a sample dossier: customers, invoices, orders, articles,
// invoice and order lines, collections and deposits, and each trade dossier's settings, in
// the files and layouts that stand at the sample's data version.
//
// Records are built in the layout of the release that introduced their file and, for later
// versions, widened by the driver's own resize rows, exactly as an update of that time left
// them.
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "layouts/resize_rows.h"
#include "layouts/commercial_records.h"
#include "conversions/resize_records.h"
#include "tools/sample_context.h"

namespace du::sample {
namespace {

using Record = std::vector<Byte>;

Record Spaces(std::size_t length) { return Record(length, kSpace); }

void Put(Record& record, const Member& member, std::string_view text) { PutText(record, member, text); }
// Copies the bytes as they are, with no padding and no bounds check: offset plus size must stay
// within the record.
void PutBytes(Record& record, std::size_t offset, std::string_view bytes) {
  std::copy(bytes.begin(), bytes.end(), record.begin() + static_cast<std::ptrdiff_t>(offset));
}

// The record as the driver's resize rows (numbers from the resize table) leave it.
Record Widen(Record record, std::initializer_list<int> rows) {
  // The rows form a chain: each one starts from the record the previous one left, so its old
  // length must be that record's length and the order of the list matters. With no rows the record
  // comes back unchanged.
  for (const int number : rows) {
    const ResizeRow& row = Row(number);
    Record wider(static_cast<std::size_t>(row.newLength));
    ResizeMapper(static_cast<std::size_t>(row.oldLength), wider.size(), static_cast<std::size_t>(row.position),
                 static_cast<Byte>(row.fillCode))(record, wider);
    record = std::move(wider);
  }
  return record;
}

std::string Code(char letter, std::int64_t index, std::size_t width) {
  // The letter takes one place of the width: a code of width 6 leaves 5 for the digits.
  return letter + Digits(index, width - 1);
}

// A person's title ("M.", "Mme") and name, apart.
std::pair<std::string, std::string> TitleAndName(SampleContext& sample) {
  const std::string person = sample.PersonName();
  // The split is at the first space, so a name of several words stays whole. PersonName must give
  // a text with a space in it.
  const std::size_t space = person.find(' ');
  return {person.substr(0, space), person.substr(space + 1)};
}

// ------------------------------------------------------------------ customers

enum class CustomerTexts { kOlder, kNewer };

// A customer in the final layout of the oldest releases (620 bytes); older files hold its
// first bytes. The second name-and-address block repeats the first, as the update made it,
// unless the user gave the customer a delivery address of its own.
Record Customer(SampleContext& sample, std::int64_t index, CustomerTexts texts) {
  using C = Customer55Record;
  Record record = Spaces(C::kLength);
  const auto [title, name] = TitleAndName(sample);
  Put(record, C::CustomerText1, Code('C', index, 6));
  Put(record, C::Title, title);
  Put(record, C::Name, name);
  Put(record, C::AddressLine1, sample.Street());
  // Texts are written as Windows-1252 bytes, where \xE2 is the single byte of â.
  Put(record, C::AddressLine2, sample.Uniform(0, 3) == 0 ? "B\xE2timent B" : "");
  Put(record, C::AddressLine3, sample.City());
  // CustomerBytes2 is filled by hand from its start: a telephone number at 0 in 20 bytes, a date
  // at 20 in 8 bytes, and an amount at 28.
  PutText(record, C::CustomerBytes2.offset, 20, "01 4" + std::to_string(sample.Uniform(1000000, 9999999)));
  PutText(record, C::CustomerBytes2.offset + 20, 8, sample.Date(sample.Uniform(90, 99)));
  PutBytes(record, C::CustomerBytes2.offset + 28, sample.AmountBytes());

  constexpr std::array<std::string_view, 4> kStatus{"Membre actif", "Membre bienfaiteur", "", "Partenaire"};
  constexpr std::array<std::string_view, 3> kNotes{"Relancer en mars", "", "Courrier au bureau"};
  // The status and the notes are drawn before the branch, so both variants of the texts carry the
  // same content and differ in its arrangement alone.
  const std::string_view status = sample.Pick(kStatus);
  const std::string_view note1 = sample.Pick(kNotes);
  const std::string_view note2 = sample.Uniform(0, 2) == 0 ? "Paiement par ch\xE8que" : "";
  // The same content in two arrangements: the older one has four separate texts, the newer one a
  // status and a single member whose lines are separated by tabs. The two tabs in a row keep an
  // empty middle line, the counterpart of the blank CustomerText30C.
  if (texts == CustomerTexts::kOlder) {
    Put(record, CustomerOlderTexts::CustomerText30A, status);
    Put(record, CustomerOlderTexts::CustomerText30B, note1);
    Put(record, CustomerOlderTexts::CustomerText30C, "");
    Put(record, CustomerOlderTexts::CustomerText30D, note2);
  } else {
    Put(record, C::CustomerText45, status);
    Put(record, C::CustomerLines75, std::string(note1) + "\t\t" + std::string(note2));
  }

  // The width of the second block, from its title up to the end byte. As bytes are copied in one
  // piece, both blocks need the same members in the same order and widths. The copy has to follow
  // the writing of the first block and precede the changes below.
  const std::size_t blockWidth = C::CustomerEndByte.offset - C::SecondTitle.offset;
  std::copy_n(record.begin() + static_cast<std::ptrdiff_t>(C::Title.offset), blockWidth,
              record.begin() + static_cast<std::ptrdiff_t>(C::SecondTitle.offset));
  // A customer with its own delivery address gets another name and first address line; the title
  // and the other address lines stay as copied from the first block.
  if (sample.Uniform(0, 4) == 0) {
    // Drops the first six characters of the city line; substr throws if the line is shorter than
    // that.
    Put(record, C::SecondName, "Mairie de " + sample.City().substr(6));
    Put(record, C::SecondAddressLine1, sample.Street());
  }
  // The record began as spaces, so this byte has to be set to zero explicitly.
  record[C::CustomerEndByte.offset] = 0;
  Put(record, C::CustomerFlag, sample.Uniform(0, 3) == 0 ? "O" : "N");
  // Either eight zero bytes or an amount, so that the files hold both cases.
  PutBytes(record, C::CustomerValue.offset, sample.Uniform(0, 1) == 0 ? std::string(8, '\0') : sample.AmountBytes());
  return record;
}

// ------------------------------------------------------------------ invoices and orders

Record Document(SampleContext& sample, char letter, std::int64_t index) {
  using D = DocumentC203Record;
  // Invoices and orders share this record; the letter of the code tells them apart, 'F' for an
  // invoice and 'C' for an order.
  Record record = Spaces(D::kLength);
  const auto [title, name] = TitleAndName(sample);
  Put(record, D::DocumentText1, Code(letter, index, 8));
  Put(record, D::Title, title);
  Put(record, D::Name, name);
  Put(record, D::AddressLine1, sample.Street());
  Put(record, D::AddressLine3, sample.City());
  // The body is filled from its start with no gaps: the date at 0, the customer's code at 8, a
  // label at 14, and amounts at 54 and 62.
  const std::size_t body = D::DocumentBytes2.offset;
  PutText(record, body, 8, sample.Date(sample.Uniform(95, 99)));
  // Built with the same letter and width as the codes Customer writes. The number is drawn from 1
  // to 40 whatever the number of customers in the dossier.
  PutText(record, body + 8, 6, Code('C', sample.Uniform(1, 40), 6));
  PutText(record, body + 14, 40, sample.Label());
  PutBytes(record, body + 54, sample.AmountBytes());
  PutBytes(record, body + 62, sample.AmountBytes());
  // As in Customer, the second block is a copy of the first, so it has to be made once the name
  // and address are in place.
  const std::size_t blockWidth = D::DocumentEndByte.offset - D::SecondTitle.offset;
  std::copy_n(record.begin() + static_cast<std::ptrdiff_t>(D::Title.offset), blockWidth,
              record.begin() + static_cast<std::ptrdiff_t>(D::SecondTitle.offset));
  record[D::DocumentEndByte.offset] = 0;
  return record;
}

// ------------------------------------------------------------------ articles and lines

constexpr std::array<std::string_view, 8> kArticles{
    "Calendrier de l'association", "Tee-shirt logo", "Repas dansant", "Carte de membre",
    "Livre anniversaire", "Entr\xE9" "e concert", "Porte-cl\xE9s", "Affiche f\xEAte"};

Record Article(SampleContext& sample, std::int64_t index) {
  Record record = Spaces(Article55Record::kLength);
  // DocumentLine builds its article codes with this same letter and width; the two must change
  // together.
  PutText(record, 0, 6, Code('A', index, 6));
  PutText(record, 6, 40, sample.Pick(kArticles));
  PutBytes(record, 46, sample.AmountBytes());
  PutText(record, 54, 1, sample.Uniform(0, 1) == 0 ? "1" : "0");
  // Written as a number because the record is filled with spaces, and two of them read as a 16-bit
  // integer would be 8224.
  PutI16(record, Article55Record::ArticleWord.offset, 0);
  return record;
}

Record DocumentLine(SampleContext& sample, char letter, std::int64_t index) {
  Record record = Spaces(DocumentLine55Record::kLength);
  PutText(record, 0, 8, Code(letter, (index + 1) / 2, 8));
  PutI16(record, 8, static_cast<std::int16_t>((index + 1) % 2 + 1));
  PutText(record, 10, 6, Code('A', sample.Uniform(1, 20), 6));
  PutText(record, 16, 40, sample.Pick(kArticles));
  PutBytes(record, 56, sample.AmountBytes());
  PutBytes(record, 64, sample.AmountBytes());
  PutI16(record, DocumentLine55Record::LineWord.offset, 0);
  return record;
}

// A collection or deposit of "C983_REC."/"C991_ACP." (60 bytes).
Record Collection(SampleContext& sample, std::int64_t index) {
  // The fields below fill the 60 bytes exactly: a date to 8, a number to 10, a text to 22, a
  // number to 24, six numbers to 36 and three amounts of 8 bytes to 60.
  Record record = Spaces(60);
  PutText(record, 0, 8, sample.Date(sample.Uniform(95, 99)));
  PutI16(record, 8, static_cast<std::int16_t>(sample.Uniform(1, 40)));
  // "Remise " takes 7 of the 12 places and leaves 5 for the digits of the index.
  PutText(record, 10, 12, "Remise " + std::to_string(index));
  PutI16(record, 22, static_cast<std::int16_t>(sample.Uniform(0, 4)));
  for (std::size_t k = 0; k < 6; ++k) PutI16(record, 24 + 2 * k, static_cast<std::int16_t>(sample.Uniform(0, 9)));
  for (std::size_t k = 0; k < 3; ++k) PutBytes(record, 36 + 8 * k, sample.AmountBytes());
  return record;
}

// ------------------------------------------------------------------ settings

// The settings of a trade dossier. One never completed has no receipt-kind data at all.
Record TradeSettings(SampleContext& sample, bool completed) {
  using S = TradeSettingsC201Record;
  Record record = Spaces(S::kLength);
  Put(record, S::SettingsHeader, "Boutique de l'association");
  Put(record, S::PaymentModeClasses, completed ? "CCEAA" : "");
  // From data version 64 on, these two texts keep the spaces the record was filled with.
  if (sample.Version() < 64) {
    Put(record, S::SettingsText1, "Merci de votre soutien");
    Put(record, S::SettingsText2, "Association loi 1901");
  }
  Put(record, S::SettingsText3, sample.City());
  // The literal is cut after \xE9 because the c that follows is itself a hexadecimal digit and
  // would be read as part of the escape.
  Put(record, S::SettingsBody, "Conditions de vente : paiement \xE0 r\xE9" "ception de la facture.");
  constexpr std::array<std::string_view, 6> kLabels{"Dons manuels", "Cotisations", "Ventes",
                                                    "Abandon de frais", "Buvette", "Divers"};
  // Reads one label for each receipt kind, so S::kReceiptKinds must not exceed the six labels
  // above.
  for (std::size_t k = 0; k < S::kReceiptKinds; ++k) PutText(record, S::ReceiptLabel(k), S::kLabelWidth, kLabels[k]);
  const std::size_t dataStart = S::ReceiptJournals.offset;
  // Zeroes everything from the journals up to SettingsText5, where the spaces of a fresh record
  // would read as numbers. It has to precede the values written below, which it would otherwise
  // erase.
  std::fill(record.begin() + static_cast<std::ptrdiff_t>(dataStart),
            record.begin() + static_cast<std::ptrdiff_t>(S::SettingsText5.offset), Byte{0});
  if (completed) {
    for (std::size_t k = 0; k < S::kReceiptKinds; ++k) {
      PutI16(record, S::ReceiptJournal(k), static_cast<std::int16_t>(sample.Uniform(1, 4)));
      PutBytes(record, S::ReceiptValues.offset + 8 * k, sample.AmountBytes());
      // Accounts and options are indexed by 2 * k, so the entries with an odd index are not
      // written here.
      PutI16(record, S::ReceiptAccount(2 * k), static_cast<std::int16_t>(sample.Uniform(1, 19)));
      PutI16(record, S::ReceiptOption(2 * k), 1);
    }
    // One letter per receipt kind in the order of kLabels: the two O fall on "Dons manuels" and
    // "Abandon de frais".
    Put(record, S::ReceiptDonationFlags, "ONNONN");
    // The initials of the first five labels, then a space for "Divers".
    Put(record, S::ReceiptCodes, "DCVAB ");
  } else {
    Put(record, S::ReceiptDonationFlags, "");
    Put(record, S::ReceiptCodes, "");
  }
  Put(record, S::SettingsText5, "");
  Put(record, S::SettingsOption, completed ? "O" : "");
  return record;
}

// ------------------------------------------------------------------ the files of one trade dossier

class TradeDossierFiles {
 public:
  TradeDossierFiles(SampleContext& sample, int tradeDossier) : sample_(sample), tradeDossier_(tradeDossier) {}

  // Writes about `records` records to the file, each built by `make` and widened by `rows`.
  void Write(const FileStem& file, int records, const std::function<Record(std::int64_t)>& make,
             std::initializer_list<int> rows = {}) {
    // The record length of the file decides how much is written, whatever the length of the record
    // that `make` builds.
    sample_.WriteRecords(sample_.TradeDossierFile(file, tradeDossier_), file.recordLength, records,
                         [&](std::int64_t index, ByteSpan out) {
                           const Record record = Widen(make(index), rows);
                           // Copies as many bytes as the file's record holds. A longer record is
                           // cut, which is how an older file gets the first bytes of a later
                           // layout; a shorter one would be read past its end, so make and rows
                           // must together reach the file's length.
                           std::copy_n(record.begin(), out.size(), out.begin());
                         });
  }

 private:
  SampleContext& sample_;
  int tradeDossier_;
};

void WriteTradeDossier(SampleContext& sample, int t) {
  const int version = sample.Version();
  const int records = sample.Options().records;
  // Draws a number around n, between its half rounded up and one and a half times n: 10 gives 5 to
  // 15, and 1 gives 1. Zero stays zero, as when records / 4 rounds down to nothing.
  const auto about = [&](int n) { return n <= 0 ? 0 : sample.Uniform((n + 1) / 2, n + n / 2); };
  TradeDossierFiles files(sample, t);

  // Customers: the oldest file, or "C204_CLI." in either variant of its texts.
  const auto customer = [&](CustomerTexts texts) {
    // `texts` is captured by value because it is a parameter of the outer lambda and is gone by
    // the time the inner one runs.
    return [&, texts](std::int64_t i) { return Customer(sample, i, texts); };
  };
  if (version < 63) {
    // The remainder of t by 3 picks one customer file for each trade dossier, so a sample of three
    // or more covers the oldest file and both variants of the newer one.
    if (t % 3 == 1) files.Write(stem::C995_CLI, about(records), customer(CustomerTexts::kOlder));
    if (t % 3 == 2) files.Write(stem::C204_CLI, about(records), customer(CustomerTexts::kOlder));
    if (t % 3 == 0) files.Write(stem::C204_CLI, about(records), customer(CustomerTexts::kNewer));
  } else if (version < 120) {
    files.Write(stem::CLIEN_55, about(records), customer(CustomerTexts::kNewer));
  } else {
    // Built in the older layout and then widened by row 10, the row that leads to this file's
    // record length.
    files.Write(stem::CLIEN_73, about(records), customer(CustomerTexts::kNewer), {10});
  }

  // Invoices and orders.
  const auto invoice = [&](std::int64_t i) { return Document(sample, 'F', i); };
  const auto order = [&](std::int64_t i) { return Document(sample, 'C', i); };
  // The same document record serves all three ranges of versions: Write cuts it to the record
  // length of the file, or rows 11 and 12 widen it first.
  if (version < 63) {
    files.Write(stem::C994_FCT, about(records), invoice);
    files.Write(stem::C994_CMD, about(records / 2), order);
  } else if (version < 120) {
    files.Write(stem::C203_FCT, about(records), invoice);
    files.Write(stem::C203_CMD, about(records / 2), order);
  } else {
    files.Write(stem::FACTU_73, about(records), invoice, {11});
    files.Write(stem::CMMDE_73, about(records / 2), order, {12});
  }

  // Articles, and the lines of invoices and orders.
  const auto article = [&](std::int64_t i) { return Article(sample, i); };
  const auto invoiceLine = [&](std::int64_t i) { return DocumentLine(sample, 'F', i); };
  const auto orderLine = [&](std::int64_t i) { return DocumentLine(sample, 'C', i); };
  if (version < 63) {
    files.Write(stem::C992_ART, about(records / 2), article);
    // Twice as many invoice lines as invoices, to go with the two lines per document that
    // DocumentLine makes.
    files.Write(stem::C983_LFT, about(2 * records), invoiceLine);
    files.Write(stem::C991_LCM, about(records), orderLine);
  } else if (version < 121) {
    files.Write(stem::ARTIC_55, about(records / 2), article);
    files.Write(stem::LGFCT_55, about(2 * records), invoiceLine);
    files.Write(stem::LGCMD_55, about(records), orderLine);
  } else if (version < 171) {
    // At 130 the articles alone move to a new file, reached by row 18 after row 15; the lines stay
    // in the _74 files until 171.
    if (version < 130) {
      files.Write(stem::ARTIC_74, about(records / 2), article, {15});
    } else {
      files.Write(stem::ARTIC_75, about(records / 2), article, {15, 18});
    }
    files.Write(stem::LGFCT_74, about(2 * records), invoiceLine, {16});
    files.Write(stem::LGCMD_74, about(records), orderLine, {17});
  } else {
    // The rows list the whole path from the _55 layout, so each newer file repeats the rows of the
    // one before it and adds its own at the end.
    files.Write(stem::ARTIC_17, about(records / 2), article, {15, 18, 21});
    files.Write(stem::LGFCT_17, about(2 * records), invoiceLine, {16, 22});
    files.Write(stem::LGCMD_17, about(records), orderLine, {17, 23});
  }

  // Collections and deposits of the oldest releases; later ones belong to the 17.1 inputs.
  if (version < 65) {
    files.Write(stem::C983_REC, about(records / 2), [&](std::int64_t i) { return Collection(sample, i); });
    files.Write(stem::C991_ACP, about(records / 4), [&](std::int64_t i) { return Collection(sample, i); });
  }

  // The settings; before release 63 some trade dossiers never completed theirs.
  if (version < 171) {
    // Before 63 the odd trade dossiers are the ones left incomplete, so a sample of two or more
    // has both cases.
    const bool completed = version >= 63 || t % 2 == 0;
    // The settings file holds a single record, a fixed count that does not go through `about`.
    // From 171 on it is not written.
    files.Write(stem::C201_CDM, 1, [&](std::int64_t) { return TradeSettings(sample, completed); });
  }
}

}  // namespace

void WriteCommercialFiles(SampleContext& sample) {
  // The numbers start at 1 and choose the variants by their remainders: trade dossier 1 gets the
  // oldest customer file and, before 63, incomplete settings.
  for (int t = 1; t <= sample.Options().tradeDossiers; ++t) WriteTradeDossier(sample, t);
}

}  // namespace du::sample
