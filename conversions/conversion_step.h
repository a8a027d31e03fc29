// A guarded copy of one record file into a new file of longer records, described by a byte
// map: every new record starts with the whole old record, and each row of the map says where
// the following bytes come from (a range of the old record, or a fill byte).
#pragma once

#include <cstddef>
#include <span>

#include "records/bytes.h"
#include "records/catalogue.h"
#include "records/dossier.h"
#include "records/record_copy.h"

namespace du {

struct ByteSource {
  bool fromOld;           // true: bytes of the old record, from `oldOffset` on
  std::size_t oldOffset;
  Byte fill;              // otherwise: this byte, repeated
};
constexpr ByteSource Old(std::size_t offset) { return {true, offset, 0}; }
constexpr ByteSource Fill(Byte value) { return {false, 0, value}; }

// `width` bytes of the new record, from `newOffset` on, taken from `source`.
struct ByteMapRow {
  std::size_t newOffset;
  ByteSource source;
  std::size_t width;
};

struct ConversionStep {
  FileStem oldFile;
  FileStem newFile;
  CountWidth count;  // how the old releases counted both files' records
  std::span<const ByteMapRow> map;
};

// True when the rows fill the bytes after the old record, in order and with no gap, up to
// the end of the new record, and read only bytes the old record has.
constexpr bool MapIsComplete(const ConversionStep& step) {
  std::size_t next = step.oldFile.recordLength;
  for (const ByteMapRow& row : step.map) {
    if (row.newOffset != next || row.width == 0) return false;
    if (row.source.fromOld && row.source.oldOffset + row.width > step.oldFile.recordLength) return false;
    next += row.width;
  }
  return next == step.newFile.recordLength;
}

// Builds one new record from one old record by the step's byte map.
void MapRecord(const ConversionStep& step, ConstByteSpan oldRecord, ByteSpan newRecord);

// Converts the current trade dossier's old file into its new file. Guarded: it runs only when
// the old file exists and the new file holds no whole record; the new file is published
// whole and the old file deleted after. A missing new file is created empty in every case.
// With 16-bit counts, an old or new file of more than 32767 records ends the run before
// anything of it is written.
void RunConversionStep(Dossier& dossier, const ConversionStep& step);

}  // namespace du
