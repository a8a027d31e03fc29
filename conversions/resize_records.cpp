/*
 * Lengthens records by a run of fill bytes, through the same guarded copy as the table steps.
 */
#include "conversions/resize_records.h"

#include "conversions/guarded_copy.h"
#include "conversions/rule_engine.h"

namespace du {

RecordMapper ResizeMapper(std::size_t oldLength, std::size_t newLength, std::size_t position, Byte fill) {
  // With lengths 10 and 12 and position 11, the head is 10 bytes, the fill takes offsets 10 and
  // 11, and the tail is empty.
  const std::array rules = ResizeRules(oldLength, newLength, position, fill);
  return CompiledTable(RecordTable{oldLength, newLength, rules}).Mapper();
}

void ResizeRecords(StagedDossier& dossier, const FileResize& resize, const StepScope& where) {
  GuardedCopy(dossier,
              {FileName(dossier, resize.oldFile, where), resize.oldFile.recordLength,
               FileName(dossier, resize.newFile, where), resize.newFile.recordLength, CountWidth::k32, true},
              CompiledTable(resize).Mapper());
}

}  // namespace du
