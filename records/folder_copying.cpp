#include "records/folder_copying.h"

#include <algorithm>
#include <vector>

namespace du {
namespace {

constexpr std::uint64_t kBlock = 1 << 20;

// A buffer for reading a file of `length` bytes: no larger than the file, since most files of
// a dossier are small and a buffer of the full size would be allocated and cleared for each.
std::vector<Byte> BlockFor(std::uint64_t length) {
  return std::vector<Byte>(static_cast<std::size_t>(std::clamp<std::uint64_t>(length, 4096, kBlock)));
}

}  // namespace

void CopyWholeFile(File& from, File& to, const CopiedBytes& reader) {
  // How much is written between two requests to start writing out: often enough that the
  // disk works while the copy goes on, seldom enough that the requests cost nothing.
  constexpr std::uint64_t kWriteBackEvery = 8 * kBlock;
  std::vector<Byte> block = BlockFor(from.Length());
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

FileDigest DigestOf(File& file) {
  FileDigest result;
  Sha256 hash;
  std::vector<Byte> block = BlockFor(file.Length());
  for (;;) {
    const std::size_t got = file.ReadAt(result.size, block);
    if (got == 0) break;
    hash.Add(ConstByteSpan(block.data(), got));
    result.size += got;
  }
  result.digest = hash.Finish();
  return result;
}

}  // namespace du
