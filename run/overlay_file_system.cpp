#include "run/overlay_file_system.h"

#include <algorithm>
#include <cerrno>
#include <set>

#include "run/dossier_names.h"
#include "base/errors.h"
#include "base/messages.h"
#include "base/system_reason.h"
#include "records/forwarding_file.h"
#include "base/path_syntax.h"
#include "records/published_file.h"
#include "records/record_copy.h"
#include "records/record_file.h"

namespace du {

struct OverlayFileSystem::Content {
  std::unique_ptr<File> file;
  std::string physical;   // the file on disk that holds the bytes; "" once it has been removed
  std::string name;       // the name that reaches these bytes; "" once none does
  bool original = false;  // the bytes are still an original file's: copy them before a change
  bool writable = false;  // `file` is open for writing
};

namespace {

// A run-private file: on disk as it is, except that flushing waits for the commit.
class PrivateFile final : public ForwardingFile {
 public:
  using ForwardingFile::ForwardingFile;
  void Sync() override {}
};

[[noreturn]] void Missing(const FileOperation& operation, const std::string& path) {
  throw FileError(operation, path, SystemReason(ENOENT));
}

bool EndsWith(const std::string& name, std::string_view suffix) {
  return name.size() > suffix.size() && name.ends_with(suffix);
}

}  // namespace

// A file opened through the overlay: the run's version of that name.
class OverlayFile final : public File {
 public:
  OverlayFile(OverlayFileSystem& fs, std::shared_ptr<OverlayFileSystem::Content> content, std::string path,
              bool forWriting)
      : fs_(fs), content_(std::move(content)), path_(std::move(path)), forWriting_(forWriting) {}

  std::size_t ReadAt(std::uint64_t offset, ByteSpan dst) override { return content_->file->ReadAt(offset, dst); }

  void WriteAt(std::uint64_t offset, ConstByteSpan src) override {
    if (!forWriting_) throw FileError(op::kWrite, path_, SystemReason(EBADF));
    if (content_->original) fs_.CopyOnWrite(*content_);
    content_->file->WriteAt(offset, src);
  }

  std::uint64_t Length() override { return content_->file->Length(); }
  void Sync() override {}
  bool TryLockExclusive() override { return content_->file->TryLockExclusive(); }
  const std::string& Path() const override { return path_; }
  FileStatus Status() override { return content_->file->Status(); }

