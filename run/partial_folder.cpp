#include "run/partial_folder.h"

#include <array>
#include <ctime>
#include <optional>

#include "base/errors.h"
#include "base/messages.h"

namespace du {

std::string LocalTimestamp(std::chrono::system_clock::time_point now) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
#ifdef _WIN32
  ::localtime_s(&local, &seconds);
#else
  ::localtime_r(&seconds, &local);
#endif
  std::array<char, 32> text{};
  std::strftime(text.data(), text.size(), "%Y%m%d-%H%M%S", &local);
  return text.data();
}

PartialFolder::PartialFolder(FolderView& parent, const std::string& path, const std::string& marker)
    : parent_(parent), path_(path), inside_(WithFinalSeparator(path)) {
  parent_.MakeFolder(path_);
  try {
    folder_ = parent_.OpenCopyingFolder(path_);
  } catch (...) {
    RemoveFolderQuietly();
    throw;
  }
  try {
    const std::unique_ptr<File> file = folder_->Open(Creates(std::string(kPartialFolderMarkerName)), OpenMode::kCreateNew);
    file->WriteAt(0, ConstByteSpan(reinterpret_cast<const Byte*>(marker.data()), marker.size()));
    // Durable with the folder's entries: after a power cut the marker still says whose the
    // folder is, so that it is cleared, or finished, as a folder of this program.
    file->Sync();
  } catch (...) {
    RemoveCreated();
    throw;
  }
}

PartialFolder::~PartialFolder() {
  if (!kept_) RemoveCreated();
}

std::string PartialFolder::Creates(const std::string& name) {
  created_.push_back(name);
  return inside_ + name;
}

void PartialFolder::RemoveMarker() { folder_->Remove(inside_ + std::string(kPartialFolderMarkerName)); }

void PartialFolder::CheckStillNamed() {
  const std::optional<FileStatus> named = parent_.Status(path_);
  const FileStatus made = *folder_->Status(inside_);
  if (!named || named->kind != FileStatus::Kind::kFolder || named->device != made.device || named->fileNumber != made.fileNumber) {
    throw DossierError(Substitute(Tr("the folder '{1}' was replaced by someone else while it was being filled"), {inside_}));
  }
}

void PartialFolder::RemoveCreated() {
  for (const std::string& name : created_) {
    try {
      folder_->Remove(inside_ + name);
    } catch (...) {
    }
  }
  RemoveFolderQuietly();
}

void PartialFolder::RemoveFolderQuietly() {
  try {
    parent_.RemoveFolder(path_);
  } catch (...) {
  }
}

std::string MarkerOf(FolderView& folder, const std::string& inside, std::size_t expected) {
  const std::unique_ptr<File> file = folder.Open(inside + std::string(kPartialFolderMarkerName), OpenMode::kRead);
  std::string said(expected + 1, '\0');
  said.resize(file->ReadAt(0, ByteSpan(reinterpret_cast<Byte*>(said.data()), said.size())));
  return said;
}

void RemoveLeftPartialFolders(FolderView& parent, const std::string& parentFolder, const std::string& prefix,
                              const std::string& marker) {
  for (const std::string& name : parent.ListFolder(parentFolder)) {
    if (!name.starts_with(prefix) || !name.ends_with(kPartialFolderSuffix)) continue;
    const std::string path = parentFolder + name;
    try {
      const std::optional<FileStatus> status = parent.Status(path);
      if (!status || status->kind != FileStatus::Kind::kFolder) continue;
      const std::unique_ptr<FolderView> left = parent.OpenCopyingFolder(path);
      const std::string inside = WithFinalSeparator(path);
      const std::vector<std::string> entries = left->ListFolder(inside);
      // Killed before its marker was created: an empty folder, which only goes while empty.
      if (entries.empty()) {
        parent.RemoveFolder(path);
        continue;
      }
      const std::string said = MarkerOf(*left, inside, marker.size());
      // A run killed while it wrote its marker leaves part of it (or none) in an otherwise
      // empty folder: that is one of ours too, and holds nothing to keep.
      const bool unwritten = entries.size() == 1 && marker.starts_with(said);
      if (said != marker && !unwritten) continue;
      for (const std::string& entry : entries) left->Remove(inside + entry);
      parent.RemoveFolder(path);
    } catch (const FileError&) {
      // Not one this program left, or not one it can clear: it stays.
    }
  }
}

}  // namespace du
