/*
 * Fills a new dossier folder with made-up but plausible data, shaped by the caller's options. The
 * entry point checks the options, builds one SampleContext and refuses a folder that already has
 * content, then passes that context by reference to each writer in turn. The context supplies the
 * file paths, the option values and the invented names, streets, dates and numbers. The writers
 * defined here hand WriteRecords a path, a record length, a count and a callback that fills one
 * record's bytes in place.
 */
#include "tools/sample_writer.h"

#include <array>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "layouts/shared_records.h"
#include "base/messages.h"
#include "tools/sample_context.h"
#include "tools/sample_resized_files.h"

namespace du::sample {
namespace {

// Throws std::invalid_argument at the first option that fails. It runs before the context is built
// and before the disk is touched, so a refused call leaves nothing behind.
void CheckOptions(const SampleOptions& options) {
  if (options.out.empty()) throw std::invalid_argument(Tr("the base folder (--out) is missing"));
  // The explicit length 3 keeps the NUL in the search set; without it the view would end at the
  // backslash. A slash or backslash in the code could turn one folder name into a longer path.
  if (options.code.empty() || options.code.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos) {
    throw std::invalid_argument(
        Substitute(Tr("the dossier code '{1}' must be 1 to 3 characters without '/' or '\\'"), {options.code}));
  }
  // The header record keeps the version in a 16-bit field, so a wider value would be altered by
  // the cast in WriteHeader.
  if (options.version < std::numeric_limits<std::int16_t>::min() ||
      options.version > std::numeric_limits<std::int16_t>::max()) {
    throw std::invalid_argument(Tr("the data version must fit 16 bits"));
  }
  // Zero is accepted here and for trade dossiers: the matching file is then written with a record
  // count of 0.
  if (options.exercises < 0 || options.exercises > 99) throw std::invalid_argument(Tr("exercises must be 0 to 99"));
  if (options.tradeDossiers < 0 || options.tradeDossiers > 999) {
    throw std::invalid_argument(Tr("trade dossiers must be 0 to 999"));
  }
  if (options.records < 0) throw std::invalid_argument(Tr("records must not be negative"));
}

void WriteHeader(SampleContext& sample) {
  using H = HeaderRecord;
  sample.WriteRecords(sample.DossierFile(stem::S_VRN_NM), H::kLength, 1, [&](std::int64_t, ByteSpan record) {
    PutText(record, H::Text1, "Association des Amis du Parc");
    PutText(record, H::Text2, sample.Street());
    PutText(record, H::Text3, sample.City());
    PutText(record, H::Text4, sample.PersonName());
    PutText(record, H::Text5, sample.Date(sample.ExerciseYear(1) - 10));
    PutI16(record, H::Word1, 1);
    PutText(record, H::Text6, "O");
    // These two counts must match the record counts that WriteExercises and WriteTradeDossiers
    // use; all of them read the same options.
    PutI16(record, H::Word2, static_cast<std::int16_t>(sample.Options().exercises));
    PutI16(record, H::Word3, static_cast<std::int16_t>(sample.Options().tradeDossiers));
    PutI16(record, H::Word4, 0);
    PutI16(record, H::Word5, 0);
    PutI16(record, H::DataVersion, static_cast<std::int16_t>(sample.Version()));
  });
}

// Calendar-year exercises; every one but the last is closed.
void WriteExercises(SampleContext& sample) {
  using E = ExerciseRecord;
  const int count = sample.Options().exercises;
  sample.WriteRecords(sample.DossierFile(stem::S_VRN_EX), E::kLength, count, [&](std::int64_t index, ByteSpan record) {
    const int year = sample.ExerciseYear(static_cast<int>(index));
    // The index starts at 1, so with 3 exercises records 1 and 2 are closed, with a closing date
    // from March to June of the following year, and record 3 gets "N" and an empty date.
    const bool closed = index < count;
    PutText(record, E::Date1, SampleContext::DateText(1, 1, year));
    PutText(record, E::Date2, SampleContext::DateText(31, 12, year));
    PutText(record, E::Date3, closed ? SampleContext::DateText(sample.Uniform(1, 28), sample.Uniform(3, 6), year + 1) : "");
    PutText(record, E::Text1, closed ? "O" : "N");
    PutText(record, E::Text2, "");
  });
}

// Accented letters are single bytes written as hex escapes. "Esp\xE8" is split from "ces" because
// c and e are hex digits and would otherwise be read as part of the escape.
constexpr std::array<std::string_view, 5> kPaymentModes{"Virement", "Ch\xE8que", "Esp\xE8" "ces", "Carte",
                                                        "Pr\xE9l\xE8vement"};
constexpr std::array<std::string_view, 6> kTradeDossierNames{
    "Boutique de l'association", "Buvette", "Billetterie des spectacles", "Librairie",
    "Location de mat\xE9riel",   "Vide-grenier annuel"};
constexpr std::array<double, 5> kVatRates{20.0, 10.0, 5.5, 2.1, 0.0};

void WriteTradeDossiers(SampleContext& sample) {
  using T = TradeDossierRecord;
  const int count = sample.Options().tradeDossiers;
  sample.WriteRecords(sample.DossierFile(stem::C983_DOS), T::kLength, count, [&](std::int64_t index, ByteSpan record) {
    // Turns the 1-based record index into a 0-based one for the name table. Names repeat after
    // six: record 7 gives i = 6, and 6 % 6 = 0 picks the first name again.
    const auto i = static_cast<std::size_t>(index - 1);
    PutText(record, T::Text1, kTradeDossierNames[i % kTradeDossierNames.size()]);
    PutText(record, T::Text2, sample.Street());
    PutText(record, T::Text3, sample.City());
    PutText(record, T::Text4, sample.PersonName());
    // Lower bounds of 10 keep each group at two digits, so no zero padding is needed.
    PutText(record, T::Text5, "01 45 " + std::to_string(sample.Uniform(10, 99)) + " " +
                                  std::to_string(sample.Uniform(10, 99)) + " " + std::to_string(sample.Uniform(10, 99)));
    PutText(record, T::Text8, "O");
    PutText(record, T::Text9, "EUR");
    // The eight-digit draw keeps the text at 14 digits: 1 + 8 + 5.
    PutText(record, T::Text10, "4" + std::to_string(sample.Uniform(10000000, 99999999)) + "00017");
    PutText(record, T::Text11, "APE 9499Z");
    PutText(record, T::Text12, "Cr\xE9" "dit Coop\xE9ratif");
    for (std::size_t k = 0; k < kVatRates.size(); ++k) {
      // Items lie back to back inside the record. For k = 2 the slice starts two item lengths
      // after Items.offset and receives "TVA3", the rate 5.5 and the number 2.
      const ByteSpan item = record.subspan(T::Items.offset + k * TradeDossierItem::kLength, TradeDossierItem::kLength);
      PutText(item, TradeDossierItem::Text1, "TVA" + std::to_string(k + 1));
      PutText(item, TradeDossierItem::Value1, SampleContext::DoubleBytes(kVatRates[k]));
      PutI16(item, TradeDossierItem::Word1, static_cast<std::int16_t>(k));
    }
    // The bound comes from the record layout, not from the table, so kPaymentModes needs at least
    // kPaymentModeCount entries.
    for (std::size_t k = 0; k < T::kPaymentModeCount; ++k) {
      const ByteSpan mode = record.subspan(T::PaymentModes.offset + k * PaymentModeEntry::kLength, PaymentModeEntry::kLength);
      PutText(mode, PaymentModeEntry::Name, kPaymentModes[k]);
      PutI16(mode, PaymentModeEntry::Word1, 0);
      PutI16(mode, PaymentModeEntry::Word2, 0);
      PutI16(mode, PaymentModeEntry::Word3, 0);
    }
    PutI16(record, T::Word1, 1);
    PutI16(record, T::Word2, static_cast<std::int16_t>(sample.Uniform(1, 12)));
    PutI16(record, T::Word3, 0);
    PutText(record, T::Text13, "N");
    PutI32(record, T::Long1.offset, sample.Uniform(1, 900));  // next invoice number
    PutI32(record, T::Long2.offset, sample.Uniform(1, 300));  // next order number
    // Takes the 1-based index itself, unlike the name lookup, so records that share a name still
    // pass different numbers.
    PutText(record, T::TradeDossierCode, SampleContext::TradeDossierCode(static_cast<int>(index)));
  });
}

}  // namespace

std::string WriteSampleDossier(const SampleOptions& options) {
  CheckOptions(options);
  SampleContext sample(options);
  namespace fs = std::filesystem;
  // An existing but empty folder is accepted. is_empty is only asked once exists has succeeded,
  // since it throws on a missing path.
  if (fs::exists(sample.Folder()) && !fs::is_empty(sample.Folder())) {
    throw std::invalid_argument(
        Substitute(Tr("the dossier folder '{1}' already holds files; remove it first"), {sample.Folder()}));
  }
  fs::create_directories(sample.Folder());

  WriteHeader(sample);
  WriteExercises(sample);
  WriteTradeDossiers(sample);
  WriteResizedFiles(sample);
  WriteEntryFiles(sample);
  WriteCommercialFiles(sample);
  WriteMembershipFiles(sample);
  WriteStructure171Inputs(sample);
  return sample.Folder();
}

}  // namespace du::sample
