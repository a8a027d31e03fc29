/*
 * Hands guarded copies to the dossier's change and then signals progress; a catalogue step is
 * first resolved into paths, record lengths and a compiled mapper.
 */
#include "conversions/guarded_copy.h"

#include "conversions/rule_engine.h"

namespace du {

void GuardedCopy(StagedDossier& dossier, const RecordCopy& files, const RecordMapper& map) {
  dossier.change.GuardedConvert(files, map);
  dossier.progress.BetweenFiles();
}

void GuardedCopy(StagedDossier& dossier, const ConversionStep& step, const StepScope& where) {
  // The catalogue's record lengths must equal the table's, which MapsEveryByteOnce checks.
  GuardedCopy(dossier,
              {FileName(dossier, step.oldFile, where), step.oldFile.recordLength, FileName(dossier, step.newFile, where),
               step.newFile.recordLength, step.count, true},
              CompiledTable(step.table).Mapper());
}

}  // namespace du
