/*
 * Supplies what the sample writers share: file paths, version checks, random values and the
 * writing of fixed-length records. The random helpers all draw through Uniform from one generator
 * seeded by the options, so adding or moving a draw changes the values that follow. WriteRecords
 * hands each blank record to a caller's function, which usually fills it with those helpers. Texts
 * are Windows-1252 bytes, one byte per character.
 */
#include "tools/sample_context.h"

#include <array>
#include <chrono>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "base/messages.h"
#include "layouts/catalogue.h"

namespace du::sample {

namespace {
int YearBeforeToday() {
  // The current day comes from the system clock in UTC, not in local time.
  const std::chrono::year_month_day today{std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())};
  return static_cast<int>(today.year()) - 1;
}
}  // namespace

SampleContext::SampleContext(const SampleOptions& options)
    : options_(options),
      folder_(options.out + "/S-VRN." + options.code + "/"),
      random_(options.seed),
      lastExerciseYear_(YearBeforeToday()) {}

bool SampleContext::Holds(const FileStem& file) const {
  const LayoutEntry* layout = FindLayout(file.stem);
  // A stem absent from the catalogue is a programming error, not a file the version lacks, so it
  // throws instead of answering false.
  if (layout == nullptr) throw std::logic_error("the layout catalogue has no file '" + std::string(file.stem) + "'");
  return layout->written.Holds(static_cast<std::int16_t>(options_.version));
}

// Exercises count from 1 and the highest falls in last year: of 3 exercises, the first lies two
// years before that.
int SampleContext::ExerciseYear(int exercise) const { return lastExerciseYear_ - (options_.exercises - exercise); }

std::string SampleContext::DossierFile(const FileStem& file) const {
  return folder_ + std::string(file.stem) + options_.code;
}

std::string SampleContext::ExerciseFile(const FileStem& file, int exercise) const {
  return folder_ + std::string(file.stem) + std::to_string(exercise) + "." + options_.code;
}

std::string SampleContext::TradeDossierFile(const FileStem& file, int tradeDossier) const {
  return folder_ + std::string(file.stem) + TradeDossierCode(tradeDossier);
}

std::string SampleContext::TradeDossierCode(int tradeDossier) { return Digits(tradeDossier, 3); }

// Pads with zeros on the left but never cuts: 7 in width 3 gives "007", while 1234 stays "1234"
// and makes the result longer than the width.
std::string Digits(std::int64_t value, std::size_t width) {
  const std::string digits = std::to_string(value);
  return std::string(digits.size() < width ? width - digits.size() : 0, '0') + digits;
}

void SampleContext::WriteRecords(const std::string& path, std::size_t length, std::int64_t count,
                                 const std::function<void(std::int64_t index, ByteSpan record)>& fill) const {
  // Replaces an existing file but creates no folder, so the dossier's folder must be there
  // beforehand.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error(Substitute(Tr("cannot create '{1}'"), {path}));
  std::vector<Byte> block;
  constexpr std::size_t kBlock = std::size_t{1} << 20;
  std::vector<Byte> record(length);
  for (std::int64_t i = 1; i <= count; ++i) {
    // The buffer is reused, so it is blanked each time. Members that fill leaves alone then hold
    // spaces, not the previous record's data.
    std::memset(record.data(), ' ', length);
    fill(i, record);
    block.insert(block.end(), record.begin(), record.end());
    if (block.size() >= kBlock) {
      out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
      block.clear();
    }
  }
  out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
  // A failed write leaves the stream in its error state, so this one test also catches failures of
  // the earlier blocks.
  if (!out.flush()) throw std::runtime_error(Substitute(Tr("cannot write '{1}'"), {path}));
}

// Both ends are included, and low must not exceed high.
int SampleContext::Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

// The list must not be empty, or the upper bound would fall below 0.
std::string_view SampleContext::Pick(std::span<const std::string_view> choices) {
  return choices[static_cast<std::size_t>(Uniform(0, static_cast<int>(choices.size()) - 1))];
}

namespace {
// Windows-1252 bytes: \xE9 é, \xE8 è, \xC9 É, \xE7 ç, \xF4 ô, \xEB ë.
constexpr std::array<std::string_view, 12> kFirstNames{
    "H\xE9l\xE8ne", "Jean", "Fran\xE7oise", "Andr\xE9", "Marie", "Jos\xE9", "No\xEBl", "Claire",
    "J\xE9r\xF4me", "Sophie", "Ren\xE9", "Agn\xE8s"};
constexpr std::array<std::string_view, 12> kLastNames{
    "Dupr\xE9", "Martin", "Lef\xE8vre", "Bernard", "Girard", "Fran\xE7ois", "Roussel", "Mercier",
    "Bonnet", "Faure", "Andr\xE9", "Chevalier"};
// Some literals are split after an escape because a hex escape takes in every hex digit that
// follows: the "c" of "coles" would become part of it.
constexpr std::array<std::string_view, 8> kStreets{
    "rue des \xC9" "coles", "avenue de la R\xE9publique", "place du March\xE9", "rue Victor Hugo",
    "boulevard Pasteur", "all\xE9" "e des Tilleuls", "chemin du Moulin", "rue de la Gare"};
// Each entry is five digits, a space and the name. The customer records rely on this when they
// take substr(6) to get "Paris" from "75005 Paris".
constexpr std::array<std::string_view, 8> kCities{
    "75005 Paris", "69002 Lyon", "13001 Marseille", "31000 Toulouse", "44000 Nantes",
    "67000 Strasbourg", "35000 Rennes", "21000 Dijon"};
constexpr std::array<std::string_view, 10> kLabels{
    "Cotisation annuelle", "Don manuel", "Subvention municipale", "Achat fournitures",
    "Location salle des f\xEAtes", "Remboursement frais", "Adh\xE9sion", "Vente calendriers",
    "Assurance locaux", "Frais bancaires"};
}  // namespace

// The title holds no space, so callers can split at the first one: "Mme Marie Girard" gives "Mme"
// and "Marie Girard".
std::string SampleContext::PersonName() {
  return std::string(Uniform(0, 1) == 0 ? "Mme " : "M. ") + std::string(Pick(kFirstNames)) + " " +
         std::string(Pick(kLastNames));
}

std::string SampleContext::Street() { return std::to_string(Uniform(1, 120)) + " " + std::string(Pick(kStreets)); }

std::string SampleContext::City() { return std::string(Pick(kCities)); }

std::string SampleContext::Label() { return std::string(Pick(kLabels)); }

std::string SampleContext::Date(int year) {
  const int month = Uniform(1, 12);
  // Stopping at 28 keeps the day valid in every month.
  const int day = Uniform(1, 28);
  return DateText(day, month, year);
}

std::string SampleContext::DateText(int day, int month, int year) {
  std::array<char, 16> text{};
  // Gives 8 characters for ordinary dates, with the year cut to two digits: day 5, month 3, year
  // 1998 becomes "05/03/98".
  std::snprintf(text.data(), text.size(), "%02d/%02d/%02d", day, month, year % 100);
  return text.data();
}

// Drawn in hundredths, so amounts run from 1.00 to 5000.00.
std::string SampleContext::AmountBytes() { return DoubleBytes(Uniform(100, 500000) / 100.0); }

std::string SampleContext::DoubleBytes(double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  std::string bytes(8, '\0');
  // Shifting puts the lowest byte first whatever the machine's byte order. 1.0 gives six zero
  // bytes, then F0 and 3F, so the result must be handled by its length and not as a C string.
  for (std::size_t i = 0; i < 8; ++i) bytes[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
  return bytes;
}

}  // namespace du::sample
