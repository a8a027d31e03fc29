/*
 * Compiles a rule table into a record mapper, stages one file's conversion through the dossier's
 * change and then removes the old file; the catalogue overload only resolves names and record
 * lengths first.
 */
#include "conversions/convert_record_file.h"

#include <stdexcept>

#include "conversions/rule_engine.h"

namespace du {

void ConvertRecordFile(StagedDossier& dossier, const std::string& oldName, std::size_t oldLength,
                       const std::string& newName, std::size_t newLength, const RecordTable& table) {
  const CompiledTable plan(table);
  // Checked before any file is touched, so a table of the wrong lengths throws with both files
  // unchanged.
  if (plan.OldLength() != oldLength || plan.NewLength() != newLength) {
    throw std::logic_error("the mapping of '" + oldName + "' does not match its record lengths");
  }
  // Convert keeps the old file, so its removal has to follow.
  dossier.change.Convert({oldName, oldLength, newName, newLength, CountWidth::k32, true}, plan.Mapper());
  // A missing old file is not created only to be deleted again: nothing to remove then.
  if (dossier.change.Exists(oldName)) dossier.change.Remove(oldName);
  dossier.progress.BetweenFiles();
}

void ConvertRecordFile(StagedDossier& dossier, const FileStem& oldFile, const FileStem& newFile, const StepScope& where,
                       const RecordTable& table) {
  ConvertRecordFile(dossier, FileName(dossier, oldFile, where), oldFile.recordLength, FileName(dossier, newFile, where),
                    newFile.recordLength, table);
}

}  // namespace du
