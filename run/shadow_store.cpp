/*
 * Keeps named files either as byte vectors in memory or as real files on the disk, behind one File
 * interface. The store's map and each open handle share one Bytes record, so when a write or a
 * Sync moves the bytes to the disk, the handles already open follow without being reopened. The
 * map, the set of names on the disk and the running byte total have to change together, since
 * later opens, status queries and budget checks rely on them. At the end, SettleOne runs for each
 * name from FilesInMemory, and only then does Settled drop the memory copies.
 */
#include "run/shadow_store.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "base/errors.h"
#include "base/system_reason.h"

namespace du {

// Shared by the map and the open handles, so it can outlive its name. An empty path also means
// that the bytes no longer count in memoryBytes_ and cannot be spilled.
struct ShadowStore::Bytes {
  std::string path;            // the name that reaches these bytes; "" once none does
  std::vector<Byte> data;      // while in memory
  std::unique_ptr<File> disk;  // once on the disk: every open file goes there from then on
};

// A file of the store, in memory or moved to the disk.
class StoredFile final : public File {
 public:
  StoredFile(ShadowStore& store, std::shared_ptr<ShadowStore::Bytes> bytes, std::string path, bool writable)
      : store_(store), bytes_(std::move(bytes)), path_(std::move(path)), writable_(writable) {}

  std::size_t ReadAt(std::uint64_t offset, ByteSpan dst) override {
    if (bytes_->disk) return bytes_->disk->ReadAt(offset, dst);
    const std::vector<Byte>& data = bytes_->data;
    // Must come before the subtraction below, which would wrap for an offset past the end.
    if (offset >= data.size()) return 0;
    // A read across the end is cut short: with 10 bytes held, 4 asked for at offset 8 give 2.
    const std::size_t n = std::min<std::size_t>(dst.size(), data.size() - static_cast<std::size_t>(offset));
    std::memcpy(dst.data(), data.data() + offset, n);
    return n;
  }

  void WriteAt(std::uint64_t offset, ConstByteSpan src) override {
    if (!writable_) throw FileError(op::kWrite, path_, SystemReason(EBADF));
    if (!bytes_->disk) {
      const std::uint64_t end = offset + src.size();
      std::vector<Byte>& data = bytes_->data;
      // Decided before any byte changes, so a spill moves the old contents and this write then
      // follows on the disk. With the default perFile of 1310720, a file of 1310000 bytes that
      // gets 1000 more at its end would reach 1311000, so it moves first. A write within the
      // present length never causes a move.
      if (end > data.size() && !store_.MayGrow(*bytes_, static_cast<std::size_t>(end))) store_.Spill(*bytes_);
    }
    // Tested again because Spill may just have set it.
    if (bytes_->disk) {
      bytes_->disk->WriteAt(offset, src);
      return;
    }
    std::vector<Byte>& data = bytes_->data;
    const auto end = static_cast<std::size_t>(offset + src.size());
    if (end > data.size()) {
      // Removing a name already took its bytes off the total; counting later growth would leave an
      // amount that nothing subtracts.
      if (!bytes_->path.empty()) store_.memoryBytes_ += end - data.size();
      // A gap before the offset reads as zeros: 2 bytes written at offset 10 of a 4-byte file make
      // it 12 long, with bytes 4 to 9 zero.
      data.resize(end, Byte{0});
    }
    if (!src.empty()) std::memcpy(data.data() + offset, src.data(), src.size());
  }

  std::uint64_t Length() override { return bytes_->disk ? bytes_->disk->Length() : bytes_->data.size(); }

  void Sync() override {
    // Syncing forces a named file out of memory whatever its size; one without a name has nowhere
    // to go and stays.
    if (!bytes_->disk && !bytes_->path.empty()) store_.Spill(*bytes_);
    if (bytes_->disk) bytes_->disk->Sync();
  }

  void StartWriteBack() override {
    if (bytes_->disk) bytes_->disk->StartWriteBack();
  }

  bool TryLockExclusive() override { return bytes_->disk ? bytes_->disk->TryLockExclusive() : true; }
  const std::string& Path() const override { return path_; }

  FileStatus Status() override {
    if (bytes_->disk) return bytes_->disk->Status();
    FileStatus status;
    status.length = bytes_->data.size();
    return status;
  }

