// The record resize copy: rewrites a record file into longer records by inserting the same
// run of fill bytes at the same place in every record, then deletes the old file.
#pragma once

#include <cstdint>
#include <string>

#include "conversions/record_rules.h"
#include "records/catalogue.h"
#include "records/dossier.h"
#include "records/record_copy.h"

namespace du {

// Copies `oldFile` (records of `oldLength` bytes) into `newFile` (records of `newLength`
// bytes), inserting newLength - oldLength bytes of `fillCode` before byte `position` of each
// old record (counted from 1; oldLength + 1 appends them). Guarded: it runs only when the old
// file exists and the new file holds no whole record; the old file is deleted only after the
// new file is published. A missing new file is created empty in every case.
void ResizeRecords(Dossier& dossier, const std::string& oldFile, std::int32_t oldLength,
                   const std::string& newFile, std::int32_t newLength, std::int16_t position,
                   std::int16_t fillCode);

// The resize of the files of `where`.
void ResizeRecords(Dossier& dossier, const FileResize& resize, const StepScope& where);

// The per-record step of the resize, for the engine and for benchmarks.
RecordMapper ResizeMapper(std::size_t oldLength, std::size_t newLength, std::size_t position, Byte fill);

}  // namespace du
