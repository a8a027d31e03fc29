/*
 * Turns a file kind into its catalogue entry, then opens the dossier's file of that name with the
 * entry's record length.
 */
#include "conversions/data_files.h"

#include "conversions/catalogue.h"

namespace du {

namespace {

const FileStem& StemOf(DataFile file) {
  switch (file) {
    case DataFile::kHeader: return stem::S_VRN_NM;
    case DataFile::kExercises: return stem::S_VRN_EX;
    case DataFile::kTradeDossiers: return stem::C983_DOS;
  }
  // Reached only by a value that is none of the enumerators, such as a cast integer.
  throw std::logic_error("unknown data file");
}

}  // namespace

RecordFile OpenDataFile(StagedDossier& dossier, DataFile file) {
  const FileStem& stem = StemOf(file);
  const std::string path = FileName(dossier, stem);
  return dossier.change.ReadRecords(path, stem.recordLength);
}

}  // namespace du
