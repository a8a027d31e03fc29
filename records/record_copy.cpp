/*
 * Converts files of fixed-length records by running a mapper over each old record. CopyRecords
 * counts the whole records, lets MapRecords write the converted ones to a PublishedFile, adds the
 * later bytes of an existing new file through CopyBytes, and publishes last. With no whole record
 * to convert, it only makes sure that the new file exists.
 */
#include "records/record_copy.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "records/published_file.h"
#include "records/record_file.h"

namespace du {
namespace {

// About a megabyte of old records per read: large enough that system calls do not count.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

}  // namespace

// Bytes keep their offset: what stood at `start` in `from` lands at `start` in `to`.
void CopyBytes(File& from, std::uint64_t start, File& to) {
  const std::uint64_t end = from.Length();
  if (end <= start) return;
  std::vector<Byte> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(kBlockBytes, end - start)));
  for (std::uint64_t at = start; at < end;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), end - at));
    const std::size_t got = from.ReadAt(at, ByteSpan(buffer).first(want));
    // The file became shorter after its length was read; without this stop the loop would never
    // end.
    if (got == 0) break;
    to.WriteAt(at, ConstByteSpan(buffer).first(got));
    at += got;
  }
}

void EnsureFileExists(FileSystem& fs, const std::string& path) {
  if (!Exists(fs, path)) fs.Open(path, OpenMode::kCreate);
}

// `oldLength` must not be zero. With 100-byte records a block holds 1048576 / 100 = 10485 of them;
// a record longer than a block is still read whole, one at a time.
void MapRecords(File& in, std::int64_t count, std::size_t oldLength, File& out, std::size_t newLength,
                const RecordMapper& map) {
  if (count <= 0) return;
  // Blocks of about a megabyte, or the whole file when it is smaller.
  const std::size_t perBlock =
      std::min(std::max<std::size_t>(1, kBlockBytes / oldLength), static_cast<std::size_t>(count));
  std::vector<Byte> oldBlock(perBlock * oldLength);
  std::vector<Byte> newBlock(perBlock * newLength);
  for (std::int64_t done = 0; done < count;) {
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(perBlock), count - done));
    const ByteSpan oldRecords = ByteSpan(oldBlock).first(n * oldLength);
    const std::size_t got = in.ReadAt(static_cast<std::uint64_t>(done) * oldLength, oldRecords);
    // After a short read the rest is zeroed, so that the mapper does not see records left from the
    // previous block.
    std::fill(oldRecords.begin() + static_cast<std::ptrdiff_t>(got), oldRecords.end(), Byte{0});
    for (std::size_t i = 0; i < n; ++i) {
      map(oldRecords.subspan(i * oldLength, oldLength), ByteSpan(newBlock).subspan(i * newLength, newLength));
    }
    out.WriteAt(static_cast<std::uint64_t>(done) * newLength, ConstByteSpan(newBlock).first(n * newLength));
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

std::int64_t CopyRecords(FileSystem& fs, const RecordCopy& copy, const RecordMapper& map) {
  std::unique_ptr<File> in;
  std::int64_t count = 0;
  if (Exists(fs, copy.oldPath)) {
    in = fs.Open(copy.oldPath, OpenMode::kRead);
    // The division drops an incomplete last record: 250 bytes of 100-byte records count as 2.
    count = static_cast<std::int64_t>(in->Length() / copy.oldLength);
  }
  if (copy.count == CountWidth::k16) CheckCount16(count, copy.oldPath);
  if (count == 0) {
    EnsureFileExists(fs, copy.newPath);
    return 0;
  }

  PublishedFile out(fs, copy.newPath, copy.oldPath);
  MapRecords(*in, count, copy.oldLength, out.Out(), copy.newLength, map);
  in.reset();

  // A new file that already held more than the converted records keeps its later bytes.
  if (Exists(fs, copy.newPath)) {
    // For 3 records of 120 bytes and an existing file of 500, bytes 360 to 499 are carried over;
    // at 360 or fewer, none are.
    const auto existing = fs.Open(copy.newPath, OpenMode::kRead);
    CopyBytes(*existing, static_cast<std::uint64_t>(count) * copy.newLength, out.Out());
  }
  out.Publish();
  return count;
}

}  // namespace du
