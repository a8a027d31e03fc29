#include "run/dry_run_file_system.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "base/errors.h"
#include "base/messages.h"
#include "base/system_reason.h"
#include "records/published_file.h"

namespace du {
namespace {

constexpr std::uint64_t kPageBytes = DryRunPages::kPageBytes;

[[noreturn]] void Missing(const FileOperation& operation, const std::string& path) {
  throw FileError(operation, path, SystemReason(ENOENT));
}

}  // namespace

// The disk space the run's own files would take: each in whole blocks of the size most file
// systems allocate, from its first byte until its last name and handle are gone, as a disk
// frees it. Files beneath take no more than they have, except where the run lengthens them.
struct DryRunFileSystem::SpaceUse {
  static constexpr std::uint64_t kBlock = 4096;
  static std::uint64_t Blocks(std::uint64_t length) { return (length + kBlock - 1) / kBlock * kBlock; }

  void Charge(std::uint64_t& charged, std::uint64_t now) {
    if (now <= charged) return;
    used += now - charged;
    charged = now;
    peak = std::max(peak, used);
  }

  std::uint64_t used = 0;
  std::uint64_t peak = 0;
};

struct DryRunFileSystem::Content {
  Content(std::shared_ptr<DryRunPages> store, std::shared_ptr<SpaceUse> disk)
      : pages(std::move(store)), space(std::move(disk)) {}
  ~Content() {
    for (const auto& [number, page] : written) pages->Free(page);
    space->used -= charged;
  }
  Content(const Content&) = delete;
  Content& operator=(const Content&) = delete;

  // The length is `now`: a file of the run's own takes its blocks, a file beneath those
  // beyond its own length.
  void Lengthened(std::uint64_t now) {
    length = now;
    space->Charge(charged, SpaceUse::Blocks(now) - std::min(SpaceUse::Blocks(now), SpaceUse::Blocks(baseLength)));
  }

  std::shared_ptr<DryRunPages> pages;
  std::shared_ptr<SpaceUse> space;
  std::uint64_t baseLength = 0;  // the length of the file beneath when the run took it
  std::uint64_t charged = 0;     // the bytes of disk space counted for it
  // The file beneath whose bytes these are where no page was written; "" when none.
  std::string basePath;
  std::unique_ptr<File> base;  // opened when first read
  std::uint64_t length = 0;
  std::map<std::uint64_t, DryRunPages::Id> written;  // the pages written, by number

  // Reads up to dst.size() bytes of page `number` from `offset` within it.
  void ReadPage(FileSystem& fs, std::uint64_t number, std::size_t offset, ByteSpan dst) {
    if (const auto page = written.find(number); page != written.end()) return pages->Read(page->second, offset, dst);
    std::fill(dst.begin(), dst.end(), Byte{0});
    if (basePath.empty()) return;
    if (!base) base = fs.Open(basePath, OpenMode::kRead);
    base->ReadAt(number * kPageBytes + offset, dst);
  }

  // Writes `src` into page `number` at `offset` within it; a page first written starts as
  // the bytes it had.
  void WritePage(FileSystem& fs, std::uint64_t number, std::size_t offset, ConstByteSpan src) {
    auto page = written.find(number);
    if (page == written.end()) {
      const DryRunPages::Id id = pages->Add([&](ByteSpan bytes) { ReadPage(fs, number, 0, bytes); });
      page = written.emplace(number, id).first;
    }
    pages->Write(page->second, offset, src);
  }
};

// A file opened through the dry run: its bytes live in memory, or beneath until written.
class DryRunFile final : public File {
 public:
  DryRunFile(DryRunFileSystem& fs, std::shared_ptr<DryRunFileSystem::Content> content, std::string path, bool writable)
      : fs_(fs), content_(std::move(content)), path_(std::move(path)), writable_(writable) {}

  std::size_t ReadAt(std::uint64_t offset, ByteSpan dst) override {
    if (offset >= content_->length) return 0;
    const std::size_t total = static_cast<std::size_t>(std::min<std::uint64_t>(dst.size(), content_->length - offset));
    for (std::size_t done = 0; done < total;) {
      const std::uint64_t at = offset + done;
      const std::size_t inPage = static_cast<std::size_t>(at % kPageBytes);
      const std::size_t n = std::min<std::size_t>(kPageBytes - inPage, total - done);
      content_->ReadPage(fs_.base_, at / kPageBytes, inPage, dst.subspan(done, n));
      done += n;
    }
    return total;
  }

  void WriteAt(std::uint64_t offset, ConstByteSpan src) override {
    if (!writable_) throw FileError(op::kWrite, path_, SystemReason(EBADF));
    for (std::size_t done = 0; done < src.size();) {
      const std::uint64_t at = offset + done;
      const std::size_t inPage = static_cast<std::size_t>(at % kPageBytes);
      const std::size_t n = std::min<std::size_t>(kPageBytes - inPage, src.size() - done);
      content_->WritePage(fs_.base_, at / kPageBytes, inPage, src.subspan(done, n));
      done += n;
    }
    content_->Lengthened(std::max<std::uint64_t>(content_->length, offset + src.size()));
  }

  std::uint64_t Length() override { return content_->length; }
  void Sync() override {}

  // Only tried on the file beneath, whose lock goes again at once: a dry run holds none.
  bool TryLockExclusive() override {
    if (content_->basePath.empty()) return true;
    return fs_.base_.Open(content_->basePath, OpenMode::kRead)->TryLockExclusive();
  }

