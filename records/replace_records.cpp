/*
 * Copies the old file into a PublishedFile, writes the changed records over that copy, then
 * publishes it.
 */
#include "records/replace_records.h"

#include <algorithm>
#include <vector>

#include "records/published_file.h"

namespace du {

void ReplaceRecords(FileSystem& fs, const std::string& path, std::size_t recordLength,
                    std::span<const RecordChange> changes) {
  PublishedFile out(fs, path);
  if (Exists(fs, path)) {
    // This handle closes with the block, before Publish: Windows refuses to rename over an open
    // file.
    const auto in = fs.Open(path, OpenMode::kRead);
    std::vector<Byte> block(std::size_t{1} << 16);
    for (std::uint64_t at = 0;;) {
      const std::size_t got = in->ReadAt(at, block);
      if (got == 0) break;
      out.Out().WriteAt(at, ConstByteSpan(block).first(got));
      at += got;
    }
  }
  // Changes follow the copy, which would otherwise overwrite them; for a repeated number the last
  // one wins.
  for (const RecordChange& change : changes) {
    out.Out().WriteAt(static_cast<std::uint64_t>(change.number - 1) * recordLength,
                      change.bytes.first(recordLength));
  }
  out.Publish();
}

}  // namespace du
