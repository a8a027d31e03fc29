// The record resize copy: rewrites a record file into longer records by inserting the same
// run of fill bytes at the same place in every record, then deletes the old file.
#pragma once

#include <cstdint>
#include <string>

#include "conversions/record_rules.h"
#include "conversions/catalogue.h"
#include "conversions/dossier.h"
#include "records/record_copy.h"

namespace du {

// The resize of the files of `where`: the old file's records, each with the row's fill bytes
// inserted before byte `position` (counted from 1; the old length + 1 appends them), into the
// new file. Guarded: it runs only when the old file exists and the new file holds no whole
// record; the old file is deleted only after the new file is published. A missing new file
// is created empty in every case.
void ResizeRecords(StagedDossier& dossier, const FileResize& resize, const StepScope& where);

// The per-record step of the resize, for the engine and for benchmarks.
RecordMapper ResizeMapper(std::size_t oldLength, std::size_t newLength, std::size_t position, Byte fill);

}  // namespace du
