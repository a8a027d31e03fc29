#include "records/record_copy.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "records/record_file.h"

namespace du {
namespace {

// Old records per read: a quarter of a megabyte for a file of up to 16 MiB, so that the buffers
// of a small file are touched little; a megabyte beyond, where the calls would count.
constexpr std::size_t kBlockBytes = std::size_t{1} << 18;
constexpr std::size_t kLargeBlockBytes = std::size_t{1} << 20;
constexpr std::uint64_t kLargeFileBytes = std::uint64_t{16} << 20;

std::size_t BlockBytesFor(std::uint64_t fileBytes) { return fileBytes > kLargeFileBytes ? kLargeBlockBytes : kBlockBytes; }

}  // namespace

ByteSpan RecordBlocks::Grown(std::unique_ptr<Byte[]>& buffer, std::size_t& size, std::size_t bytes) {
  if (bytes > size) {
    // Room for the largest block at once: pages never used cost nothing.
    size = std::max(bytes, 2 * kBlockBytes);
    buffer = std::make_unique_for_overwrite<Byte[]>(size);
  }
  return ByteSpan(buffer.get(), bytes);
}

void CopyBytes(File& from, std::uint64_t start, File& to) {
  const std::uint64_t end = from.Length();
  if (end <= start) return;
  const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(BlockBytesFor(end - start), end - start));
  const std::unique_ptr<Byte[]> buffer = std::make_unique_for_overwrite<Byte[]>(size);
  for (std::uint64_t at = start; at < end;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size, end - at));
    const std::size_t got = from.ReadAt(at, ByteSpan(buffer.get(), want));
    if (got == 0) break;
    to.WriteAt(at, ConstByteSpan(buffer.get(), got));
    at += got;
  }
}

void MapRecords(File& in, std::int64_t count, std::size_t oldLength, File& out, std::size_t newLength,
                const RecordMapper& map, RecordBlocks& blocks) {
  if (count <= 0) return;
  // Blocks of BlockBytesFor the file, or the whole file when it is smaller.
  const std::size_t blockBytes = BlockBytesFor(static_cast<std::uint64_t>(count) * oldLength);
  const std::size_t perBlock = std::min(std::max<std::size_t>(1, blockBytes / oldLength), static_cast<std::size_t>(count));
  const ByteSpan oldBlock = blocks.Old(perBlock * oldLength);
  const ByteSpan newBlock = blocks.New(perBlock * newLength);
  for (std::int64_t done = 0; done < count;) {
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(perBlock), count - done));
    const ByteSpan oldRecords = oldBlock.first(n * oldLength);
    const std::size_t got = in.ReadAt(static_cast<std::uint64_t>(done) * oldLength, oldRecords);
    std::fill(oldRecords.begin() + static_cast<std::ptrdiff_t>(got), oldRecords.end(), Byte{0});
    for (std::size_t i = 0; i < n; ++i) {
      map(oldRecords.subspan(i * oldLength, oldLength), newBlock.subspan(i * newLength, newLength));
    }
    out.WriteAt(static_cast<std::uint64_t>(done) * newLength, ConstByteSpan(newBlock.first(n * newLength)));
    done += static_cast<std::int64_t>(n);
  }
}

RecordMapper ChainMappers(RecordMapper first, std::size_t middleLength, RecordMapper second) {
  // Copies of the returned mapper share this buffer, so they must not run at the same time. It is
  // not cleared between records: `first` must write every byte that `second` reads.
  auto middle = std::make_shared<std::vector<Byte>>(middleLength);
  return [first = std::move(first), second = std::move(second), middle](ConstByteSpan oldRecord, ByteSpan newRecord) {
    first(oldRecord, *middle);
    second(*middle, newRecord);
  };
}

}  // namespace du
