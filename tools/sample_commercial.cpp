// The commercial-management files of a sample dossier: customers, invoices, orders, articles,
// invoice and order lines, collections and deposits, and each trade dossier's settings, in
// the files and layouts that stand at the sample's data version.
//
// Each family's records are built in one layout of layouts/ (customers in that of
// "CLIEN_55.", articles in that of "ARTIC_55.", ...); the file a dossier of the sample's
// version holds, and how its layout follows from that one, come from the layout catalogue
// and its resize rows (tools/sample_family.h).
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "layouts/catalogue.h"
#include "layouts/commercial_records.h"
#include "tools/sample_context.h"
#include "tools/sample_family.h"
#include "tools/sample_layouts.h"

namespace du::sample {
namespace {

void Put(ByteSpan record, const Member& member, std::string_view text) { PutText(record, member, text); }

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

// A customer in the layout of "CLIEN_55." (620 bytes); older files hold its first bytes. The
// second name-and-address block repeats the first, as the update made it, unless the user
// gave the customer a delivery address of its own.
void Customer(SampleContext& sample, std::int64_t index, CustomerTexts texts, ByteSpan record) {
  using C = Customer55Record;
  using B = SampleCustomerBytes;
  const auto [title, name] = TitleAndName(sample);
  Put(record, C::CustomerText1, Code('C', index, 6));
  Put(record, C::Title, title);
  Put(record, C::Name, name);
  Put(record, C::AddressLine1, sample.Street());
  Put(record, C::AddressLine2, sample.Uniform(0, 3) == 0 ? "B\xE2timent B" : "");
  Put(record, C::AddressLine3, sample.City());
  Put(record, B::Phone, "01 4" + std::to_string(sample.Uniform(1000000, 9999999)));
  Put(record, B::Since, sample.Date(sample.Uniform(90, 99)));
  Put(record, B::Balance, sample.AmountBytes());

  constexpr std::array<std::string_view, 4> kStatus{"Membre actif", "Membre bienfaiteur", "", "Partenaire"};
  constexpr std::array<std::string_view, 3> kNotes{"Relancer en mars", "", "Courrier au bureau"};
  const std::string_view status = sample.Pick(kStatus);
  const std::string_view note1 = sample.Pick(kNotes);
  const std::string_view note2 = sample.Uniform(0, 2) == 0 ? "Paiement par ch\xE8que" : "";
  if (texts == CustomerTexts::kOlder) {
    Put(record, CustomerOlderTexts::CustomerText30A, status);
    Put(record, CustomerOlderTexts::CustomerText30B, note1);
    Put(record, CustomerOlderTexts::CustomerText30C, "");
    Put(record, CustomerOlderTexts::CustomerText30D, note2);
  } else {
    Put(record, C::CustomerText45, status);
    Put(record, C::CustomerLines75, std::string(note1) + "\t\t" + std::string(note2));
  }

  const std::size_t blockWidth = C::CustomerEndByte.offset - C::SecondTitle.offset;
  std::copy_n(record.begin() + static_cast<std::ptrdiff_t>(C::Title.offset), blockWidth,
              record.begin() + static_cast<std::ptrdiff_t>(C::SecondTitle.offset));
  if (sample.Uniform(0, 4) == 0) {
    Put(record, C::SecondName, "Mairie de " + sample.City().substr(6));
    Put(record, C::SecondAddressLine1, sample.Street());
  }
  record[C::CustomerEndByte.offset] = 0;
  Put(record, C::CustomerFlag, sample.Uniform(0, 3) == 0 ? "O" : "N");
  Put(record, C::CustomerValue, sample.Uniform(0, 1) == 0 ? std::string(8, '\0') : sample.AmountBytes());
}

// ------------------------------------------------------------------ invoices and orders

// An invoice or order in the layout of "C203_FCT."/"C203_CMD." (446 bytes); older files hold
// its first bytes.
void Document(SampleContext& sample, char letter, std::int64_t index, ByteSpan record) {
  using D = DocumentC203Record;
  using B = SampleDocumentBytes;
  const auto [title, name] = TitleAndName(sample);
  Put(record, D::DocumentText1, Code(letter, index, 8));
  Put(record, D::Title, title);
  Put(record, D::Name, name);
  Put(record, D::AddressLine1, sample.Street());
  Put(record, D::AddressLine3, sample.City());
  Put(record, B::Date, sample.Date(sample.Uniform(95, 99)));
  Put(record, B::CustomerCode, Code('C', sample.Uniform(1, 40), 6));
  Put(record, B::Label, sample.Label());
  Put(record, B::Amount1, sample.AmountBytes());
  Put(record, B::Amount2, sample.AmountBytes());
  const std::size_t blockWidth = D::DocumentEndByte.offset - D::SecondTitle.offset;
  std::copy_n(record.begin() + static_cast<std::ptrdiff_t>(D::Title.offset), blockWidth,
              record.begin() + static_cast<std::ptrdiff_t>(D::SecondTitle.offset));
  record[D::DocumentEndByte.offset] = 0;
}

// ------------------------------------------------------------------ articles and lines

constexpr std::array<std::string_view, 8> kArticles{
    "Calendrier de l'association", "Tee-shirt logo", "Repas dansant", "Carte de membre",
    "Livre anniversaire", "Entr\xE9" "e concert", "Porte-cl\xE9s", "Affiche f\xEAte"};

// An article in the layout of "ARTIC_55." (90 bytes).
void Article(SampleContext& sample, std::int64_t index, ByteSpan record) {
  using A = SampleArticleBytes;
  Put(record, A::Code, Code('A', index, 6));
  Put(record, A::Designation, sample.Pick(kArticles));
  Put(record, A::Price, sample.AmountBytes());
  Put(record, A::Flag, sample.Uniform(0, 1) == 0 ? "1" : "0");
  PutI16(record, Article55Record::ArticleWord, 0);
}

// An invoice or order line in the layout of "LGFCT_55."/"LGCMD_55." (95 bytes).
void DocumentLine(SampleContext& sample, char letter, std::int64_t index, ByteSpan record) {
  using L = SampleLineBytes;
  Put(record, L::DocumentCode, Code(letter, (index + 1) / 2, 8));
  PutI16(record, L::LineNumber, static_cast<std::int16_t>((index + 1) % 2 + 1));
  Put(record, L::ArticleCode, Code('A', sample.Uniform(1, 20), 6));
  Put(record, L::Designation, sample.Pick(kArticles));
  Put(record, L::Quantity, sample.AmountBytes());
  Put(record, L::UnitPrice, sample.AmountBytes());
  PutI16(record, DocumentLine55Record::LineWord, 0);
}

// A collection or deposit of "C983_REC."/"C991_ACP.".
void Collection(SampleContext& sample, std::int64_t index, ByteSpan record) {
  using R = CollectionC983Record;
  Put(record, R::CollectionText8, sample.Date(sample.Uniform(95, 99)));
  PutI16(record, R::CollectionWord1, static_cast<std::int16_t>(sample.Uniform(1, 40)));
  Put(record, R::CollectionText12, "Remise " + std::to_string(index));
  PutI16(record, R::CollectionWord2, static_cast<std::int16_t>(sample.Uniform(0, 4)));
  for (const Member& words : {R::CollectionWordsA, R::CollectionWordsB}) {
    for (std::size_t at = words.offset; at < words.end(); at += 2) {
      PutI16(record, at, static_cast<std::int16_t>(sample.Uniform(0, 9)));
    }
  }
  for (std::size_t at = R::CollectionValues.offset; at < R::CollectionValues.end(); at += 8) {
    PutText(record, at, 8, sample.AmountBytes());
  }
}

// ------------------------------------------------------------------ settings

// The settings of a trade dossier as its release left them. One never completed has no
// receipt-kind data at all.
void TradeSettings(SampleContext& sample, bool completed, ByteSpan record) {
  using S = TradeSettingsC201Record;
  Put(record, S::SettingsHeader, "Boutique de l'association");
  Put(record, S::PaymentModeClasses, completed ? "CCEAA" : "");
  if (sample.Version() < S::kTextsClearedFrom) {
    Put(record, S::SettingsText1, "Merci de votre soutien");
    Put(record, S::SettingsText2, "Association loi 1901");
  }
  Put(record, S::SettingsText3, sample.City());
  Put(record, S::SettingsBody, "Conditions de vente : paiement \xE0 r\xE9" "ception de la facture.");
  constexpr std::array<std::string_view, 6> kLabels{"Dons manuels", "Cotisations", "Ventes",
                                                    "Abandon de frais", "Buvette", "Divers"};
  for (std::size_t k = 0; k < S::kReceiptKinds; ++k) PutText(record, S::ReceiptLabel(k), S::kLabelWidth, kLabels[k]);
  std::fill(record.begin() + static_cast<std::ptrdiff_t>(S::ReceiptJournals.offset),
            record.begin() + static_cast<std::ptrdiff_t>(S::SettingsText5.offset), Byte{0});
  if (completed) {
    for (std::size_t k = 0; k < S::kReceiptKinds; ++k) {
      PutI16(record, S::ReceiptJournal(k), static_cast<std::int16_t>(sample.Uniform(1, 4)));
      PutText(record, S::ReceiptValue(k), 8, sample.AmountBytes());
      PutI16(record, S::ReceiptAccount(2 * k), static_cast<std::int16_t>(sample.Uniform(1, 19)));
      PutI16(record, S::ReceiptOption(2 * k), 1);
    }
    Put(record, S::ReceiptDonationFlags, "ONNONN");
    Put(record, S::ReceiptCodes, "DCVAB ");
  } else {
    Put(record, S::ReceiptDonationFlags, "");
    Put(record, S::ReceiptCodes, "");
  }
  Put(record, S::SettingsText5, "");
  Put(record, S::SettingsOption, completed ? "O" : "");
}

// ------------------------------------------------------------------ the files of one trade dossier

using Fill = std::function<void(std::int64_t index, ByteSpan record)>;

void WriteTradeDossier(SampleContext& sample, int t) {
  const int records = sample.Options().records;
  const auto about = [&](int n) { return n <= 0 ? 0 : sample.Uniform((n + 1) / 2, n + n / 2); };
  // Writes about `n` records (drawn before the first one) of the family's file `file`.
  const auto write = [&](const RecordFamily& family, const FileStem& file, int n, const Fill& fill) {
    const int count = about(n);
    family.Write(sample, file, sample.TradeDossierFile(file, t), count, fill);
  };
  const auto writeHeld = [&](const RecordFamily& family, int n, const Fill& fill) {
    if (const FileStem* file = family.OneHeldBy(sample)) write(family, *file, n, fill);
  };

  // Customers. A dossier of the first releases holds the oldest file, or "C204_CLI." in
  // either variant of its texts.
  const auto customer = [&](CustomerTexts texts) {
    return [&, texts](std::int64_t i, ByteSpan record) { Customer(sample, i, texts, record); };
  };
  const RecordFamily customers(stem::CLIEN_55, {stem::C995_CLI, stem::C204_CLI});
  const std::vector<FileStem> heldCustomers = customers.HeldBy(sample);
  if (heldCustomers.size() > 1) {
    const int variant = (t - 1) % 3;
    write(customers, heldCustomers[variant == 0 ? 0 : 1], records,
          customer(variant == 2 ? CustomerTexts::kNewer : CustomerTexts::kOlder));
  } else if (heldCustomers.size() == 1) {
    write(customers, heldCustomers[0], records, customer(CustomerTexts::kNewer));
  }

  // Invoices and orders.
  writeHeld(RecordFamily(stem::C203_FCT, {stem::C994_FCT}), records,
            [&](std::int64_t i, ByteSpan record) { Document(sample, 'F', i, record); });
  writeHeld(RecordFamily(stem::C203_CMD, {stem::C994_CMD}), records / 2,
            [&](std::int64_t i, ByteSpan record) { Document(sample, 'C', i, record); });

  // Articles, and the lines of invoices and orders.
  writeHeld(RecordFamily(stem::ARTIC_55, {stem::C992_ART}), records / 2,
            [&](std::int64_t i, ByteSpan record) { Article(sample, i, record); });
  writeHeld(RecordFamily(stem::LGFCT_55, {stem::C983_LFT}), 2 * records,
            [&](std::int64_t i, ByteSpan record) { DocumentLine(sample, 'F', i, record); });
  writeHeld(RecordFamily(stem::LGCMD_55, {stem::C991_LCM}), records,
            [&](std::int64_t i, ByteSpan record) { DocumentLine(sample, 'C', i, record); });

  // Collections and deposits of the oldest releases; later ones belong to the 17.1 inputs.
  const auto collection = [&](std::int64_t i, ByteSpan record) { Collection(sample, i, record); };
  writeHeld(RecordFamily(stem::C983_REC), records / 2, collection);
  writeHeld(RecordFamily(stem::C991_ACP), records / 4, collection);

  // The settings, for a dossier the update converts; before their completion some trade
  // dossiers never completed theirs.
  if (sample.Holds(stem::C201_CDM) && sample.Version() < CurrentDataVersion()) {
    const bool completed = sample.Version() >= TradeSettingsC201Record::kCompleteFrom || t % 2 == 0;
    RecordFamily(stem::C201_CDM).Write(sample, stem::C201_CDM, sample.TradeDossierFile(stem::C201_CDM, t), 1,
                                       [&](std::int64_t, ByteSpan record) { TradeSettings(sample, completed, record); });
  }
}

}  // namespace

void WriteCommercialFiles(SampleContext& sample) {
  // The numbers start at 1 and choose the variants by their remainders: trade dossier 1 gets the
  // oldest customer file and, before 63, incomplete settings.
  for (int t = 1; t <= sample.Options().tradeDossiers; ++t) WriteTradeDossier(sample, t);
}

}  // namespace du::sample
