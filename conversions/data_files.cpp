#include "conversions/data_files.h"

#include "conversions/catalogue.h"

namespace du {

RecordFile OpenDataFile(Dossier& dossier, DataFile file) {
  switch (file) {
    case DataFile::kHeader:
      return RecordFile(dossier.fs, FileName(dossier, stem::S_VRN_NM), stem::S_VRN_NM.recordLength);
    case DataFile::kExercises:
      return RecordFile(dossier.fs, FileName(dossier, stem::S_VRN_EX), stem::S_VRN_EX.recordLength);
    case DataFile::kTradeDossiers:
      return RecordFile(dossier.fs, FileName(dossier, stem::C983_DOS), stem::C983_DOS.recordLength);
  }
  throw std::logic_error("unknown data file");
}

}  // namespace du
