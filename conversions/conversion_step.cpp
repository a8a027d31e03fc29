#include "conversions/conversion_step.h"

#include <algorithm>

#include "records/record_file.h"

namespace du {

void MapRecord(const ConversionStep& step, ConstByteSpan oldRecord, ByteSpan newRecord) {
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
  FileSystem& fs = dossier.fs;
  const std::string oldPath = FileName(dossier, step.oldFile);
  const std::string newPath = FileName(dossier, step.newFile);
  {
    RecordFile newFile(fs, newPath, step.newFile.recordLength);
    const std::int64_t newCount = step.count == CountWidth::k16 ? newFile.Count16() : newFile.Count();
    if (newCount != 0 || !fs.Exists(oldPath)) return;
  }
  CopyRecords(fs, {oldPath, step.oldFile.recordLength, newPath, step.newFile.recordLength, step.count},
              [&step](ConstByteSpan oldRecord, ByteSpan newRecord) { MapRecord(step, oldRecord, newRecord); });
  fs.Remove(oldPath);
  dossier.progress.BetweenFiles();
}

}  // namespace du