 private:
  ShadowStore& store_;
  std::shared_ptr<ShadowStore::Bytes> bytes_;
  // The name given at opening, used in errors; Rename changes the shared path but not this one.
  std::string path_;
  bool writable_;
};

// An original the run holds open, read through that open file; closing this one leaves it open.
class HeldOriginal final : public File {
 public:
  HeldOriginal(File& file, std::string path) : file_(file), path_(std::move(path)) {}
  std::size_t ReadAt(std::uint64_t offset, ByteSpan dst) override { return file_.ReadAt(offset, dst); }
  void WriteAt(std::uint64_t, ConstByteSpan) override { throw FileError(op::kWrite, path_, SystemReason(EBADF)); }
  std::uint64_t Length() override { return file_.Length(); }
  void Sync() override {}
  bool TryLockExclusive() override { return file_.TryLockExclusive(); }
  bool ImmutableOrAppendOnly() override { return file_.ImmutableOrAppendOnly(); }
  const std::string& Path() const override { return path_; }
  FileStatus Status() override { return file_.Status(); }

 private:
  // Borrowed, so the held file must outlive this handle.
  File& file_;
  std::string path_;
};

ShadowStore::ShadowStore(FileSystem& disk, MemoryBudget budget, const HeldFiles* held)
    : disk_(disk), budget_(budget), held_(held) {}

bool ShadowStore::IsOwnFile(const std::string& path) const { return path.ends_with(kShadowSuffix); }

bool ShadowStore::MayGrow(const Bytes& bytes, std::size_t newSize) const {
  if (bytes.path.empty()) return true;  // no name to move it to: it lives out its open files
  // The file's present size is taken out before the new one is added, so it isn't counted twice.
  // With 8000000 bytes in use, growing a file from 100000 to 500000 gives 8400000, over the
  // default total of 8388608, and is refused although perFile would allow it.
  return newSize <= budget_.perFile && memoryBytes_ - bytes.data.size() + newSize <= budget_.total;
}

// Needs a name that is still set. The creation and the write come first, so if either throws, the
// bytes and the bookkeeping in memory are unchanged.
void ShadowStore::Spill(Bytes& bytes) {
  // Created here: a file that someone else put under the name is never written through.
  std::unique_ptr<File> file = disk_.Open(bytes.path, OpenMode::kCreateNew);
  if (!bytes.data.empty()) file->WriteAt(0, bytes.data);
  memoryBytes_ -= bytes.data.size();
  // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
  std::vector<Byte>().swap(bytes.data);
  bytes.disk = std::move(file);
  onDisk_.insert(bytes.path);
  // Drops the map's share of the record; the handle that asked for the move holds its own, which
  // keeps the reference valid.
  memory_.erase(bytes.path);
}

std::unique_ptr<File> ShadowStore::Open(const std::string& path, OpenMode mode) {
  if (const auto found = memory_.find(path); found != memory_.end()) {
    Bytes& bytes = *found->second;
    if (mode == OpenMode::kCreateNew) throw FileError(op::kOpen, path, SystemReason(EEXIST));
    if (mode == OpenMode::kAppend) throw std::logic_error("the update appends to its own file '" + path + "'");
    if (mode == OpenMode::kReplace) {
      // Subtracted while the size is still known; handles already open see the file become empty
      // too.
      memoryBytes_ -= bytes.data.size();
      bytes.data.clear();
    }
    return std::make_unique<StoredFile>(*this, found->second, path, mode != OpenMode::kRead);
  }
  const bool inMemory = (mode == OpenMode::kCreate || mode == OpenMode::kReplace || mode == OpenMode::kCreateNew) &&
                        IsOwnFile(path) && !onDisk_.contains(path);
  if (mode == OpenMode::kRead && held_ != nullptr) {
    if (const auto found = held_->find(path); found != held_->end()) return std::make_unique<HeldOriginal>(*found->second, path);
  }
  if (!inMemory) {
    std::unique_ptr<File> file = disk_.Open(path, mode);
    // Without this entry Status would report the file as absent, and a later creating open would
    // start a second, empty one in memory.
    if (mode != OpenMode::kRead && IsOwnFile(path)) onDisk_.insert(path);
    return file;
  }
  auto bytes = std::make_shared<Bytes>();
  bytes->path = path;
  memory_.emplace(path, bytes);
  return std::make_unique<StoredFile>(*this, std::move(bytes), path, true);
}

File* ShadowStore::HeldFile(const std::string& path) const {
  if (held_ == nullptr) return nullptr;
  const auto found = held_->find(path);
  return found == held_->end() ? nullptr : found->second;
}

// Leaves the store's maps as they are, which lets copies run side by side; the name is therefore
// not added to onDisk_ here.
std::unique_ptr<File> ShadowStore::OpenOnDisk(const std::string& path, OpenMode mode) const {
  if (memory_.contains(path)) throw std::logic_error("the update writes '" + path + "' on the disk while it is in memory");
  return disk_.Open(path, mode);
}

std::optional<FileStatus> ShadowStore::Status(const std::string& path) {
  if (const auto found = memory_.find(path); found != memory_.end()) {
    FileStatus status;
    status.length = found->second->data.size();
    return status;
  }
  // The folder held no file of the run's own when the run started: one the store did not
  // put on the disk is not there.
  if (IsOwnFile(path) && !onDisk_.contains(path)) return std::nullopt;
  return disk_.Status(path);
}

void ShadowStore::Remove(const std::string& path) {
  if (const auto found = memory_.find(path); found != memory_.end()) {
    memoryBytes_ -= found->second->data.size();
    // Tells handles still open to stop counting growth and not to spill under a name that is gone.
    found->second->path.clear();
    memory_.erase(found);
    return;
  }
  disk_.Remove(path);
  onDisk_.erase(path);
}

void ShadowStore::RemoveIfPresent(const std::string& path) {
  // Both: a file in memory may have met a file of that name on the disk as it moved there.
  if (memory_.contains(path)) Remove(path);
  // Asks the disk rather than onDisk_, which doesn't record files made by OpenOnDisk or SettleOne.
  if (disk_.Status(path)) {
    disk_.Remove(path);
    onDisk_.erase(path);
  }
}

void ShadowStore::Rename(const std::string& from, const std::string& to) {
  const auto found = memory_.find(from);
  if (found == memory_.end()) {
    disk_.Rename(from, to);
    onDisk_.erase(from);
    if (IsOwnFile(to)) onDisk_.insert(to);
    return;
  }
  if (!IsOwnFile(to) || memory_.contains(to) || onDisk_.contains(to)) {
    throw std::logic_error("the update renames its file '" + from + "' over '" + to + "'");
  }
  std::shared_ptr<Bytes> bytes = std::move(found->second);
  memory_.erase(found);
  // Has to match the map key, since Spill both creates the file and erases the entry by this path.
  bytes->path = to;
  memory_.emplace(to, std::move(bytes));
}

void ShadowStore::Vacate(const std::string& path) {
  const auto found = memory_.find(path);
  if (found == memory_.end()) {
    if (onDisk_.contains(path)) Remove(path);
    return;
  }
  if (!found->second->data.empty()) throw std::logic_error("the update drops its file '" + path + "', which holds bytes");
  memoryBytes_ -= found->second->data.size();
  found->second->path.clear();
  memory_.erase(found);
}

std::vector<std::string> ShadowStore::FilesInMemory() const {
  std::vector<std::string> paths;
  paths.reserve(memory_.size());
  for (const auto& [path, bytes] : memory_) paths.push_back(path);
  return paths;
}

std::map<std::string, std::uint64_t> ShadowStore::MemoryFileLengths() const {
  std::map<std::string, std::uint64_t> lengths;
  for (const auto& [path, bytes] : memory_) lengths.emplace(path, bytes->data.size());
  return lengths;
}

// Only reads the map and leaves the entry in place, so several can run at once; a name not in
// memory makes at() throw.
void ShadowStore::SettleOne(const std::string& path) const {
  const Bytes& bytes = *memory_.at(path);
  const std::unique_ptr<File> file = disk_.Open(path, OpenMode::kCreateNew);
  if (!bytes.data.empty()) file->WriteAt(0, bytes.data);
  file->StartWriteBack();
}

void ShadowStore::Settled() {
  for (auto& [path, bytes] : memory_) {
    // An open file would go on changing the bytes in memory, which nothing reads any more.
    if (bytes.use_count() > 1) throw std::logic_error("the update's file '" + path + "' is open at the commit");
    bytes->path.clear();
    // From here on Open and Status go to the disk for this name.
    onDisk_.insert(path);
  }
  memory_.clear();
  memoryBytes_ = 0;
}

}  // namespace du
