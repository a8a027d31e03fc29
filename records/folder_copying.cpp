#include "records/folder_copying.h"

#include <algorithm>
#include <cstring>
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

bool SameBytes(File& a, File& b) {
  const std::uint64_t length = a.Length();
  if (b.Length() != length) return false;
  std::vector<Byte> blockA = BlockFor(length);
  std::vector<Byte> blockB(blockA.size());
  for (std::uint64_t offset = 0;;) {
    const std::size_t gotA = a.ReadAt(offset, blockA);
    // The second file is read for as many bytes, so that a short read of either is no
    // difference of their bytes.
    std::size_t gotB = 0;
    while (gotB < gotA) {
      const std::size_t got = b.ReadAt(offset + gotB, ByteSpan(blockB.data() + gotB, gotA - gotB));
      if (got == 0) break;
      gotB += got;
    }
    if (gotB != gotA) return false;
    if (gotA == 0) {
      // The end of the first: the second must end there too.
      Byte extra{};
      return b.ReadAt(offset, ByteSpan(&extra, 1)) == 0;
    }
    if (std::memcmp(blockA.data(), blockB.data(), gotA) != 0) return false;
    offset += gotA;
  }
}

}  // namespace du
