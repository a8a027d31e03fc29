// dossier-inspect FILE: every record of a data file (or a range of them), decoded member by
// member from its layout, as a table for people or as CSV or JSON for programs. The file is
// read in blocks of whole records, so memory stays flat whatever its size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "layouts/catalogue.h"
#include "records/file_system.h"

namespace du::inspect {

enum class Format { kTable, kCsv, kJson };

struct DumpOptions {
  std::int64_t first = 1;                                       // the first record shown, from 1
  std::int64_t last = std::numeric_limits<std::int64_t>::max();  // the last one, included
  Format format = Format::kTable;
  bool raw = false;          // texts keep their trailing spaces
  std::size_t width = 80;    // the terminal's width, for the table
  bool terminal = false;     // the output is a terminal: CSV control characters are escaped too
};

// Writes the records of the open file `file`, of layout `layout`, to `out`, and returns what
// is wrong with the file: bytes after the last whole record, no record at all, dates that are
// not dates. A range that starts after the last record is an error (std::invalid_argument).
std::vector<std::string> DumpRecords(File& file, const LayoutEntry& layout, const DumpOptions& options,
                                     std::ostream& out);

}  // namespace du::inspect
