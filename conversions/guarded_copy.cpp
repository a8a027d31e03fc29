/*
 * Decides first whether a copy is due, then copies, and deletes the old file last. The step form
 * resolves both names, compiles the step's rules into a mapper and hands over to the path form.
 */
#include "conversions/guarded_copy.h"

#include "conversions/rule_engine.h"
#include "records/record_file.h"

namespace du {

void GuardedCopy(Dossier& dossier, const RecordCopy& files, const RecordMapper& map) {
  FileSystem& fs = dossier.fs;
  // Declared outside the block so that newRecords is destroyed before CopyRecords works on the
  // same path.
  bool copy = false;
  {
    TellOpening(dossier, files.newPath);
    RecordFile newRecords(fs, files.newPath, files.newLength);
    const std::int64_t newCount = files.count == CountWidth::k16 ? newRecords.Count16() : newRecords.Count();
    const bool oldExists = Exists(fs, files.oldPath);
    copy = newCount == 0 && oldExists;
    if (newCount > 0) {
      Tell(dossier, {FileEventKind::kKept, files.newPath, oldExists ? files.oldPath : std::string(), newCount});
    }
  }
  if (copy) {
    CopyRecords(dossier, files, map);
    // Reached only after CopyRecords has returned; an exception there leaves the old file for the
    // next run.
    fs.Remove(files.oldPath);
    Tell(dossier, {FileEventKind::kRemoved, files.oldPath});
  }
  dossier.progress.BetweenFiles();
}

void GuardedCopy(Dossier& dossier, const ConversionStep& step, const StepScope& where) {
  GuardedCopy(dossier,
              {FileName(dossier, step.oldFile, where), step.oldFile.recordLength, FileName(dossier, step.newFile, where),
               step.newFile.recordLength, step.count, true},
              CompiledTable(step.table).Mapper());
}

}  // namespace du
