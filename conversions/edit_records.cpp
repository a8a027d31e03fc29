/*
 * Converts a file onto itself, with the same path and record length on both sides.
 */
#include "conversions/edit_records.h"

#include <algorithm>


namespace du {

void EditRecords(StagedDossier& dossier, const std::string& path, std::size_t recordLength, const RecordEdit& edit,
                 EditReads reads) {
  // `edit` is captured by value, since a record-only edit may run after this call returns.
  dossier.change.Convert({path, recordLength, path, recordLength, CountWidth::k16, reads == EditReads::kRecordOnly},
                         [edit](ConstByteSpan oldRecord, ByteSpan record) {
                // Bytes the edit leaves alone keep their old values through this copy.
                std::copy(oldRecord.begin(), oldRecord.end(), record.begin());
                edit(record);
              });
  dossier.progress.BetweenFiles();
}

void EditRecords(StagedDossier& dossier, const FileStem& file, const StepScope& where, const RecordEdit& edit,
                 EditReads reads) {
  EditRecords(dossier, FileName(dossier, file, where), file.recordLength, edit, reads);
}

}  // namespace du
