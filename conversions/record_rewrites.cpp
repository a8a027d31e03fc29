#include "conversions/record_rewrites.h"

namespace du {

void RewriteInPlace16(Dossier& dossier, const FileStem& file, const RecordMapper& map) {
  const std::string path = FileName(dossier, file);
  CopyRecords(dossier.fs, {path, file.recordLength, path, file.recordLength, CountWidth::k16}, map);
  dossier.progress.BetweenFiles();
}

}  // namespace du
