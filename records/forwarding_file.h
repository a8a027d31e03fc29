// A file that passes every operation on to another one: a wrapper derives from it and
// overrides only what it changes, so a new operation of the seam reaches the file beneath
// every wrapper without each of them spelling it out.
#pragma once

#include <memory>
#include <string>
#include <utility>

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
  const std::string& Path() const override { return file_->Path(); }
  FileStatus Status() override { return file_->Status(); }

 protected:
  File& Inner() { return *file_; }

 private:
  std::unique_ptr<File> file_;
};

}  // namespace du
