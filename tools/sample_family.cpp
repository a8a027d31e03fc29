/*
 * Chains the files of one record family and writes any of them from records built in the base
 * layout. The constructor lists the older files, the base, then the files reached by following the
 * resize rows. That order drives the rest: a file's position tells Write whether to cut the base
 * record short or how many rows to apply to it.
 */
#include "tools/sample_family.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace du::sample {
namespace {

const ResizeRow* RowFrom(const FileStem& file) {
  for (const ResizeRow& row : kResizeRows) {
    if (row.oldFile.stem == file.stem) return &row;
  }
  return nullptr;
}

// Inserts the row's fill bytes into the first `length` bytes of `record`, as the row's new
// layout declares them; returns the new length.
std::size_t Insert(ByteSpan record, std::size_t length, const ResizeRow& row) {
  const auto at = static_cast<std::size_t>(row.position - 1);
  const auto inserted = static_cast<std::size_t>(row.inserted);
  // The tail moves before the fill is set, or the fill would overwrite it; memmove because the
  // ranges can overlap. With position 35, inserted 15 and length 219, bytes 34 to 218 move to 49
  // to 233 and the result is 234. The record must have room for the longer length.
  std::memmove(record.data() + at + inserted, record.data() + at, length - at);
  std::memset(record.data() + at, row.fillCode, inserted);
  return length + inserted;
}

}  // namespace

RecordFamily::RecordFamily(const FileStem& base, std::vector<FileStem> older)
    : olderCount_(older.size()), files_(std::move(older)) {
  for (const FileStem& file : files_) {
    if (file.recordLength >= base.recordLength || file.scope != base.scope) {
      throw std::logic_error("'" + std::string(file.stem) + "' is no older file of '" + std::string(base.stem) + "'");
    }
  }
  // Base() reads files_[olderCount_], so the base must come right after the older files.
  files_.push_back(base);
  for (const ResizeRow* row = RowFrom(base); row != nullptr; row = RowFrom(row->newFile)) {
    rows_.push_back(*row);
    files_.push_back(row->newFile);
  }
}

std::vector<FileStem> RecordFamily::HeldBy(const SampleContext& sample) const {
  std::vector<FileStem> held;
  for (const FileStem& file : files_) {
    if (sample.Holds(file)) held.push_back(file);
  }
  return held;
}

const FileStem* RecordFamily::OneHeldBy(const SampleContext& sample) const {
  const FileStem* one = nullptr;
  for (const FileStem& file : files_) {
    if (!sample.Holds(file)) continue;
    if (one != nullptr) {
      throw std::logic_error("data version " + std::to_string(sample.Version()) + " holds both '" +
                             std::string(one->stem) + "' and '" + std::string(file.stem) + "'");
    }
    one = &file;
  }
  return one;
}

void RecordFamily::Write(const SampleContext& sample, const FileStem& file, const std::string& path,
                         std::int64_t count, const std::function<void(std::int64_t, ByteSpan)>& fill) const {
  const auto found = std::find_if(files_.begin(), files_.end(), [&](const FileStem& f) { return f.stem == file.stem; });
  if (found == files_.end()) {
    throw std::logic_error("'" + std::string(file.stem) + "' is no file of the family of '" +
                           std::string(Base().stem) + "'");
  }
  const auto position = static_cast<std::size_t>(found - files_.begin());
  const std::size_t baseLength = Base().recordLength;
  if (position < olderCount_) {
    std::vector<Byte> record(baseLength);
    sample.WriteRecords(path, file.recordLength, count, [&](std::int64_t index, ByteSpan out) {
      // The buffer is reused for each record, so it must be blanked again or bytes of the previous
      // record would remain.
      std::fill(record.begin(), record.end(), kSpace);
      fill(index, record);
      std::copy_n(record.begin(), out.size(), out.begin());
    });
    return;
  }
  // With one older file, the base is at position 1 and needs 0 rows; position 3 needs rows_[0] and
  // rows_[1].
  const std::size_t rows = position - olderCount_;
  sample.WriteRecords(path, file.recordLength, count, [&](std::int64_t index, ByteSpan out) {
    fill(index, out.first(baseLength));
    std::size_t length = baseLength;
    // Rows apply in chain order, since each position refers to the layout the previous row
    // produced.
    for (std::size_t r = 0; r < rows; ++r) length = Insert(out, length, rows_[r]);
  });
}

}  // namespace du::sample
