// What every part of the sample writer shares: the options, the dossier folder, a seeded
// random source, file names, and plausible French association content in Windows-1252.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "layouts/stems.h"
#include "tools/sample_writer.h"

namespace du::sample {

class SampleContext {
 public:
  explicit SampleContext(const SampleOptions& options);

  const SampleOptions& Options() const { return options_; }
  int Version() const { return options_.version; }
  const std::string& Folder() const { return folder_; }

  // Whether a dossier of the sample's data version holds `file` as the host application of
  // its release wrote it: the written versions of the file in the layout catalogue.
  bool Holds(const FileStem& file) const;

  // File names, as the update builds them.
  std::string DossierFile(const FileStem& file) const;
  std::string ExerciseFile(const FileStem& file, int exercise) const;
  std::string TradeDossierFile(const FileStem& file, int tradeDossier) const;  // 1-based
  static std::string TradeDossierCode(int tradeDossier);                      // "001", "002", ...

  // The calendar year of exercise `exercise` (1-based): the exercises follow each other year
  // by year, the last one ending the year before today.
  int ExerciseYear(int exercise) const;

  // Writes `count` records of `length` bytes to `path` (replacing the file); `fill` sets every
  // byte of record `index` (from 1), which starts as spaces.
  void WriteRecords(const std::string& path, std::size_t length, std::int64_t count,
                    const std::function<void(std::int64_t index, ByteSpan record)>& fill) const;

  // Seeded, repeatable random content.
  int Uniform(int low, int high);  // both included
  std::string_view Pick(std::span<const std::string_view> choices);
  std::string PersonName();    // "Mme Hélène Dupré" (Windows-1252 bytes)
  std::string Street();        // "12 rue des Écoles"
  std::string City();          // "75005 Paris"
  std::string Label();         // an entry or document label: "Cotisation annuelle", ...
  std::string Date(int year);  // "dd/mm/yy" with "/" separators, a real date of that year
  static std::string DateText(int day, int month, int year);  // "dd/mm/yy"
  std::string AmountBytes();   // 8 raw bytes of a plausible amount (IEEE double, little-endian)
  static std::string DoubleBytes(double value);  // the 8 raw bytes of `value`, little-endian

 private:
  SampleOptions options_;
  std::string folder_;
  std::mt19937 random_;
  int lastExerciseYear_;
};

// `value` in at least `width` digits, with leading zeros: Digits(7, 3) is "007".
std::string Digits(std::int64_t value, std::size_t width);

// The families of files the sample writer adds on top of the dossier's core files, each
// written for the versions where that family's files exist.
void WriteEntryFiles(SampleContext& sample);        // entries and entry lines of every release
void WriteCommercialFiles(SampleContext& sample);   // customers, invoices, orders, articles, ...
void WriteMembershipFiles(SampleContext& sample);   // contributions, payments, tax receipts
void WriteStructure171Inputs(SampleContext& sample);  // the inputs of the release 17.1 update

}  // namespace du::sample
