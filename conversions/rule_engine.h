// The one engine that applies a table of rules (conversions/record_rules.h) to records. A
// table is compiled once into a few byte operations, neighbouring copies merged into one
// memcpy and neighbouring fills into one memset, and then applied to every record of a file.
#pragma once

#include <cstddef>
#include <vector>

#include "conversions/record_rules.h"
#include "base/bytes.h"
#include "records/record_map.h"

namespace du {

class CompiledTable {
 public:
  // Throws std::logic_error for a table that fails MapsEveryByteOnce.
  explicit CompiledTable(const RecordTable& table);
  // The rules of the resize.
  explicit CompiledTable(const FileResize& resize);

  // Sets every byte of `newRecord` (NewLength() bytes) from `oldRecord` (OldLength() bytes).
  void Apply(ConstByteSpan oldRecord, ByteSpan newRecord) const;

  std::size_t OldLength() const { return oldLength_; }
  std::size_t NewLength() const { return newLength_; }

  // The per-record step of the copy engine; it holds its own copy of the compiled table.
  RecordMapper Mapper() const;

 private:
  enum class Operation { kCopy, kFill, kSignExtend, kSplit, kCopyConstant };
  struct Step {
    Operation operation;
    std::size_t from;       // old offset (kCopy, kSignExtend, kSplit: the amount)
    std::size_t to;         // new offset
    std::size_t width;      // bytes set in the new record (kCopyConstant: bytes of the text)
    Byte fill;              // kFill
    std::size_t key;        // kSplit: old offset of the payment code
    const char* text;       // kCopyConstant: the table's text, which lives as long as the program
  };
  void Compile(const RecordTable& table);
  void Add(const Step& step);

  std::size_t oldLength_ = 0;
  std::size_t newLength_ = 0;
  std::vector<Step> steps_;
};

}  // namespace du
