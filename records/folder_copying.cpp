/*
 * Copies through the seam alone, block by block until a read returns nothing, then flushes the
 * copy once.
 */
#include "records/folder_copying.h"

#include <memory>
#include <vector>

namespace du {

void CopyWholeFile(FileSystem& fs, const std::string& from, const std::string& to) {
  constexpr std::size_t kBlock = 1 << 20;
  // Opened first, so a `from` that cannot be opened throws before `to` is created or emptied.
  const std::unique_ptr<File> source = fs.Open(from, OpenMode::kRead);
  const std::unique_ptr<File> copy = fs.Open(to, OpenMode::kReplace);
  std::vector<Byte> block(kBlock);
  for (std::uint64_t offset = 0;;) {
    const std::size_t got = source->ReadAt(offset, block);
    if (got == 0) break;
    copy->WriteAt(offset, ConstByteSpan(block.data(), got));
    offset += got;
  }
  copy->Sync();
}

}  // namespace du
