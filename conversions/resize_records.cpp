#include "conversions/resize_records.h"

#include <stdexcept>

#include "conversions/guarded_copy.h"
#include "conversions/rule_engine.h"

namespace du {

RecordMapper ResizeMapper(std::size_t oldLength, std::size_t newLength, std::size_t position, Byte fill) {
  const std::array rules = ResizeRules(oldLength, newLength, position, fill);
  return CompiledTable(RecordTable{oldLength, newLength, rules}).Mapper();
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

void ResizeRecords(Dossier& dossier, const FileResize& resize, const StepScope& where) {
  GuardedCopy(dossier,
              {FileName(dossier, resize.oldFile, where), resize.oldFile.recordLength,
               FileName(dossier, resize.newFile, where), resize.newFile.recordLength, CountWidth::k32, true},
              CompiledTable(resize).Mapper());
}

}  // namespace du
