// A family of files whose records the sample builds in one layout, the base: the files of
// older releases whose layouts are the first bytes of the base layout, the base itself, and
// the files the resize rows of layouts/resize_rows.h make from it one after the other, whose
// layouts are declared as the base layout with the rows' fill bytes inserted. The layout
// catalogue says which of them a dossier of the sample's data version holds; a record of each
// is made from a record of the base as its layout declares it, never by the update's code.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "layouts/resize_rows.h"
#include "tools/sample_context.h"

namespace du::sample {

class RecordFamily {
 public:
  // `older`: the files of older releases, oldest first, each holding the first bytes of a
  // record of `base`.
  explicit RecordFamily(const FileStem& base, std::vector<FileStem> older = {});

  const FileStem& Base() const { return files_[olderCount_]; }
  // Every file of the family, oldest first.
  const std::vector<FileStem>& Files() const { return files_; }
  // The files of the family that a dossier of the sample's version holds, oldest first.
  std::vector<FileStem> HeldBy(const SampleContext& sample) const;
  // The one file of the family the sample's version holds, or nullptr when it holds none;
  // several is a logic error.
  const FileStem* OneHeldBy(const SampleContext& sample) const;

  // Writes `count` records of `file`, a file of the family, to `path`. `fill` sets the bytes
  // of record `index` (from 1) in the base layout, which start as spaces; the record of
  // `file` holds its first bytes (an older file) or those bytes with the fill of each resize
  // row from the base to `file` inserted.
  void Write(const SampleContext& sample, const FileStem& file, const std::string& path, std::int64_t count,
             const std::function<void(std::int64_t index, ByteSpan record)>& fill) const;

 private:
  std::size_t olderCount_;
  std::vector<ResizeRow> rows_;  // from the base on, each making the next file
  std::vector<FileStem> files_;  // the older files, the base, the new file of each row
};

}  // namespace du::sample
