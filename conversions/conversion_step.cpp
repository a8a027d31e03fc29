/*
 * Lengthens records by a byte map: GuardedCopy decides whether to run and calls MapRecord back for
 * each pair of records.
 */
#include "conversions/conversion_step.h"

#include <algorithm>

#include "conversions/record_rewrites.h"

namespace du {

void MapRecord(const ConversionStep& step, ConstByteSpan oldRecord, ByteSpan newRecord) {
  // The new record must be at least as long as the old one; MapIsComplete ensures it, as its
  // offset starts at the old length and only grows.
  std::copy_n(oldRecord.begin(), step.oldFile.recordLength, newRecord.begin());
  for (const ByteMapRow& row : step.map) {
    const ByteSpan to = newRecord.subspan(row.newOffset, row.width);
    if (row.source.fromOld) {
      std::copy_n(oldRecord.begin() + static_cast<std::ptrdiff_t>(row.source.oldOffset), row.width, to.begin());
    } else {
      std::fill(to.begin(), to.end(), row.source.fill);
    }
  }
}

void RunConversionStep(Dossier& dossier, const ConversionStep& step) {
  GuardedCopy(dossier, step.oldFile, step.newFile, step.count,
              [&step](ConstByteSpan oldRecord, ByteSpan newRecord) { MapRecord(step, oldRecord, newRecord); });
}

}  // namespace du