 private:
  OverlayFileSystem& fs_;
  std::shared_ptr<OverlayFileSystem::Content> content_;
  std::string path_;
  bool forWriting_;
};

OverlayFileSystem::OverlayFileSystem(FileSystem& base, std::string folder) : base_(base), folder_(std::move(folder)) {}

OverlayFileSystem::~OverlayFileSystem() {
  if (committing_) return;
  // The run's own shadow files, and nothing else of the folder.
  std::vector<std::string> own(keptPaths_.begin(), keptPaths_.end());
  for (const auto& [path, node] : nodes_) {
    if (node.state == State::kShadow) own.push_back(ShadowOf(path));
  }
  for (const std::string& path : own) {
    try {
      if (Exists(base_, path)) base_.Remove(path);
    } catch (...) {
      // Already failing: the next run removes what is left.
    }
  }
}

bool OverlayFileSystem::IsPrivate(const std::string& path) const { return EndsWith(path, kTemporarySuffix); }

std::string OverlayFileSystem::ShadowOf(const std::string& path) const { return path + std::string(kShadowSuffix); }

void OverlayFileSystem::CheckInFolder(const std::string& path) const {
  if (path.size() <= folder_.size() || !path.starts_with(folder_) ||
      path.find_first_of(kFolderSeparators, folder_.size()) != std::string::npos) {
    throw std::logic_error("the update changes '" + path + "', which is not a file of the dossier folder '" +
                           folder_ + "'");
  }
}

std::optional<OverlayFileSystem::State> OverlayFileSystem::Current(const std::string& path) {
  const auto node = nodes_.find(path);
  if (node != nodes_.end()) {
    if (node->second.state == State::kDeleted) return std::nullopt;
    return node->second.state;
  }
  if (Exists(base_, path)) return State::kOriginal;
  RefuseOtherCaseOf(path);
  return std::nullopt;
}

void OverlayFileSystem::RefuseOtherCaseOf(const std::string& path) {
  if (FolderOf(path) != folder_) return;
  // The folder's names by their letters in one case, read once: each missing name is then
  // looked up, not compared with every name of the folder.
  if (!originalNames_) {
    originalNames_.emplace();
    for (std::string& original : base_.ListFolder(folder_)) {
      std::string folded = CaseFolded(original);
      originalNames_->emplace(std::move(folded), std::move(original));
    }
  }
  const std::string name = path.substr(folder_.size());
  // The name itself is missing: any name that folds alike differs from it in case only.
  const auto found = originalNames_->find(CaseFolded(name));
  if (found != originalNames_->end() && found->second != name) RefuseNameInOtherCase(folder_, name, found->second);
}

std::string OverlayFileSystem::PermissionSourceOf(const std::string& path) {
  if (!IsPrivate(path) && Exists(base_, path)) return path;
  const auto& origins = IsPrivate(path) ? privateOrigins_ : origins_;
  const auto origin = origins.find(path);
  return origin == origins.end() ? std::string() : origin->second;
}

void OverlayFileSystem::NoteConvertedFrom(const std::string& path, const std::string& from) {
  origins_[path] = PermissionSourceOf(from);
}

std::shared_ptr<OverlayFileSystem::Content> OverlayFileSystem::LiveContent(const std::string& path) {
  const auto node = nodes_.find(path);
  return node == nodes_.end() ? nullptr : node->second.open.lock();
}

std::shared_ptr<OverlayFileSystem::Content> OverlayFileSystem::OpenContent(const std::string& path, State state,
                                                                           bool forWriting) {
  if (auto live = LiveContent(path)) {
    if (forWriting && !live->original && !live->writable) {
      live->file = base_.Open(live->physical, OpenMode::kCreate);
      live->writable = true;
    }
    return live;
  }
  auto content = std::make_shared<Content>();
  content->name = path;
  if (state == State::kOriginal) {
    // Only read: its bytes are never written here (a write goes to a shadow file), and an
    // original open for writing would keep this run from holding its lease on it.
    content->physical = path;
    content->file = base_.Open(path, OpenMode::kRead);
    content->original = true;
  } else {
    content->physical = ShadowOf(path);
    content->file = base_.Open(content->physical, forWriting ? OpenMode::kCreate : OpenMode::kRead);
    content->writable = forWriting;
  }
  nodes_[path] = Node{state, content};
  return content;
}

std::shared_ptr<OverlayFileSystem::Content> OverlayFileSystem::ReplaceContent(const std::string& path,
                                                                              std::unique_ptr<File> file) {
  auto content = LiveContent(path);
  if (!content) {
    content = std::make_shared<Content>();
    content->name = path;
  }
  content->file = std::move(file);
  content->physical = ShadowOf(path);
  content->original = false;
  content->writable = true;
  nodes_[path] = Node{State::kShadow, content};
  return content;
}

// A shadow file that already exists is removed, not emptied or renamed over: the file
// system writes the bytes of a file out at once when it empties it or renames another file
// over it, and a shadow that the run replaces again or deletes before the commit would then
// be written to disk for nothing, and cost as much again to delete. Nothing here needs to
// survive a crash: the shadows of a run that did not commit are thrown away.
std::unique_ptr<File> OverlayFileSystem::NewShadowFile(const std::string& path) {
  if (Current(path) == State::kShadow) base_.Remove(ShadowOf(path));
  return base_.Open(ShadowOf(path), OpenMode::kReplace);
}

std::optional<OverlayFileSystem::DiskFile> OverlayFileSystem::ClosedFileOf(const std::string& path) {
  if (IsPrivate(path) || LiveContent(path)) return std::nullopt;
  const auto state = Current(path);
  if (!state) return std::nullopt;
  if (*state == State::kOriginal) return DiskFile{path, true};
  return DiskFile{ShadowOf(path), false};
}

void OverlayFileSystem::RemoveKeepingFile(const std::string& path, const std::string& keptPath) {
  if (IsPrivate(path) || Current(path) != State::kShadow) {
    throw std::logic_error("the update keeps the bytes of '" + path + "', which are not a file of its own");
  }
  CheckInFolder(path);
  CheckInFolder(keptPath);
  base_.Rename(ShadowOf(path), keptPath);
  keptPaths_.insert(keptPath);
  if (const auto live = LiveContent(path)) {
    // Open handles keep reading the bytes; no name of the run reaches them any more.
    live->physical.clear();
    live->name.clear();
  }
  Forget(path);
}

void OverlayFileSystem::CopyOnWrite(Content& content) {
  const bool named = !content.name.empty();
  const std::string target = named ? ShadowOf(content.name)
                                   : content.physical + ".unnamed-" + std::to_string(++unnamedFiles_) +
                                         std::string(kShadowSuffix);
  std::unique_ptr<File> copy = base_.Open(target, OpenMode::kReplace);
  CopyBytes(*content.file, 0, *copy);
  base_.CopyPermissions(content.physical, target);
  // Bytes no name reaches any more (their name was deleted or renamed over) stay readable
  // through the open file only, as a removed file does.
  if (named) {
    nodes_[content.name].state = State::kShadow;
  } else {
    base_.Remove(target);
  }
  content.file = std::move(copy);
  content.physical = named ? target : std::string();
  content.original = false;
  content.writable = true;
}

void OverlayFileSystem::Forget(const std::string& path) {
  if (Exists(base_, path)) {
    nodes_[path] = Node{State::kDeleted, {}};
  } else {
    nodes_.erase(path);
  }
}

std::string OverlayFileSystem::PhysicalPath(const std::string& path, const FileOperation& operation) {
  if (IsPrivate(path)) return path;
  const auto state = Current(path);
  if (!state) Missing(operation, path);
  return *state == State::kShadow ? ShadowOf(path) : path;
}

std::unique_ptr<File> OverlayFileSystem::Open(const std::string& path, OpenMode mode) {
  if (IsPrivate(path)) return std::make_unique<PrivateFile>(base_.Open(path, mode));
  if (mode == OpenMode::kAppend) throw FileError(op::kOpen, path, Tr("a dossier's files are never appended to"));
  const auto state = Current(path);
  if (mode == OpenMode::kRead) {
    if (!state) Missing(op::kOpen, path);
    return std::make_unique<OverlayFile>(*this, OpenContent(path, *state, false), path, false);
  }
  CheckInFolder(path);
  std::shared_ptr<Content> content;
  if (!state) {
    content = ReplaceContent(path, base_.Open(ShadowOf(path), OpenMode::kReplace));
  } else if (mode == OpenMode::kCreate) {
    content = OpenContent(path, *state, true);
  } else if (*state == State::kOriginal) {
    base_.Open(path, OpenMode::kRead);  // a name that holds no file it could read fails here
    std::unique_ptr<File> empty = base_.Open(ShadowOf(path), OpenMode::kReplace);
    base_.CopyPermissions(path, ShadowOf(path));
    content = ReplaceContent(path, std::move(empty));
  } else {
    content = ReplaceContent(path, NewShadowFile(path));
  }
  return std::make_unique<OverlayFile>(*this, std::move(content), path, true);
}

FileSystemCapabilities OverlayFileSystem::Capabilities() const {
  FileSystemCapabilities capabilities = base_.Capabilities();
  capabilities.threadSafe = false;
  capabilities.flushesFolders = false;
  capabilities.sharesBlocks = false;
  return capabilities;
}

std::optional<FileStatus> OverlayFileSystem::Status(const std::string& path) {
  if (IsPrivate(path)) return base_.Status(path);
  const auto state = Current(path);
  if (!state) return std::nullopt;
  return base_.Status(*state == State::kShadow ? ShadowOf(path) : path);
}

void OverlayFileSystem::Remove(const std::string& path) {
  if (IsPrivate(path)) return base_.Remove(path);
  const auto state = Current(path);
  if (!state) Missing(op::kDelete, path);
  CheckInFolder(path);
  const auto live = LiveContent(path);
  if (*state == State::kShadow) {
    base_.Remove(ShadowOf(path));
    if (live) live->physical.clear();
  }
  // An original stays on disk until the commit; open files keep reading it.
  if (live) live->name.clear();
  Forget(path);
}

void OverlayFileSystem::Rename(const std::string& from, const std::string& to) {
  const bool fromPrivate = IsPrivate(from);
  const bool toPrivate = IsPrivate(to);
  if (fromPrivate && toPrivate) return base_.Rename(from, to);
  if (!(fromPrivate ? Exists(base_, from) : Current(from).has_value())) Missing(op::kRenameTo.On(from), to);
  if (from == to) return;
  if (!fromPrivate) CheckInFolder(from);
  if (!toPrivate) CheckInFolder(to);
  const std::string origin = PermissionSourceOf(from);

  const std::string target = toPrivate ? to : ShadowOf(to);
  const auto replaced = toPrivate ? nullptr : LiveContent(to);
  const auto moved = fromPrivate ? nullptr : LiveContent(from);
  const std::string source = PhysicalPath(from, op::kRenameTo.On(from));
  if (fromPrivate || *Current(from) == State::kShadow) {
    if (!toPrivate && Current(to) == State::kShadow) base_.Remove(target);  // see NewShadowFile
    base_.Rename(source, target);
    if (moved) moved->physical = target;
  } else {
    // An original must stay as it is until the commit: its new name gets a copy.
    CopyFile(source, target);
    if (moved) {
      moved->file = base_.Open(target, OpenMode::kCreate);
      moved->physical = target;
      moved->original = false;
      moved->writable = true;
    }
  }
  if (replaced && replaced != moved) {
    replaced->name.clear();
    if (!replaced->original) replaced->physical.clear();
  }
  if (moved) moved->name = toPrivate ? std::string() : to;
  if (!toPrivate) nodes_[to] = Node{State::kShadow, moved};
  if (!fromPrivate) Forget(from);
  (toPrivate ? privateOrigins_ : origins_)[to] = origin;
  if (fromPrivate) privateOrigins_.erase(from);
}

void OverlayFileSystem::CopyFile(const std::string& from, const std::string& to) {
  const std::unique_ptr<File> in = base_.Open(from, OpenMode::kRead);
  const std::unique_ptr<File> out = base_.Open(to, OpenMode::kReplace);
  CopyBytes(*in, 0, *out);
  base_.CopyPermissions(from, to);
}

void OverlayFileSystem::CopyPermissions(const std::string& from, const std::string& to) {
  const std::string source = PhysicalPath(from, op::kReadPermissions);
  if (IsPrivate(to)) privateOrigins_[to] = PermissionSourceOf(from);
  if (!IsPrivate(to) && Current(to) == State::kOriginal) {
    CheckInFolder(to);
    CopyOnWrite(*OpenContent(to, State::kOriginal, true));
  }
  base_.CopyPermissions(source, PhysicalPath(to, op::kSetPermissions));
}

void OverlayFileSystem::SyncFolder(const std::string& /*folder*/) {}

void OverlayFileSystem::SyncAll(const std::string& /*folder*/) {}

std::vector<std::string> OverlayFileSystem::ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  std::set<std::string> listed;
  for (const std::string& name : base_.ListFolder(folder)) {
    if (EndsWith(name, kShadowSuffix)) continue;
    const auto node = nodes_.find(folder + name);
    if (node != nodes_.end() && node->second.state == State::kDeleted) continue;
    names.push_back(name);
    listed.insert(name);
  }
  for (const auto& [path, node] : nodes_) {
    if (node.state != State::kShadow || FolderOf(path) != folder) continue;
    const std::string name = path.substr(folder.size());
    if (!listed.contains(name)) names.push_back(name);
  }
  return names;
}

