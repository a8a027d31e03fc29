#include "conversions/resize_records.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "conversions/guarded_copy.h"

namespace du {

RecordMapper ResizeMapper(std::size_t oldLength, std::size_t newLength, std::size_t position, Byte fill) {
  const std::size_t head = position - 1;
  const std::size_t inserted = newLength - oldLength;
  return [=](ConstByteSpan oldRecord, ByteSpan newRecord) {
    std::memcpy(newRecord.data(), oldRecord.data(), head);
    std::memset(newRecord.data() + head, fill, inserted);
    std::memcpy(newRecord.data() + head + inserted, oldRecord.data() + head, oldLength - head);
  };
}

void ResizeRecords(Dossier& dossier, const std::string& oldFile, std::int32_t oldLength,
                   const std::string& newFile, std::int32_t newLength, std::int16_t position,
                   std::int16_t fillCode) {
  if (oldLength <= 0 || newLength <= oldLength || position < 1 || position > oldLength + 1 ||
      fillCode < 0 || fillCode > 255) {
    throw std::invalid_argument("resize of '" + oldFile + "': record lengths or position out of range");
  }
  const auto oldLen = static_cast<std::size_t>(oldLength);
  const auto newLen = static_cast<std::size_t>(newLength);
  GuardedCopy(dossier, {oldFile, oldLen, newFile, newLen, CountWidth::k32, true},
              ResizeMapper(oldLen, newLen, static_cast<std::size_t>(position), static_cast<Byte>(fillCode)));
}

void ResizeRecords(Dossier& dossier, const FileResize& resize) {
  ResizeRecords(dossier, FileName(dossier, resize.oldFile), static_cast<std::int32_t>(resize.oldFile.recordLength),
                FileName(dossier, resize.newFile), static_cast<std::int32_t>(resize.newFile.recordLength),
                resize.position, resize.fill);
}

void ResizeRecords(Dossier& dossier, const FileResize& resize, int exercise) {
  ResizeRecords(dossier, FileName(dossier, resize.oldFile, exercise),
                static_cast<std::int32_t>(resize.oldFile.recordLength), FileName(dossier, resize.newFile, exercise),
                static_cast<std::int32_t>(resize.newFile.recordLength), resize.position, resize.fill);
}

}  // namespace du
