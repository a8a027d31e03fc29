// The copy scheme of the release 17.1 update: every record converted by a table, no guard.
#pragma once

#include <cstddef>
#include <string>

#include "conversions/record_rules.h"
#include "conversions/catalogue.h"
#include "conversions/dossier.h"

namespace du {

// Maps every whole record of `oldName` into the same record of `newName` by `table`,
// publishes the new file (records it already held beyond the converted ones stay), then
// deletes the old file. No test comes first: the copy always runs, and the new file exists
// afterwards, empty when the old file was missing or held no whole record. Record counts are
// 32-bit.
void ConvertRecordFile(StagedDossier& dossier, const std::string& oldName, std::size_t oldLength,
                       const std::string& newName, std::size_t newLength, const RecordTable& table);
// The same for files of the catalogue, those of `where`.
void ConvertRecordFile(StagedDossier& dossier, const FileStem& oldFile, const FileStem& newFile, const StepScope& where,
                       const RecordTable& table);

}  // namespace du
