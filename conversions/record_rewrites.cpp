/*
 * Turns catalogue entries into paths and record lengths for three kinds of file change. The
 * guarded copy and the in-place rewrite both run through CopyRecords with the caller's mapper,
 * while the resize goes to ResizeRecords.
 */
#include "conversions/record_rewrites.h"

#include "conversions/resize_records.h"
#include "records/record_file.h"

namespace du {

void GuardedCopy(Dossier& dossier, const FileStem& oldFile, const FileStem& newFile, CountWidth count,
                 const RecordMapper& map) {
  FileSystem& fs = dossier.fs;
  const std::string oldPath = FileName(dossier, oldFile);
  const std::string newPath = FileName(dossier, newFile);
  {
    RecordFile newRecords(fs, newPath, newFile.recordLength);
    const std::int64_t newCount = count == CountWidth::k16 ? newRecords.Count16() : newRecords.Count();
    // Returning here destroys newRecords, leaves the old file alone and skips BetweenFiles, which
    // is called only after a real copy.
    if (newCount != 0 || !fs.Exists(oldPath)) return;
  }
  CopyRecords(fs, {oldPath, oldFile.recordLength, newPath, newFile.recordLength, count}, map);
  fs.Remove(oldPath);
  dossier.progress.BetweenFiles();
}

void RewriteInPlace16(Dossier& dossier, const FileStem& file, const RecordMapper& map) {
  const std::string path = FileName(dossier, file);
  // The same path and length stand on both sides, so the mapper must fill a new record exactly as
  // long as the old.
  CopyRecords(dossier.fs, {path, file.recordLength, path, file.recordLength, CountWidth::k16}, map);
  dossier.progress.BetweenFiles();
}

void ResizeFile(Dossier& dossier, const FileStem& oldFile, const FileStem& newFile, std::int16_t position,
                std::int16_t fillCode) {
  ResizeRecords(dossier, FileName(dossier, oldFile), static_cast<std::int32_t>(oldFile.recordLength),
                FileName(dossier, newFile), static_cast<std::int32_t>(newFile.recordLength), position, fillCode);
}

}  // namespace du
