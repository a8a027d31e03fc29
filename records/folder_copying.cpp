#include "records/folder_copying.h"

#include <algorithm>
#include <vector>

namespace du {

void CopyWholeFile(File& from, File& to, const CopiedBytes& reader) {
  constexpr std::uint64_t kBlock = 1 << 20;
  // How much is written between two requests to start writing out: often enough that the
  // disk works while the copy goes on, seldom enough that the requests cost nothing.
  constexpr std::uint64_t kWriteBackEvery = 8 * kBlock;
  // A block no larger than the file (most files of a dossier are small).
  std::vector<Byte> block(static_cast<std::size_t>(std::clamp<std::uint64_t>(from.Length(), 4096, kBlock)));
  std::uint64_t offset = 0;
  for (std::uint64_t unstarted = 0;;) {
    const std::size_t got = from.ReadAt(offset, block);
    if (got == 0) break;
    const ConstByteSpan bytes(block.data(), got);
    if (reader) reader(bytes);
    to.WriteAt(offset, bytes);
    offset += got;
    unstarted += got;
    if (unstarted >= kWriteBackEvery) {
      to.StartWriteBack();
      unstarted = 0;
    }
  }
  to.Sync();
}

}  // namespace du
