/*
 * Resolves the old and new file names for one exercise and passes them to ResizeRecords, with the
 * catalogue's record lengths narrowed to 32-bit signed integers.
 */
#include "conversions/entry_files.h"

#include "conversions/resize_records.h"

namespace du {

void ResizeExerciseFile(Dossier& dossier, int exercise, const ExerciseResize& resize) {
  ResizeRecords(dossier, FileName(dossier, resize.oldFile, exercise),
                static_cast<std::int32_t>(resize.oldFile.recordLength),
                FileName(dossier, resize.newFile, exercise),
                static_cast<std::int32_t>(resize.newFile.recordLength), resize.position, resize.fill);
}

}  // namespace du
