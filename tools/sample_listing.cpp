/*
 * Prints a folder one line per entry, in sorted path order, and then a closing line about the
 * header. Names are matched against the catalogue by prefix; a match supplies the record length
 * that turns a size into a record count, and an unmatched file shows its size alone. The loop only
 * remembers the header's path, which is opened and read once the entries are printed.
 */
#include "tools/sample_listing.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "records/bytes.h"
#include "records/catalogue.h"
#include "layouts/shared_records.h"

namespace du::sample {
namespace {

// The catalogue entry whose stem starts the file name; the longest one wins.
const FileStem* StemOf(const std::string& name) {
  const FileStem* found = nullptr;
  for (const FileStem& file : kCatalogue) {
    if (name.starts_with(file.stem) && (found == nullptr || file.stem.size() > found->stem.size())) found = &file;
  }
  return found;
}

// The version as the update reads it: a header of 139 bytes or fewer holds none.
std::string HeaderVersion(const std::filesystem::path& header) {
  std::ifstream in(header, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() <= HeaderRecord::DataVersion.offset) return "0 (the header is too short to hold one)";
  // The second byte stays 0 when the file ends right after the first, so a header of 140 bytes
  // still yields a number.
  std::array<Byte, 2> version{static_cast<Byte>(bytes[HeaderRecord::DataVersion.offset]), 0};
  if (bytes.size() > HeaderRecord::DataVersion.offset + 1) version[1] = static_cast<Byte>(bytes[HeaderRecord::DataVersion.offset + 1]);
  return std::to_string(GetI16(version, 0));
}

}  // namespace

void ListDossier(const std::string& folder, std::ostream& out) {
  namespace fs = std::filesystem;
  // The directory iterator gives entries in no set order, so they are gathered and sorted first.
  std::vector<fs::directory_entry> entries(fs::directory_iterator(folder), fs::directory_iterator{});
  std::sort(entries.begin(), entries.end());
  std::string header;
  std::array<char, 160> line{};
  for (const fs::directory_entry& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file()) {
      std::snprintf(line.data(), line.size(), "  %-16s (not a file)\n", name.c_str());
      out << line.data();
      continue;
    }
    const std::uintmax_t size = entry.file_size();
    const FileStem* file = StemOf(name);
    if (file == nullptr) {
      std::snprintf(line.data(), line.size(), "  %-16s %11ju bytes\n", name.c_str(), size);
    } else {
      // With records of 100 bytes, a file of 1050 bytes shows as 10 records + 50 bytes. The record
      // length must not be zero.
      const std::uintmax_t rest = size % file->recordLength;
      const std::string partial = rest == 0 ? "" : " + " + std::to_string(rest) + " bytes";
      const std::uintmax_t count = size / file->recordLength;
      // A single record gets a space in place of the plural s, which keeps the columns after it
      // aligned.
      std::snprintf(line.data(), line.size(), "  %-16s %11ju bytes = %7ju record%s of %zu%s\n", name.c_str(), size,
                    count, count == 1 ? " " : "s", file->recordLength, partial.c_str());
      if (file->stem == stem::S_VRN_NM.stem) header = entry.path().string();
    }
    out << line.data();
  }
  out << (header.empty() ? std::string("  No header file.") : "  The header holds data version " + HeaderVersion(header) + ".")
      << '\n';
}

}  // namespace du::sample
