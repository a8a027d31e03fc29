#include "records/folder_copying.h"

#include <vector>

namespace du {

void CopyWholeFile(File& from, File& to) {
  constexpr std::size_t kBlock = 1 << 20;
  std::vector<Byte> block(kBlock);
  for (std::uint64_t offset = 0;;) {
    const std::size_t got = from.ReadAt(offset, block);
    if (got == 0) break;
    to.WriteAt(offset, ConstByteSpan(block.data(), got));
    offset += got;
  }
  to.Sync();
}

}  // namespace du
