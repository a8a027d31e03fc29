// The file system in memory.
#include "tests/memory_file_system.h"

#include "records/file_kind_text.h"
#include "records/folder_view.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/errors.h"
#include "base/messages.h"
#include "base/system_reason.h"
#include "base/path_syntax.h"

namespace du {

// A file, folder, link or other entry, without its name or path. Names live only in the `entries`
// of folders, so two entries that share one Node are two hard links. Shared ownership keeps a Node
// alive until its last name and its last open handle are gone.
struct MemoryFileSystem::Node {
  FileStatus::Kind kind = FileStatus::Kind::kRegular;
  std::string bytes;  // a regular file's content; a symbolic link's target
  std::map<std::string, std::shared_ptr<Node>> entries;  // a folder's
  // Stored and reported only: no method here checks it before an access, so a file of mode 0 still
  // opens and reads.
  unsigned mode = 0;
  // The file's identity within its device. Renames and rewrites keep it, and a copied file system
  // repeats it.
  std::uint64_t number = 0;
  std::int64_t modified = 0;
  const void* lockHolder = nullptr;  // the open file that holds the lock
};

// Where a path leads: the folder that holds (or would hold) its last part, and what that
// part names there; or the error number of the lookup.
struct MemoryFileSystem::Place {
  std::shared_ptr<Node> parent;  // none for the root
  std::string name;
  std::shared_ptr<Node> node;  // none when the name is free
  // Test this first: with an error set, the other fields are empty. With no error, a null `node`
  // and a set `parent` mean a name that can be created.
  int error = 0;
};

namespace {

using Kind = FileStatus::Kind;

// Why a name that is not a regular file cannot be opened, as the POSIX file system says it:
// the only other kind of node it makes is a FIFO.
std::string WhatNodeIs(Kind kind) { return WhatItIs(kind, SpecialFile::kFifo); }

// The bits a file or folder takes of `mode`, as on the POSIX file system: a file its read
// and write bits only, a folder those, its search bits and its set-group-ID bit.
std::uint32_t AllowedBits(std::uint32_t mode, Kind kind) { return kind == Kind::kFolder ? mode & 02777 : mode & 0666; }

bool IsSeparator(char c) {
  for (const char separator : kFolderSeparators) {
    if (c == separator) return true;
  }
  return false;
}

// The parts of a path, "." left out and ".." taking the part before it away.
std::vector<std::string> PartsOf(const std::string& path) {
  // ".." is settled on the text, before any link is looked up, and at the root it does nothing.
  // "/a/./b//../c" gives {a, c}, and "/../x" gives {x}.
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (at < path.size()) {
    std::size_t end = at;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    const std::string part = path.substr(at, end - at);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    // Steps over the separator. After the last part `at` is one past the size, which ends the loop
    // too.
    at = end + 1;
  }
  return parts;
}

}  // namespace

// An open handle. It holds the Node, not the name, so it goes on reading and writing the same
// bytes after Remove or Rename, while Path() still gives the path it was opened by. The methods
// that touch the node's changing state take the file system's mutex, so none of them may be called
// with that mutex held: it is not recursive.
class MemoryFile final : public File {
 public:
  // `append`: every write goes at the end (OpenMode::kAppend).
  MemoryFile(MemoryFileSystem& fs, std::shared_ptr<MemoryFileSystem::Node> node, std::string path, bool writable,
             bool append = false)
      : fs_(fs), node_(std::move(node)), path_(std::move(path)), writable_(writable), append_(append) {}
  // Takes the mutex, so a handle must not be destroyed by a thread that already holds it; see the
  // order of the locals in ReadFile.
  ~MemoryFile() override {
    const std::lock_guard lock(fs_.mutex_);
    if (node_->lockHolder == this) node_->lockHolder = nullptr;
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  std::size_t ReadAt(std::uint64_t offset, ByteSpan dst) override {
    const std::lock_guard lock(fs_.mutex_);
    const std::string& bytes = node_->bytes;
    // Also keeps the subtraction below from wrapping round when the offset lies past the end.
    if (offset >= bytes.size()) return 0;
    // A read that reaches the end is short: at offset 8 of 10 bytes, a 4-byte `dst` gets 2.
    const std::size_t n = std::min<std::size_t>(dst.size(), bytes.size() - static_cast<std::size_t>(offset));
    std::memcpy(dst.data(), bytes.data() + offset, n);
    return n;
  }

  void WriteAt(std::uint64_t offset, ConstByteSpan src) override {
    const std::lock_guard lock(fs_.mutex_);
    if (!writable_) throw FileError(op::kWrite, path_, SystemReason(EBADF));
    std::string& bytes = node_->bytes;
    // An appending handle ignores the caller's offset. The end is read under the mutex, so two
    // appending handles cannot overwrite each other's bytes.
    if (append_) offset = bytes.size();
    const std::size_t end = static_cast<std::size_t>(offset) + src.size();
    // A write past the end fills the gap with zeros: 2 bytes at offset 5 of a 3-byte file make it
    // 7 long, with bytes 3 and 4 zero.
    if (bytes.size() < end) bytes.resize(end, '\0');
    // An empty span may have a null pointer, which memcpy must not be given even for zero bytes.
    if (!src.empty()) std::memcpy(bytes.data() + offset, src.data(), src.size());
    node_->modified = fs_.Tick();
  }

  std::uint64_t Length() override {
    const std::lock_guard lock(fs_.mutex_);
    return node_->bytes.size();
  }

  void Sync() override {}

  // The lock belongs to the handle, not to a thread. The same handle may take it again, while a
  // second handle on the file gets false, whichever hard link it was opened by, until the holder
  // is destroyed. Reads and writes do not look at it.
  bool TryLockExclusive() override {
    const std::lock_guard lock(fs_.mutex_);
    if (node_->lockHolder != nullptr && node_->lockHolder != this) return false;
    node_->lockHolder = this;
    return true;
  }

  const std::string& Path() const override { return path_; }

  // What a link made from this handle names: its file, when it is one of `fs`.
  std::shared_ptr<MemoryFileSystem::Node> NodeIn(const MemoryFileSystem& fs) const {
    // Compared by address: a handle opened on the original is foreign to a copy, though device and
    // file numbers agree. No mutex is needed, as `node_` does not change once the handle is made.
    return &fs == &fs_ ? node_ : nullptr;
  }

  FileStatus Status() override {
    const std::lock_guard lock(fs_.mutex_);
    // The kind can be fixed because Open makes handles for regular files only. Device and number
    // are those MemoryFileSystem::Status gives, so a handle can be matched to a path.
    return {Kind::kRegular, node_->bytes.size(), node_->modified, fs_.device_, node_->number, Ownership{0, 0, node_->mode}};
  }

 private:
  MemoryFileSystem& fs_;
  std::shared_ptr<MemoryFileSystem::Node> node_;
  std::string path_;
  bool writable_;
  bool append_;
};

// Each file system is a device of its own, numbered by where it lives: two that live at once
// never share a number, and a copy keeps the number of the one it copies.
MemoryFileSystem::MemoryFileSystem() : device_(reinterpret_cast<std::uintptr_t>(this)), clock_(std::int64_t{1'600'000'000} * 1'000'000'000) {
  // Done in the body because NewNode draws on `nextNumber_` and `clock_`, which must be set by
  // then. The root gets number 2, the first one given out. The clock starts at a constant, so the
  // same calls in the same order give the same times.
  root_ = NewNode(Kind::kFolder, 0755);
}

// The copy gets a mutex of its own; only `other` is locked, so that its tree stands still while it
// is walked.
MemoryFileSystem::MemoryFileSystem(const MemoryFileSystem& other) : FolderView() {
  const std::lock_guard lock(other.mutex_);
  device_ = other.device_;
  nextNumber_ = other.nextNumber_;
  clock_ = other.clock_;
  freeSpace_ = other.freeSpace_;
  std::map<const Node*, std::shared_ptr<Node>> copies;  // so that hard links stay links
  const auto copy = [&](const auto& self, const std::shared_ptr<Node>& node) -> std::shared_ptr<Node> {
    // The reference outlasts the recursion below, since inserting into a std::map does not move
    // its elements.
    auto& made = copies[node.get()];
    if (made) return made;
    // This copies the Node with its map, whose pointers still lead to the old nodes until the loop
    // below replaces each one.
    made = std::make_shared<Node>(*node);
    // The holder is a handle on `other`. Its destructor clears only its own node, so a lock copied
    // here would stay held.
    made->lockHolder = nullptr;
    // The recursion ends because folders form a tree: Link refuses folders, and Rename refuses a
    // target whose path runs through the folder being moved.
    for (auto& [name, entry] : made->entries) entry = self(self, entry);
    return made;
  };
  root_ = copy(copy, other.root_);
}

MemoryFileSystem::~MemoryFileSystem() = default;

// Needs the mutex held, except in the constructor. Callers may build the node before Add checks
// the name; if Add then throws, only a number and a tick are used up.
std::shared_ptr<MemoryFileSystem::Node> MemoryFileSystem::NewNode(Kind kind, unsigned mode) {
  auto node = std::make_shared<Node>();
  node->kind = kind;
  node->mode = mode;
  node->number = nextNumber_++;
  // Each tick is one more than the last, so a later change has a later time, however quickly it
  // follows.
  node->modified = Tick();
  return node;
}

// Walks from the root one part at a time and reports failure in `Place::error` instead of
// throwing. It takes no lock: the caller holds the mutex, and must keep it for as long as it acts
// on the Place.
MemoryFileSystem::Place MemoryFileSystem::Find(const std::string& path, bool followLast, int depth) const {
  const std::vector<std::string> parts = PartsOf(path);
  // A closing separator demands a folder, and makes a link in the last part be followed even when
  // `followLast` is false: "link/" is the folder, "link" the link itself.
  const bool mustBeFolder = !path.empty() && IsSeparator(path.back());
  // "", "/" and "a/.." all name the root, the one place that has a node but no parent.
  if (parts.empty()) return {nullptr, "", root_, 0};
  std::shared_ptr<Node> folder = root_;
  // The path of `folder` as text, with its closing separator, kept so that a relative link target
  // can be put after it.
  std::string walked = path.empty() || !IsSeparator(path.front()) ? "" : std::string(1, kFolderSeparator);
  // A symbolic link met on the way leads where its target leads, read from its folder.
  const auto follow = [&](const std::shared_ptr<Node>& link) {
    // Counts links nested in links, not links side by side in one path. A link to itself recurses
    // until the depth is 40 and gives ELOOP.
    if (depth >= 40) return Place{nullptr, "", nullptr, ELOOP};
    const std::string& target = link->bytes;
    // For "/a/l" with target "../b", `walked` is "/a/", so "/a/../b" is looked up, which is "/b".
    // An absolute target starts again from the root.
    return Find(!target.empty() && IsSeparator(target.front()) ? target : walked + target, true, depth + 1);
  };
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (folder->kind != Kind::kFolder) return {nullptr, "", nullptr, ENOTDIR};
    const auto found = folder->entries.find(parts[i]);
    std::shared_ptr<Node> node = found == folder->entries.end() ? nullptr : found->second;
    const bool last = i + 1 == parts.size();
    // The walk ends here unless the last part is a link that has to be followed. The name may be
    // free, which is no error: that is how callers create things.
    if (last && (!node || node->kind != Kind::kSymbolicLink || !(followLast || mustBeFolder))) {
      // A free name with a closing separator passes, and MakeFolders relies on that; only
      // something present that is not a folder fails.
      if (node && mustBeFolder && node->kind != Kind::kFolder) return {nullptr, "", nullptr, ENOTDIR};
      return {folder, parts[i], node, 0};
    }
    if (!node) return {nullptr, "", nullptr, ENOENT};
    if (node->kind == Kind::kSymbolicLink) {
      Place place = follow(node);
      // For the last part the answer is the target's own Place, with the target's folder and name
      // instead of the link's.
      if (last || place.error != 0) {
        if (place.error == 0 && mustBeFolder && place.node && place.node->kind != Kind::kFolder) place.error = ENOTDIR;
        // "link/" whose target is missing is an error, not a free name to create.
        if (place.error == 0 && mustBeFolder && !place.node) place.error = ENOENT;
        return place;
      }
      if (!place.node) return {nullptr, "", nullptr, ENOENT};
      node = place.node;
    }
    // Not yet known to be a folder: the next round checks, so "file/x" gives ENOTDIR.
    folder = node;
    walked += parts[i] + kFolderSeparator;
  }
  return {nullptr, "", nullptr, ENOENT};  // not reached
}

MemoryFileSystem::Place MemoryFileSystem::FindOrThrow(const FileOperation& operation, const std::string& path,
                                                      bool followLast) const {
  // Only a failed lookup throws. A free name comes back with a null `node`, which each caller has
  // to test.
  Place place = Find(path, followLast);
  if (place.error != 0) throw FileError(operation, path, SystemReason(place.error));
  return place;
}

MemoryFileSystem::Node& MemoryFileSystem::FolderOrThrow(const FileOperation& operation, const std::string& path) const {
  // An empty path is looked up as the root, but shown as "." so that the message has a name in it.
  const std::string shown = path.empty() ? "." : path;
  const Place place = Find(path, true);
  if (place.error != 0) throw FileError(operation, shown, SystemReason(place.error));
  if (!place.node) throw FileError(operation, shown, SystemReason(ENOENT));
  if (place.node->kind != Kind::kFolder) throw FileError(operation, shown, SystemReason(ENOTDIR));
  // The reference outlives the local Place because the tree holds the node as well, but only while
  // the caller keeps the mutex.
  return *place.node;
}

void MemoryFileSystem::Add(const Place& place, const FileOperation& operation, const std::string& path,
                           std::shared_ptr<Node> node) {
  // `place` must have been found under the same hold of the mutex, or the name might have been
  // taken since.
  if (!place.parent) throw FileError(operation, path, SystemReason(EEXIST));  // the root
  if (place.node) throw FileError(operation, path, SystemReason(EEXIST));
  place.parent->entries[place.name] = std::move(node);
  place.parent->modified = Tick();
}

FileSystemCapabilities MemoryFileSystem::Capabilities() const {
  return {.threadSafe = true, .renameReplacesOpenFiles = true, .flushesFolders = true, .sharesBlocks = false};
}

void MemoryFileSystem::ReflinkOrCopy(File& from, const std::string& to) {
  // Runs without the mutex, which Open and the handles take for themselves. An existing `to` makes
  // Open throw EEXIST, so nothing is overwritten.
  CopyWholeFile(from, *Open(to, OpenMode::kCreateNew));
}

bool MemoryFileSystem::HardLink(File& from, const std::string& to) {
  const auto* file = dynamic_cast<const MemoryFile*>(&from);
  // The link is made from the handle's node, not from its path, so it works even when the file's
  // last name has been removed.
  std::shared_ptr<Node> node = file == nullptr ? nullptr : file->NodeIn(*this);
  if (!node) return false;
  const std::lock_guard lock(mutex_);
  Add(FindOrThrow(op::kLinkAs.On(from.Path()), to, false), op::kLinkAs.On(from.Path()), to, std::move(node));
  return true;
}

// Climbs by cutting the path's text and compares device and number at each step, so another name
// for the same folder matches too. "/a/b/" tries "/a/b", "/a" and "/". Status locks for itself at
// each step, so the climb is not one atomic look.
bool MemoryFileSystem::Within(const std::string& folder, const FileStatus& other) {
  std::string path = folder;
  for (;;) {
    while (path.size() > 1 && IsSeparator(path.back())) path.pop_back();
    const std::optional<FileStatus> status = Status(path.empty() ? "/" : path);
    if (!status) throw FileError(op::kOpenFolder, folder, SystemReason(ENOENT));
    if (status->device == other.device && status->fileNumber == other.fileNumber) return true;
    const std::size_t last = path.find_last_of(kFolderSeparators);
    if (last == std::string::npos || path == "/") return false;
    // Cutting "/a" at its only separator would leave an empty path, so the root is written out.
    path = last == 0 ? "/" : path.substr(0, last);
  }
}

void MemoryFileSystem::SetOwnership(const std::string& path, const Ownership& ownership) {
  const std::lock_guard lock(mutex_);
  const Place place = FindOrThrow(op::kSetPermissions, path, false);
  if (!place.node) throw FileError(op::kSetPermissions, path, SystemReason(ENOENT));
  // Opened without following a link, as the POSIX file system opens it.
  if (place.node->kind == Kind::kSymbolicLink) throw FileError(op::kSetPermissions, path, SystemReason(ELOOP));
  // Owner and group are dropped. A regular file given 04755 ends with 0644, a folder given 02755
  // keeps all of it.
  place.node->mode = AllowedBits(ownership.mode, place.node->kind);
}

std::unique_ptr<FolderView> MemoryFileSystem::OpenCopyingFolder(const std::string& folder) {
  {
    // Held for the check alone and released before the view is made, so that the view can call
    // back into this file system without blocking on the mutex.
    const std::lock_guard lock(mutex_);
    FolderOrThrow(op::kOpenFolder, folder);
  }
  return std::make_unique<ConfinedFolderView>(*this, *this, folder);
}

std::unique_ptr<File> MemoryFileSystem::Open(const std::string& path, OpenMode mode) {
  const std::lock_guard lock(mutex_);
  // The last part is not followed, so opening a symbolic link fails below instead of opening its
  // target.
  const Place place = FindOrThrow(op::kOpen, path, false);
  std::shared_ptr<Node> node = place.node;
  // Tested before the kind, so kCreateNew reports EEXIST for a folder or a link as well.
  if (node && mode == OpenMode::kCreateNew) throw FileError(op::kOpen, path, SystemReason(EEXIST));
  if (node && node->kind != Kind::kRegular) throw FileError(op::kOpen, path, WhatNodeIs(node->kind));
  if (!node) {
    // Only kRead needs the file to exist; the other modes create it.
    if (mode == OpenMode::kRead || !place.parent) throw FileError(op::kOpen, path, SystemReason(ENOENT));
    node = NewNode(Kind::kRegular, 0600);
    place.parent->entries[place.name] = node;
    place.parent->modified = node->modified;
  } else if (mode == OpenMode::kReplace && !node->bytes.empty()) {
    // Emptied in place: number, mode and hard links stay, and handles already open see the file
    // become empty.
    node->bytes.clear();
    node->modified = Tick();
  }
  return std::make_unique<MemoryFile>(*this, std::move(node), path, mode != OpenMode::kRead, mode == OpenMode::kAppend);
}

std::optional<FileStatus> MemoryFileSystem::Status(const std::string& path) {
  const std::lock_guard lock(mutex_);
  const Place place = Find(path, false);
  // A missing name, a missing folder on the way and a file used as a folder all count as absent.
  // Other failures, such as ELOOP, throw.
  if (place.error == ENOENT || place.error == ENOTDIR || (place.error == 0 && !place.node)) return std::nullopt;
  if (place.error != 0) throw FileError(op::kLookFor, path, SystemReason(place.error));
  const Node& node = *place.node;
  // A folder has no bytes and reports a fixed length; a symbolic link, which is not followed,
  // reports the length of its target's text.
  return FileStatus{node.kind, node.kind == Kind::kFolder ? 4096 : node.bytes.size(), node.modified, device_,
                    node.number, Ownership{0, 0, node.mode}};
}

void MemoryFileSystem::Remove(const std::string& path) {
  const std::lock_guard lock(mutex_);
  const Place place = FindOrThrow(op::kDelete, path, false);
  if (!place.node) throw FileError(op::kDelete, path, SystemReason(ENOENT));
  // This also turns away the root, the one node without a parent, before `parent` is used below.
  if (place.node->kind == Kind::kFolder) throw FileError(op::kDelete, path, SystemReason(EISDIR));
  // Only the name goes. The bytes stay while another link or an open handle holds the node.
  place.parent->entries.erase(place.name);
  place.parent->modified = Tick();
}

void MemoryFileSystem::Rename(const std::string& from, const std::string& to) {
  const std::lock_guard lock(mutex_);
  const FileOperation operation = op::kRenameTo.On(from);
  const Place source = Find(from, false);
  if (source.error != 0 || !source.node) throw FileError(operation, to, SystemReason(source.error != 0 ? source.error : ENOENT));
  if (!source.parent) throw FileError(operation, to, SystemReason(EBUSY));  // the root
  const Place target = FindOrThrow(operation, to, false);
  if (!target.parent) throw FileError(operation, to, SystemReason(EBUSY));
  // Needed before the erase below, which would otherwise take away one of the two names.
  if (target.node == source.node) return;  // two names of one file: nothing changes
  if (source.node->kind == Kind::kFolder) {
    if (target.node && target.node->kind != Kind::kFolder) throw FileError(operation, to, SystemReason(ENOTDIR));
    // An empty folder may be replaced by a folder, a filled one may not.
    if (target.node && !target.node->entries.empty()) throw FileError(operation, to, SystemReason(ENOTEMPTY));
    // Never into itself.
    const std::vector<std::string> outer = PartsOf(from);
    const std::vector<std::string> inner = PartsOf(to);
    // Compares whole parts: "/a" to "/a/b" is refused, "/a" to "/ab" is not. Without it the folder
    // would end up inside itself, cut off from the root and kept alive by its own entry.
    if (inner.size() > outer.size() && std::equal(outer.begin(), outer.end(), inner.begin())) {
      throw FileError(operation, to, SystemReason(EINVAL));
    }
  } else if (target.node && target.node->kind == Kind::kFolder) {
    throw FileError(operation, to, SystemReason(EISDIR));
  }
  std::shared_ptr<Node> node = source.node;
  source.parent->entries.erase(source.name);
  // Takes the place of any old entry. Handles open on the replaced file keep its node and go on
  // reading the old bytes.
  target.parent->entries[target.name] = std::move(node);
  // One tick serves both folders. The moved node keeps its own time and number.
  source.parent->modified = target.parent->modified = Tick();
}

void MemoryFileSystem::CopyPermissions(const std::string& from, const std::string& to) {
  const std::lock_guard lock(mutex_);
  const Place source = Find(from, false);
  if (source.error != 0 || !source.node) {
    throw FileError(op::kReadPermissions, from, SystemReason(source.error != 0 ? source.error : ENOENT));
  }
  if (source.node->kind != Kind::kRegular && source.node->kind != Kind::kFolder) {
    throw FileError(op::kReadPermissions, from, WhatNodeIs(source.node->kind));
  }
  const Place target = Find(to, false);
  if (target.error != 0 || !target.node) {
    throw FileError(op::kSetPermissions, to, SystemReason(target.error != 0 ? target.error : ENOENT));
  }
  // Opened without following a link, as the POSIX file system opens it.
  if (target.node->kind == Kind::kSymbolicLink) throw FileError(op::kSetPermissions, to, SystemReason(ELOOP));
  const bool folders = source.node->kind == Kind::kFolder && target.node->kind == Kind::kFolder;
  // A regular file takes bits from a file or a folder, a folder only from a folder. From a folder
  // of 0755 a file gets 0644.
  if (target.node->kind != Kind::kRegular && !folders) throw FileError(op::kSetPermissions, to, WhatNodeIs(target.node->kind));
  target.node->mode = AllowedBits(source.node->mode, target.node->kind);
}

void MemoryFileSystem::SyncFolder(const std::string& folder) {
  const std::lock_guard lock(mutex_);
  FolderOrThrow(op::kOpenFolder, folder);
}

void MemoryFileSystem::SyncAll(const std::string& folder) {
  const std::lock_guard lock(mutex_);
  FolderOrThrow(op::kOpenFolder, folder);
}

std::vector<std::string> MemoryFileSystem::ListFolder(const std::string& folder) {
  const std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  // The map keeps its keys sorted, so the names come in a fixed order, whatever order they were
  // made in.
  for (const auto& [name, node] : FolderOrThrow(op::kListFolder, folder).entries) names.push_back(name);
  return names;
}

void MemoryFileSystem::MakeFolder(const std::string& path) {
  const std::lock_guard lock(mutex_);
  const Place place = FindOrThrow(op::kCreateFolder, path, false);
  // The folder above must exist already, or the lookup has thrown ENOENT; MakeFolders is the one
  // that fills in missing levels.
  Add(place, op::kCreateFolder, path, NewNode(Kind::kFolder, 0700));
}

void MemoryFileSystem::RemoveFolder(const std::string& path) {
  const std::lock_guard lock(mutex_);
  const Place place = FindOrThrow(op::kRemoveFolder, path, false);
  if (!place.node) throw FileError(op::kRemoveFolder, path, SystemReason(ENOENT));
  if (place.node->kind != Kind::kFolder) throw FileError(op::kRemoveFolder, path, SystemReason(ENOTDIR));
  if (!place.node->entries.empty()) throw FileError(op::kRemoveFolder, path, SystemReason(ENOTEMPTY));
  // Reached only when the root is empty; a filled root fails with ENOTEMPTY above.
  if (!place.parent) throw FileError(op::kRemoveFolder, path, SystemReason(EBUSY));
  place.parent->entries.erase(place.name);
  place.parent->modified = Tick();
}

std::uint64_t MemoryFileSystem::FreeSpace(const std::string& folder) {
  const std::lock_guard lock(mutex_);
  FolderOrThrow(op::kReadFreeSpace, folder);
  // A set figure: writing and removing files do not change it.
  return freeSpace_;
}

void MemoryFileSystem::SetFreeSpace(std::uint64_t bytes) {
  const std::lock_guard lock(mutex_);
  freeSpace_ = bytes;
}

void MemoryFileSystem::MakeFolders(const std::string& path) {
  const std::vector<std::string> parts = PartsOf(path);
  std::string walked = !path.empty() && IsSeparator(path.front()) ? std::string(1, kFolderSeparator) : "";
  for (const std::string& part : parts) {
    // The closing separator makes Find follow a link to a folder and refuse a file with ENOTDIR.
    // "/a/b" looks up "/a/", then "/a/b/".
    walked += part + kFolderSeparator;
    // Locked anew for each level, so other threads may run in between, and levels already made
    // stay if a later one fails.
    const std::lock_guard lock(mutex_);
    const Place place = FindOrThrow(op::kCreateFolder, walked, false);
    if (place.node && place.node->kind == Kind::kFolder) continue;
    Add(place, op::kCreateFolder, walked, NewNode(Kind::kFolder, 0755));
  }
}

void MemoryFileSystem::Link(const std::string& existing, const std::string& path) {
  const std::lock_guard lock(mutex_);
  const Place source = FindOrThrow(op::kLink, existing, false);
  if (!source.node) throw FileError(op::kLink, existing, SystemReason(ENOENT));
  // A folder with two names could form a loop, which the copy constructor's recursion could not
  // leave. A symbolic link is not followed: it gets the second name itself.
  if (source.node->kind == Kind::kFolder) throw FileError(op::kLink, existing, SystemReason(EPERM));
  Add(FindOrThrow(op::kLink, path, false), op::kLink, path, source.node);
}

void MemoryFileSystem::MakeSymbolicLink(const std::string& target, const std::string& path) {
  const std::lock_guard lock(mutex_);
  auto node = NewNode(Kind::kSymbolicLink, 0777);
  // Kept as given and not looked up, so the target may be missing or may be made later.
  node->bytes = target;
  Add(FindOrThrow(op::kCreateLink, path, false), op::kCreateLink, path, std::move(node));
}

void MemoryFileSystem::MakeFifo(const std::string& path) {
  const std::lock_guard lock(mutex_);
  Add(FindOrThrow(op::kCreateFifo, path, false), op::kCreateFifo, path, NewNode(Kind::kOther, 0644));
}

unsigned MemoryFileSystem::Permissions(const std::string& path) {
  const std::lock_guard lock(mutex_);
  const Place place = FindOrThrow(op::kReadPermissions, path, false);
  if (!place.node) throw FileError(op::kReadPermissions, path, SystemReason(ENOENT));
  return place.node->mode;
}

void MemoryFileSystem::SetPermissions(const std::string& path, unsigned mode) {
  const std::lock_guard lock(mutex_);
  // Follows a link, unlike Permissions, which reports the link's own bits.
  const Place place = FindOrThrow(op::kSetPermissions, path, true);
  if (!place.node) throw FileError(op::kSetPermissions, path, SystemReason(ENOENT));
  // Keeps the set-ID and sticky bits that SetOwnership and CopyPermissions mask off for a file, so
  // a test can plant 04755.
  place.node->mode = mode & 07777;
}

std::string MemoryFileSystem::ReadFile(const std::string& path) {
  // Opened for its checks: a missing name or anything but a regular file throws here. Declared
  // before the lock so that it is destroyed after the lock is released, since its destructor takes
  // the same mutex.
  const auto file = Open(path, OpenMode::kRead);
  const std::lock_guard lock(mutex_);
  const Place place = Find(path, false);
  return place.node->bytes;
}

void MemoryFileSystem::WriteFile(const std::string& path, const std::string& bytes) {
  // A new file gets mode 0600; an existing one keeps its mode, its number and its other links.
  const auto file = Open(path, OpenMode::kReplace);
  file->WriteAt(0, ConstByteSpan(reinterpret_cast<const Byte*>(bytes.data()), bytes.size()));
}

void MemoryFileSystem::RemoveAll(const std::string& path) {
  const std::lock_guard lock(mutex_);
  const Place place = FindOrThrow(op::kDelete, path, false);
  // A free name is no error, but a missing folder on the way to it has already thrown.
  if (!place.node) return;
  if (!place.parent) {
    // The root has no entry to erase, so it is emptied and its node stays.
    place.node->entries.clear();
    return;
  }
  place.parent->entries.erase(place.name);
  place.parent->modified = Tick();
}

void MemoryFileSystem::Load(const std::string& diskFolder, const std::string& path) {
  namespace fs = std::filesystem;
  // No mutex is held in Load: each method it calls takes it for itself.
  MakeFolders(path);
  const std::string into = !path.empty() && IsSeparator(path.back()) ? path : path + kFolderSeparator;
  const fs::path from = fs::u8path(diskFolder);
  for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
    const std::u8string name8 = entry.path().filename().u8string();
    const std::string name(name8.begin(), name8.end());
    // Reads the entry itself, not what it points to, so links are loaded as links and a loop of
    // links on disk is not walked.
    const fs::file_status status = entry.symlink_status();
    const auto mode = static_cast<unsigned>(status.permissions()) & 07777;
    if (fs::is_symlink(status)) {
      const std::u8string target = fs::read_symlink(entry.path()).u8string();
      // No mode is set for a link, as SetPermissions would follow it to a target that may be
      // missing or not loaded yet.
      MakeSymbolicLink(std::string(target.begin(), target.end()), into + name);
    } else if (fs::is_directory(status)) {
      const std::u8string sub = entry.path().u8string();
      Load(std::string(sub.begin(), sub.end()), into + name);
      // Set after the contents, replacing the 0755 that MakeFolders gave.
      SetPermissions(into + name, mode);
    } else if (fs::is_regular_file(status)) {
      std::ifstream in(entry.path(), std::ios::binary);
      WriteFile(into + name, std::string(std::istreambuf_iterator<char>(in), {}));
      SetPermissions(into + name, mode);
    } else {
      // Sockets and devices end up here too, all as the one special kind this memory has.
      MakeFifo(into + name);
      SetPermissions(into + name, mode);
    }
  }
}

void MemoryFileSystem::Save(const std::string& path, const std::string& diskFolder) {
  namespace fs = std::filesystem;
  const fs::path to = fs::u8path(diskFolder);
  fs::create_directories(to);
  const std::string from = !path.empty() && IsSeparator(path.back()) ? path : path + kFolderSeparator;
  // The names are copied out under the mutex, which is then free for the calls below that lock it
  // again.
  for (const std::string& name : ListFolder(from)) {
    const std::optional<FileStatus> status = Status(from + name);
    const fs::path target = to / fs::u8path(name);
    switch (status->kind) {
      case Kind::kSymbolicLink: {
        // Find needs the mutex held, and no method here returns a link's target.
        const std::lock_guard lock(mutex_);
        fs::create_symlink(fs::u8path(Find(from + name, false).node->bytes), target);
        // Skips the permissions below: std::filesystem::permissions follows links by default and
        // would change the target.
        continue;
      }
      case Kind::kFolder: {
        const std::u8string sub = target.u8string();
        Save(from + name, std::string(sub.begin(), sub.end()));
        break;
      }
      case Kind::kRegular: {
        const std::string bytes = ReadFile(from + name);
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw FileError(op::kWrite, target.string(), Tr("cannot write the file"));
        break;
      }
      case Kind::kOther: continue;  // no FIFO is made on disk
    }
    // Comes last, so that a folder of mode 0555 can still be filled and a file of mode 0444 still
    // be written before it is closed to writing.
    fs::permissions(target, static_cast<fs::perms>(Permissions(from + name)));
  }
}

}  // namespace du
