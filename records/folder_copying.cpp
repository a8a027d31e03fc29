#include "records/folder_copying.h"

#include <algorithm>
#include <vector>

namespace du {

void CopyWholeFile(File& from, File& to) {
  constexpr std::uint64_t kBlock = 1 << 20;
  // A block no larger than the file (most files of a dossier are small).
  std::vector<Byte> block(static_cast<std::size_t>(std::clamp<std::uint64_t>(from.Length(), 4096, kBlock)));
  for (std::uint64_t offset = 0;;) {
    const std::size_t got = from.ReadAt(offset, block);
    if (got == 0) break;
    to.WriteAt(offset, ConstByteSpan(block.data(), got));
    offset += got;
  }
  to.Sync();
}

}  // namespace du