std::vector<CommitOperation> OverlayFileSystem::TakeOperations() {
  committing_ = true;
  std::vector<CommitOperation> operations;
  for (const auto& [path, node] : nodes_) {
    if (node.state == State::kShadow) operations.push_back({CommitOperation::Kind::kReplace, path.substr(folder_.size())});
  }
  for (const auto& [path, node] : nodes_) {
    if (node.state == State::kDeleted) operations.push_back({CommitOperation::Kind::kDelete, path.substr(folder_.size())});
  }
  return operations;
}

void RemoveLeftoversOfInterruptedRun(FileSystem& fs, const std::string& folder, const std::string& dossierCode) {
  std::vector<std::string> leftovers;
  for (const std::string& name : fs.ListFolder(folder)) {
    if (!IsUpdateFileName(name, dossierCode)) continue;
    // A folder under such a name is none that a run left, and no file can be made under its
    // name: the run ends here, before it removes anything, as the check foretells.
    const std::optional<FileStatus> status = fs.Status(folder + name);
    if (status && status->kind == FileStatus::Kind::kFolder) {
      throw FileError(op::kDelete, folder + name, Tr("it is a folder, not a regular file"));
    }
    leftovers.push_back(name);
  }
  for (const std::string& name : leftovers) fs.Remove(folder + name);
}

}  // namespace du
