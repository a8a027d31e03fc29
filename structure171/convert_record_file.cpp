/*
 * Converts one record file into another with a new layout by running a mapping over each record.
 * The two overloads for catalogue files turn stems into names and lengths and hand them to the
 * first overload, which builds a plan from the mapping, copies through it, removes the old file
 * and reports progress.
 */
#include <stdexcept>

#include "records/copy_scheduler.h"
#include "structure171/structure171.h"

namespace du {

void ConvertRecordFile(Dossier& dossier, const std::string& oldName, std::size_t oldLength,
                       const std::string& newName, std::size_t newLength, const MappingTable& mapping) {
  const MappingPlan plan(mapping);
  // Compared before a file is touched, so a table paired with the wrong files throws instead of
  // cutting records at wrong offsets. For ECR13 to ECR17 both sides give 87 and 91.
  if (plan.OldLength() != oldLength || plan.NewLength() != newLength) {
    throw std::logic_error("the mapping of '" + oldName + "' does not match its record lengths");
  }
  CopyRecords(dossier, {oldName, oldLength, newName, newLength, CountWidth::k32, true},
              [plan](ConstByteSpan oldRecord, ByteSpan newRecord) { plan.Apply(oldRecord, newRecord); });
  // A missing old file is not created only to be deleted again: nothing to remove then.
  if (dossier.fs.Exists(oldName)) dossier.fs.Remove(oldName);
  dossier.progress.BetweenFiles();
}

void ConvertRecordFile(Dossier& dossier, const FileStem& oldFile, const FileStem& newFile,
                       const MappingTable& mapping) {
  ConvertRecordFile(dossier, FileName(dossier, oldFile), oldFile.recordLength, FileName(dossier, newFile),
                    newFile.recordLength, mapping);
}

void ConvertRecordFile(Dossier& dossier, const FileStem& oldFile, const FileStem& newFile, int exercise,
                       const MappingTable& mapping) {
  ConvertRecordFile(dossier, FileName(dossier, oldFile, exercise), oldFile.recordLength,
                    FileName(dossier, newFile, exercise), newFile.recordLength, mapping);
}

}  // namespace du
