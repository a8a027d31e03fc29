#include "run/shadow_files.h"

#include <algorithm>
#include <cerrno>
#include <set>

#include "run/dossier_names.h"
#include "base/errors.h"
#include "base/messages.h"
#include "base/system_reason.h"
#include "base/path_syntax.h"
#include "records/published_file.h"
#include "records/record_copy.h"
#include "records/record_file.h"

namespace du {

struct ShadowFiles::Content {
  std::unique_ptr<File> file;
  std::string physical;   // the file on disk that holds the bytes; "" once it has been removed
  std::string name;       // the name that reaches these bytes; "" once none does
  bool original = false;  // the bytes are still an original file's: copy them before a change
  bool writable = false;  // `file` is open for writing
};

namespace {

[[noreturn]] void Missing(const FileOperation& operation, const std::string& path) {
  throw FileError(operation, path, SystemReason(ENOENT));
}

}  // namespace

// A file opened through the shadow files: the run's version of that name.
class ShadowFile final : public File {
 public:
  ShadowFile(ShadowFiles& fs, std::shared_ptr<ShadowFiles::Content> content, std::string path,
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
  ShadowFiles& fs_;
  std::shared_ptr<ShadowFiles::Content> content_;
  std::string path_;
  bool forWriting_;
};

ShadowFiles::ShadowFiles(FileSystem& base, std::string folder, MemoryBudget budget, const HeldFiles* held)
    : base_(base), store_(base, budget, held), folder_(std::move(folder)) {}

ShadowFiles::~ShadowFiles() {
  if (committing_) return;
  // The run's own shadow files, and nothing else of the folder.
  std::vector<std::string> own(keptPaths_.begin(), keptPaths_.end());
  for (const auto& [path, node] : nodes_) {
    if (node.state == State::kShadow) own.push_back(ShadowOf(path));
  }
  for (const std::string& path : own) {
    try {
      store_.RemoveIfPresent(path);
    } catch (...) {
      // Already failing: the next run removes what is left.
    }
  }
}

std::string ShadowFiles::ShadowOf(const std::string& path) const { return path + std::string(kShadowSuffix); }

void ShadowFiles::CheckInFolder(const std::string& path) const {
  if (path.size() <= folder_.size() || !path.starts_with(folder_) ||
      path.find_first_of(kFolderSeparators, folder_.size()) != std::string::npos) {
    throw std::logic_error("the update changes '" + path + "', which is not a file of the dossier folder '" +
                           folder_ + "'");
  }
}

std::optional<ShadowFiles::State> ShadowFiles::Current(const std::string& path) {
  const auto node = nodes_.find(path);
  if (node != nodes_.end()) {
    if (node->second.state == State::kDeleted) return std::nullopt;
    return node->second.state;
  }
  if (HasOriginal(path)) return State::kOriginal;
  return std::nullopt;
}

bool ShadowFiles::HasOriginal(const std::string& path) {
  if (FolderOf(path) != folder_) return du::Exists(base_, path);
  // The folder's names, and the same by their letters in one case, read once: the run never
  // changes an original, so what the folder held then is what it holds until the commit.
  if (!originals_) {
    originals_.emplace();
    for (std::string& original : base_.ListFolder(folder_)) {
      std::string folded = CaseFolded(original);
      originals_->emplace(std::move(folded), std::move(original));
    }
  }
  const std::string name = path.substr(folder_.size());
  const auto found = originals_->find(CaseFolded(name));
  if (found == originals_->end()) return false;
  if (found->second == name) return true;
  // A name that differs in case only: the same file where the file system ignores case (it
  // finds it by this name); elsewhere the run would leave that file behind, and ends here.
  if (du::Exists(base_, path)) return true;
  RefuseNameInOtherCase(folder_, name, found->second);
}

std::string ShadowFiles::PermissionSourceOf(const std::string& path) {
  if (HasOriginal(path)) return path;
  const auto origin = origins_.find(path);
  return origin == origins_.end() ? std::string() : origin->second;
}

void ShadowFiles::NoteConvertedFrom(const std::string& path, const std::string& from) {
  origins_[path] = PermissionSourceOf(from);
}

std::shared_ptr<ShadowFiles::Content> ShadowFiles::LiveContent(const std::string& path) {
  const auto node = nodes_.find(path);
  return node == nodes_.end() ? nullptr : node->second.open.lock();
}

std::shared_ptr<ShadowFiles::Content> ShadowFiles::OpenContent(const std::string& path, State state,
                                                                           bool forWriting) {
  if (const auto node = nodes_.find(path); node != nodes_.end() && !node->second.onDisk) {
    throw std::logic_error("the update opens '" + path + "' before its shadow file is written");
  }
  if (auto live = LiveContent(path)) {
    if (forWriting && !live->original && !live->writable) {
      live->file = store_.Open(live->physical, OpenMode::kCreate);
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
    content->file = store_.Open(path, OpenMode::kRead);
    content->original = true;
  } else {
    content->physical = ShadowOf(path);
    content->file = store_.Open(content->physical, forWriting ? OpenMode::kCreate : OpenMode::kRead);
    content->writable = forWriting;
  }
  nodes_[path] = Node{state, content};
  return content;
}

std::shared_ptr<ShadowFiles::Content> ShadowFiles::ReplaceContent(const std::string& path,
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
std::unique_ptr<File> ShadowFiles::NewShadowFile(const std::string& path) {
  if (Current(path) == State::kShadow && store_.Exists(ShadowOf(path))) store_.Remove(ShadowOf(path));
  return store_.Open(ShadowOf(path), OpenMode::kReplace);
}

std::optional<ShadowFiles::DiskFile> ShadowFiles::ClosedFileOf(const std::string& path) {
  if (LiveContent(path)) return std::nullopt;
  const auto state = Current(path);
  if (!state) return std::nullopt;
  if (*state == State::kOriginal) return DiskFile{path, true};
  return DiskFile{ShadowOf(path), false};
}

void ShadowFiles::Reserve(const std::string& path) {
  CheckInFolder(path);
  const auto state = Current(path);
  if ((state && *state != State::kOriginal) || LiveContent(path)) {
    throw std::logic_error("the update reserves '" + path + "', which is open or a file of its own already");
  }
  nodes_[path] = Node{State::kShadow, {}, false};
}

void ShadowFiles::Written(const std::string& path) {
  if (const auto node = nodes_.find(path); node != nodes_.end()) node->second.onDisk = true;
}

void ShadowFiles::RemoveKeepingFile(const std::string& path, const std::string& keptPath) {
  if (Current(path) != State::kShadow) {
    throw std::logic_error("the update keeps the bytes of '" + path + "', which are not a file of its own");
  }
  CheckInFolder(path);
  CheckInFolder(keptPath);
  store_.Rename(ShadowOf(path), keptPath);
  keptPaths_.insert(keptPath);
  if (const auto live = LiveContent(path)) {
    // Open handles keep reading the bytes; no name of the run reaches them any more.
    live->physical.clear();
    live->name.clear();
  }
  Forget(path);
}

void ShadowFiles::CopyOnWrite(Content& content) {
  const bool named = !content.name.empty();
  const std::string target = named ? ShadowOf(content.name)
                                   : content.physical + ".unnamed-" + std::to_string(++unnamedFiles_) +
                                         std::string(kShadowSuffix);
  std::unique_ptr<File> copy = store_.Open(target, OpenMode::kReplace);
  CopyBytes(*content.file, 0, *copy);
  // (A file in memory takes the original's permissions at the commit.)
  if (!store_.InMemory(target)) base_.CopyPermissions(content.physical, target);
  // Bytes no name reaches any more (their name was deleted or renamed over) stay readable
  // through the open file only, as a removed file does.
  if (named) {
    nodes_[content.name].state = State::kShadow;
  } else {
    store_.Remove(target);
  }
  content.file = std::move(copy);
  content.physical = named ? target : std::string();
  content.original = false;
  content.writable = true;
}

void ShadowFiles::Forget(const std::string& path) {
  if (HasOriginal(path)) {
    nodes_[path] = Node{State::kDeleted, {}};
  } else {
    nodes_.erase(path);
  }
}

std::unique_ptr<File> ShadowFiles::Open(const std::string& path, OpenMode mode) {
  if (mode == OpenMode::kAppend) throw FileError(op::kOpen, path, Tr("a dossier's files are never appended to"));
  const auto state = Current(path);
  if (mode == OpenMode::kRead) {
    if (!state) Missing(op::kOpen, path);
    return std::make_unique<ShadowFile>(*this, OpenContent(path, *state, false), path, false);
  }
  CheckInFolder(path);
  std::shared_ptr<Content> content;
  if (!state) {
    content = ReplaceContent(path, store_.Open(ShadowOf(path), OpenMode::kReplace));
  } else if (mode == OpenMode::kCreate) {
    content = OpenContent(path, *state, true);
  } else if (*state == State::kOriginal) {
    store_.Open(path, OpenMode::kRead);  // a name that holds no file it could read fails here
    std::unique_ptr<File> empty = store_.Open(ShadowOf(path), OpenMode::kReplace);
    if (!store_.InMemory(ShadowOf(path))) base_.CopyPermissions(path, ShadowOf(path));
    content = ReplaceContent(path, std::move(empty));
  } else {
    content = ReplaceContent(path, NewShadowFile(path));
  }
  return std::make_unique<ShadowFile>(*this, std::move(content), path, true);
}

std::optional<FileStatus> ShadowFiles::Status(const std::string& path) {
  const auto state = Current(path);
  if (!state) return std::nullopt;
  return store_.Status(*state == State::kShadow ? ShadowOf(path) : path);
}

void ShadowFiles::Remove(const std::string& path) {
  const auto state = Current(path);
  if (!state) Missing(op::kDelete, path);
  CheckInFolder(path);
  const auto live = LiveContent(path);
  if (*state == State::kShadow && nodes_.at(path).onDisk) {
    store_.Remove(ShadowOf(path));
    if (live) live->physical.clear();
  }
  // An original stays on disk until the commit; open files keep reading it.
  if (live) live->name.clear();
  Forget(path);
}

std::vector<CommitOperation> ShadowFiles::TakeOperations() {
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
