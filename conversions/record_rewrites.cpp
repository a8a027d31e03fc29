#include "conversions/record_rewrites.h"

#include "conversions/resize_records.h"
#include "records/record_file.h"

namespace du {

void RewriteInPlace16(Dossier& dossier, const FileStem& file, const RecordMapper& map) {
  const std::string path = FileName(dossier, file);
  CopyRecords(dossier.fs, {path, file.recordLength, path, file.recordLength, CountWidth::k16}, map);
  dossier.progress.BetweenFiles();
}

void ResizeFile(Dossier& dossier, const FileStem& oldFile, const FileStem& newFile, std::int16_t position,
                std::int16_t fillCode) {
  ResizeRecords(dossier, FileName(dossier, oldFile), static_cast<std::int32_t>(oldFile.recordLength),
                FileName(dossier, newFile), static_cast<std::int32_t>(newFile.recordLength), position, fillCode);
}

}  // namespace du
