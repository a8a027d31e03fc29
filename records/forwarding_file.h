// A file, and a file system, that pass every operation on to another one: a wrapper derives
// from them and overrides only what it changes, so a new operation of the seam reaches the
// file or file system beneath every wrapper without each of them spelling it out.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "records/file_system.h"

namespace du {

class ForwardingFile : public File {
 public:
  explicit ForwardingFile(std::unique_ptr<File> file) : file_(std::move(file)) {}

  std::size_t ReadAt(std::uint64_t offset, ByteSpan dst) override { return file_->ReadAt(offset, dst); }
  void WriteAt(std::uint64_t offset, ConstByteSpan src) override { file_->WriteAt(offset, src); }
  std::uint64_t Length() override { return file_->Length(); }
  void Sync() override { file_->Sync(); }
  void StartWriteBack() override { file_->StartWriteBack(); }
  bool TryLockExclusive() override { return file_->TryLockExclusive(); }
  LeaseTaken TryLease() override { return file_->TryLease(); }
  bool LeaseIntact() override { return file_->LeaseIntact(); }
  bool ImmutableOrAppendOnly() override { return file_->ImmutableOrAppendOnly(); }
  const std::string& Path() const override { return file_->Path(); }
  FileStatus Status() override { return file_->Status(); }

 protected:
  File& Inner() { return *file_; }

 private:
  std::unique_ptr<File> file_;
};

// A file system that passes every operation on to another one: a wrapper derives from it
// and overrides only what it changes, so a new operation of the seam, Capabilities included,
// reaches the file system beneath every wrapper without each of them spelling it out. (The
// files it opens are the wrapped file system's own; see ForwardingFile to wrap those too.)
class FileSystemWrapper : public FileSystem {
 public:
  explicit FileSystemWrapper(FileSystem& target) : target_(target) {}

  FileSystemCapabilities Capabilities() const override { return target_.Capabilities(); }
  std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override { return target_.Open(path, mode); }
  std::optional<FileStatus> Status(const std::string& path) override { return target_.Status(path); }
  void Remove(const std::string& path) override { target_.Remove(path); }
  void Rename(const std::string& from, const std::string& to) override { target_.Rename(from, to); }
  void CopyPermissions(const std::string& from, const std::string& to) override { target_.CopyPermissions(from, to); }
  void SyncFolder(const std::string& folder) override { target_.SyncFolder(folder); }
  void SyncAll(const std::string& folder) override { target_.SyncAll(folder); }
  std::vector<std::string> ListFolder(const std::string& folder) override { return target_.ListFolder(folder); }
  FolderAccess AccessToNames(const std::string& folder) override { return target_.AccessToNames(folder); }
  std::optional<WriteSpeed> MeasureWriting(const std::string& folder) override { return target_.MeasureWriting(folder); }

  // The file system beneath.
  FileSystem& Target() const { return target_; }

 private:
  FileSystem& target_;
};

}  // namespace du