  // As the lock: tried on the file beneath, and let go at once.
  LeaseTaken TryLease() override {
    if (content_->basePath.empty()) return {};
    return fs_.base_.Open(content_->basePath, OpenMode::kRead)->TryLease();
  }

  const std::string& Path() const override { return path_; }
  FileStatus Status() override { return fs_.StatusOf(*content_); }

 private:
  DryRunFileSystem& fs_;
  std::shared_ptr<DryRunFileSystem::Content> content_;
  std::string path_;
  bool writable_;
};

DryRunFileSystem::DryRunFileSystem(FileSystem& base, std::size_t memoryBudget, DryRunPages::OpenScratch openScratch)
    : base_(base),
      pages_(std::make_shared<DryRunPages>(memoryBudget, std::move(openScratch))),
      space_(std::make_shared<SpaceUse>()) {}

std::uint64_t DryRunFileSystem::PeakSpace() const { return space_->peak; }

DryRunFileSystem::~DryRunFileSystem() = default;

FileSystemCapabilities DryRunFileSystem::Capabilities() const {
  return {.renameReplacesOpenFiles = base_.Capabilities().renameReplacesOpenFiles};
}

std::shared_ptr<DryRunFileSystem::Content> DryRunFileSystem::Own(const std::string& path) const {
  const auto own = own_.find(path);
  return own == own_.end() ? nullptr : own->second;
}

// `own_` is asked first, since a path that was removed and then created again is the run's own
// file.
bool DryRunFileSystem::Present(const std::string& path) {
  if (own_.contains(path)) return true;
  if (removed_.contains(path)) return false;
  return Exists(base_, path);
}

void DryRunFileSystem::CheckCanCreate(const std::string& path) {
  const std::string folder = FolderOf(path);
  if (!folder.empty() && !Present(folder) && !Exists(base_, folder)) Missing(op::kOpen, path);
}

std::unique_ptr<File> DryRunFileSystem::Open(const std::string& path, OpenMode mode) {
  if (mode == OpenMode::kAppend) throw FileError(op::kOpen, path, Tr("a dossier's files are never appended to"));
  if (mode == OpenMode::kRead) {
    if (auto own = Own(path)) return std::make_unique<DryRunFile>(*this, std::move(own), path, false);
    if (removed_.contains(path)) Missing(op::kOpen, path);
    return base_.Open(path, OpenMode::kRead);
  }
  if (mode == OpenMode::kCreateNew && Present(path)) throw FileError(op::kOpen, path, SystemReason(EEXIST));
  auto content = Own(path);
  if (!content && !removed_.contains(path) && Exists(base_, path)) {
    // A file beneath, opened for writing: it must be one that the run could open (a
    // regular file); its bytes are copied only where they are written.
    content = std::make_shared<Content>(pages_, space_);
    content->basePath = path;
    content->length = content->baseLength = base_.Open(path, OpenMode::kRead)->Length();
  }
  if (!content) {
    CheckCanCreate(path);
    content = std::make_shared<Content>(pages_, space_);
  }
  if (mode == OpenMode::kReplace) content = std::make_shared<Content>(pages_, space_);  // open handles keep the bytes they had
  own_[path] = content;
  removed_.erase(path);
  return std::make_unique<DryRunFile>(*this, std::move(content), path, true);
}

// Path and handle statuses of the run's own files both come from here, so the device and file
// number of a header that has a base agree when RunMigration compares them.
FileStatus DryRunFileSystem::StatusOf(const Content& content) {
  FileStatus status;
  if (!content.basePath.empty()) {
    if (const auto base = base_.Status(content.basePath)) status = *base;
  }
  status.kind = FileStatus::Kind::kRegular;
  status.length = content.length;
  return status;
}

std::optional<FileStatus> DryRunFileSystem::Status(const std::string& path) {
  if (const auto own = Own(path)) return StatusOf(*own);
  if (removed_.contains(path)) return std::nullopt;
  return base_.Status(path);
}

void DryRunFileSystem::Remove(const std::string& path) {
  if (!Present(path)) Missing(op::kDelete, path);
  own_.erase(path);
  if (Exists(base_, path)) removed_.insert(path);
}

void DryRunFileSystem::Rename(const std::string& from, const std::string& to) {
  if (!Present(from)) Missing(op::kRenameTo.On(from), to);
  if (from == to) return;
  auto content = Own(from);
  if (!content) {
    content = std::make_shared<Content>(pages_, space_);
    content->basePath = from;
    content->length = content->baseLength = base_.Open(from, OpenMode::kRead)->Length();
  }
  CheckCanCreate(to);
  own_.erase(from);
  if (Exists(base_, from)) removed_.insert(from);
  own_[to] = std::move(content);
  removed_.erase(to);
}

void DryRunFileSystem::CopyPermissions(const std::string& from, const std::string& to) {
  if (!Present(from)) Missing(op::kReadPermissions, from);
  if (!Present(to)) Missing(op::kSetPermissions, to);
}

void DryRunFileSystem::SyncFolder(const std::string& /*folder*/) {}

void DryRunFileSystem::SyncAll(const std::string& /*folder*/) {}

std::vector<std::string> DryRunFileSystem::ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  for (const std::string& name : base_.ListFolder(folder)) {
    const std::string path = folder + name;
    // Names the run owns are left to the second loop, so a file beneath that was opened for
    // writing is listed once, not twice.
    if (!removed_.contains(path) && !own_.contains(path)) names.push_back(name);
  }
  for (const auto& [path, content] : own_) {
    if (FolderOf(path) == folder) names.push_back(path.substr(folder.size()));
  }
  return names;
}

}  // namespace du
