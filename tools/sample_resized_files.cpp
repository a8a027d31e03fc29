/*
 * Makes up the content of a sample dossier's simpler record files from one table, kChains, which
 * pairs the first file of each family with a function that fills one record. WriteResizedFiles
 * walks the table, asks RecordFamily which file of the family this dossier holds, and has the
 * family write it once per trade dossier or once for the dossier. The fill functions know only the
 * layout of the first file; the family's Write gets the held file along with them. They all draw
 * from the one SampleContext, so an added or moved draw changes the content that follows for the
 * same seed.
 */
#include "tools/sample_resized_files.h"

#include <array>

#include "layouts/ledger_records.h"
#include "layouts/shared_records.h"
#include "tools/sample_family.h"
#include "tools/sample_layouts.h"

namespace du::sample {
namespace {

// ---- Record content, in the layout of the chain's first stem ----

using FillRecord = void (*)(SampleContext& sample, std::int64_t index, ByteSpan record);

// Marks the members that take raw bytes, such as 8-byte amounts, rather than text. The string_view
// carries its length, so a zero byte inside an amount does not cut it short here.
void PutBytes(ByteSpan record, const Member& m, std::string_view bytes) { PutText(record, m, bytes); }

// The usual journals of an association.
struct SampleJournal {
  std::string_view code;
  std::string_view name;
};
// The size of this table is also the record count of the journals file in kChains: a journal added
// here adds a record, whatever --records says.
constexpr std::array kJournals{
    SampleJournal{"AC", "Achats"},
    SampleJournal{"BQ", "Banque"},
    SampleJournal{"CA", "Caisse"},
    SampleJournal{"CE", "Caisse d'\xE9pargne"},
    SampleJournal{"OD", "Op\xE9rations diverses"},
    SampleJournal{"VE", "Ventes"},
};

// Takes `index` from 1 to the size of kJournals, record 1 being "AC". A higher index would read
// past the table, which is why this chain has a fixed count.
void FillJournal(SampleContext& sample, std::int64_t index, ByteSpan record) {
  const SampleJournal& journal = kJournals[static_cast<std::size_t>(index - 1)];
  PutText(record, JournalRecord::Code, journal.code);
  PutText(record, JournalRecord::Text1, journal.name);
  PutI16(record, JournalRecord::Word1, static_cast<std::int16_t>(sample.Uniform(1, 400)));
}

// The chart of accounts of an association, then one account per member.
struct SampleAccount {
  std::int32_t number;
  std::string_view name;
};
// Some names are split into two literals because a \x escape takes in every hexadecimal digit
// after it: in "S\xE9" "curit\xE9 sociale" the c would otherwise become part of the escape. Keep
// the split when the next letter is a to f.
constexpr std::array kChart{
    SampleAccount{10200000, "Fonds associatif"},
    SampleAccount{11000000, "Report \xE0 nouveau"},
    SampleAccount{12000000, "R\xE9sultat de l'exercice"},
    SampleAccount{40100000, "Fournisseurs"},
    SampleAccount{41100000, "Adh\xE9rents"},
    SampleAccount{43100000, "S\xE9" "curit\xE9 sociale"},
    SampleAccount{44566000, "TVA d\xE9" "ductible"},
    SampleAccount{44571000, "TVA collect\xE9" "e"},
    SampleAccount{51200000, "Banque"},
    SampleAccount{53000000, "Caisse"},
    SampleAccount{60600000, "Achats non stock\xE9s"},
    SampleAccount{61300000, "Locations"},
    SampleAccount{61600000, "Assurances"},
    SampleAccount{62300000, "Publicit\xE9"},
    SampleAccount{62500000, "D\xE9placements, missions"},
    SampleAccount{62600000, "Frais postaux et t\xE9l\xE9" "com."},
    SampleAccount{62700000, "Services bancaires"},
    SampleAccount{64100000, "R\xE9mun\xE9rations du personnel"},
    SampleAccount{70600000, "Prestations de services"},
    SampleAccount{70700000, "Ventes de marchandises"},
    SampleAccount{74000000, "Subventions d'exploitation"},
    SampleAccount{75400000, "Dons manuels"},
    SampleAccount{75600000, "Cotisations"},
    SampleAccount{76800000, "Produits financiers"},
};
// Follows directly on 41100000 of the chart. The next chart number is 43100000, so 1,999,999
// member accounts fit before a number would appear twice.
constexpr std::int32_t kFirstMemberAccount = 41100001;

// Statement line codes by account class (the first digit).
constexpr std::array<std::array<std::string_view, 2>, 10> kLineCodes{{
    {"", ""}, {"DA", "DA"}, {"", ""}, {"", ""}, {"CF", "DU"},
    {"CD", "DV"}, {"FA", "FA"}, {"FL", "FL"}, {"", ""}, {"", ""},
}};

// The first 24 records are the chart in its order and later ones are members. With 20 records the
// file ends at 70700000 and holds no member; the numbers are not sorted throughout, since record
// 25 goes back to 41100001.
void FillGeneralAccount(SampleContext& sample, std::int64_t index, ByteSpan record) {
  using G = GeneralAccountRecord;
  const auto i = static_cast<std::size_t>(index - 1);
  std::int32_t number = 0;
  std::string name;
  if (i < kChart.size()) {
    number = kChart[i].number;
    name = kChart[i].name;
  } else {
    // Record 25 has i = 24, so 24 - 24 gives 41100001, and record 26 gives 41100002.
    number = kFirstMemberAccount + static_cast<std::int32_t>(i - kChart.size());
    name = sample.PersonName();
  }
  PutI32(record, G::AccountNumber, number);
  PutText(record, G::AccountName, name);
  // The first decimal digit selects the row: 44566000 starts with 4 and gets "CF" and "DU".
  // Account numbers here are positive, so the digit stays within the ten rows.
  const auto& codes = kLineCodes[static_cast<std::size_t>(std::to_string(number).front() - '0')];
  PutText(record, G::DebitLineCode, codes[0]);
  PutText(record, G::CreditLineCode, codes[1]);
  PutText(record, G::AccountText, "");
  PutI16(record, G::AccountWord, static_cast<std::int16_t>(sample.Uniform(0, 9)));
  // One byte of value 2, not the character '2'.
  PutText(record, G::AccountKind, "\x02");
}

constexpr std::array<std::string_view, 6> kBanks{
    "Cr\xE9" "dit Coop\xE9ratif", "Banque Populaire", "Caisse d'\xC9pargne", "La Banque Postale",
    "Cr\xE9" "dit Mutuel", "Soci\xE9t\xE9 G\xE9n\xE9rale"};

// The bank, branch, account and key parts have the 5, 5, 11 and 2 digits of a French account
// number; the key is drawn like the others, not worked out from them. Record 1 is the current
// account and gets 51200000, the chart's "Banque"; record 2 gets 51200001.
void FillBankAccount(SampleContext& sample, std::int64_t index, ByteSpan record) {
  using B = SampleBankRecord;
  PutText(record, B::BankName, std::string(sample.Pick(kBanks)) + (index == 1 ? " - compte courant" : " - livret"));
  PutText(record, B::Street, sample.Street());
  PutText(record, B::City, sample.City());
  PutText(record, B::BankCode, std::to_string(sample.Uniform(10000, 30099)));
  PutText(record, B::BranchCode, std::to_string(sample.Uniform(10000, 99999)));
  PutText(record, B::AccountNumber, "000" + std::to_string(sample.Uniform(10000000, 99999999)));
  PutText(record, B::Key, std::to_string(sample.Uniform(10, 97)));
  PutText(record, B::JournalCode, "BQ");
  PutText(record, B::GeneralAccount, std::to_string(51200000 + index - 1));
  PutBytes(record, B::Balance, sample.AmountBytes());
}

// The accounts and journal codes picked from here also stand in kChart and kJournals. Nothing
// checks this, so a change in those tables has to be carried over by hand.
void FillStandardLabel(SampleContext& sample, std::int64_t /*index*/, ByteSpan record) {
  using L = SampleStandardLabelRecord;
  constexpr std::array<std::string_view, 6> kAccounts{"75600000", "75400000", "74000000",
                                                      "60600000", "61300000", "62700000"};
  constexpr std::array<std::string_view, 3> kJournalCodes{"BQ", "CA", "OD"};
  PutText(record, L::Label, sample.Label());
  PutText(record, L::AccountNumber, sample.Pick(kAccounts));
  PutText(record, L::JournalCode, sample.Pick(kJournalCodes));
  PutBytes(record, L::Amount, sample.AmountBytes());
}

constexpr std::array<std::string_view, 8> kProjects{
    "F\xEAte de la musique", "Vide-grenier", "Tournoi de p\xE9tanque", "S\xE9jour jeunes",
    "Concert de No\xEBl",    "Atelier th\xE9\xE2tre", "Brocante d'automne", "Repas des a\xEEn\xE9s"};

void FillAnalyticAccount(SampleContext& sample, std::int64_t index, ByteSpan record) {
  using A = SampleAnalyticAccountRecord;
  // Two digits at most keep the code at three characters: 7 gives "A07", 12 gives "A12" and 100
  // gives "A00". From record 101 on the codes repeat.
  const std::string number = std::to_string(index % 100);
  PutText(record, A::Code, (number.size() < 2 ? "A0" : "A") + number);
  PutText(record, A::Name, sample.Pick(kProjects));
}

void FillSection(SampleContext& sample, std::int64_t index, ByteSpan record) {
  using S = SampleSectionRecord;
  constexpr std::array<std::string_view, 6> kSections{"Sport",      "Culture",        "Jeunesse",
                                                      "Solidarit\xE9", "Administration", "Animation"};
  // The remainder keeps the number below 1000, so record 1001 has the same code as record 1.
  PutText(record, S::Code, "S" + SampleContext::TradeDossierCode(static_cast<int>(index % 1000)));
  PutText(record, S::Name, sample.Pick(kSections));
}

void FillFixedAsset(SampleContext& sample, std::int64_t /*index*/, ByteSpan record) {
  using F = SampleFixedAssetRecord;
  constexpr std::array<std::string_view, 6> kAssets{"Ordinateur portable", "Photocopieur",
                                                    "Barnum 6 x 3 m",     "Sono mobile",
                                                    "R\xE9" "frig\xE9rateur buvette", "Minibus 9 places"};
  const int years = sample.Uniform(3, 10);
  // Drawn in whole cents, then divided: from 300.00 to 25000.00.
  const double amount = sample.Uniform(30000, 2500000) / 100.0;
  PutText(record, F::Designation, sample.Pick(kAssets));
  PutText(record, F::AccountNumber, "21830000");
  PutText(record, F::AcquisitionDate, sample.Date(sample.ExerciseYear(1)));
  PutText(record, F::Supplier, sample.PersonName());
  PutBytes(record, F::Amount, SampleContext::DoubleBytes(amount));
  PutI16(record, F::Years, static_cast<std::int16_t>(years));
  PutText(record, F::Method, "L");
  // Straight-line depreciation: an asset of 1200.00 over 4 years gets 300.00 in the first four
  // slots and 0.0 in the rest. Every slot is written, each 8 bytes after the last.
  for (std::size_t year = 0; year < F::kDepreciationYears; ++year) {
    const double annuity = static_cast<int>(year) < years ? amount / years : 0.0;
    PutText(record, F::Depreciation.offset + 8 * year, 8, SampleContext::DoubleBytes(annuity));
  }
}

void FillInvoiceLineHistory(SampleContext& sample, std::int64_t index, ByteSpan record) {
  using H = SampleInvoiceLineHistoryRecord;
  constexpr std::array<std::string_view, 5> kArticles{"Calendrier 2 \x80", "T-shirt du club", "Carte de membre",
                                                      "Entr\xE9" "e spectacle", "Cr\xEApe sucre"};
  PutI32(record, H::InvoiceNumber, static_cast<std::int32_t>((index + 1) / 2));
  PutI16(record, H::LineNumber, static_cast<std::int16_t>(2 - index % 2));
  PutText(record, H::ArticleCode, "ART" + std::to_string(sample.Uniform(100, 999)));
  PutText(record, H::Designation, sample.Pick(kArticles));
  PutBytes(record, H::Quantity, SampleContext::DoubleBytes(sample.Uniform(1, 12)));
  PutBytes(record, H::UnitPrice, sample.AmountBytes());
  PutText(record, H::VatCode, "1");
}

// ---- The families ----

inline constexpr std::int64_t kAboutRecords = -1;  // as many records as --records asks

// One row of kChains. The layout that `fill` writes must be the one of `first`, since nothing ties
// the two together but this row.
struct Chain {
  FileStem first;        // the file of the first releases, whose layout `fill` writes
  std::int64_t records;  // kAboutRecords, or a fixed count
  FillRecord fill;
};

// Each family starts with the file of the first releases; the resize rows make its later
// files, and a dossier of any version holds the one the catalogue says, its records those
// of the first file widened as the layouts of the later files are declared.
constexpr std::array kChains{
    Chain{stem::S_VRN_J2, kJournals.size(), FillJournal},
    Chain{stem::S_VRN_G2, kAboutRecords, FillGeneralAccount},
    Chain{stem::C204_BNQ, kAboutRecords, FillBankAccount},
    Chain{stem::C201_LIB, kAboutRecords, FillStandardLabel},
    Chain{stem::S_VRN_CA, kAboutRecords, FillAnalyticAccount},
    Chain{stem::S_VRN_SC, kAboutRecords, FillSection},
    Chain{stem::C201_IMM, kAboutRecords, FillFixedAsset},
    Chain{stem::LFCT_H13, kAboutRecords, FillInvoiceLineHistory},
};

}  // namespace

// The order of kChains is the order of the draws, so moving a row changes the content for a given
// seed.
void WriteResizedFiles(SampleContext& sample) {
  for (const Chain& chain : kChains) {
    const RecordFamily family(chain.first);
    const FileStem* held = family.OneHeldBy(sample);
    // A version may hold no file of the family; nothing is written or drawn for it then.
    if (held == nullptr) continue;
    const std::int64_t count = chain.records == kAboutRecords ? sample.Options().records : chain.records;
    // Adds the sample to what the family's Write passes, so that the table can hold plain function
    // pointers.
    const auto fill = [&](std::int64_t index, ByteSpan record) { chain.fill(sample, index, record); };
    // The scope is read from the held file, not from the first one of the chain, as the path is
    // made from the held file too.
    if (held->scope == Scope::kTradeDossier) {
      for (int t = 1; t <= sample.Options().tradeDossiers; ++t) {
        family.Write(sample, *held, sample.TradeDossierFile(*held, t), count, fill);
      }
    } else {
      family.Write(sample, *held, sample.DossierFile(*held), count, fill);
    }
  }
}

}  // namespace du::sample
