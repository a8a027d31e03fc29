// The operations on files that a failure names, each as the whole sentence a person reads:
// "{1}" stands for the file, "{2}" for the reason (the system's, or the update's own), and
// "{3}" for the first file of an operation on two. Whole sentences, so that each language
// builds its own ("impossible d'ouvrir « ... » : ...").
#pragma once

#include <string>
#include <string_view>

#include "base/messages.h"

namespace du {

class FileOperation {
 public:
  explicit constexpr FileOperation(const char* pattern) : pattern_(pattern) {}

  // The operation whose first file is `other` ("rename '{3}' to '{1}'"). The operation keeps
  // a view of `other`: it is made where the failure is thrown, never stored.
  constexpr FileOperation On(std::string_view other) const {
    FileOperation operation(pattern_);
    operation.other_ = other;
    return operation;
  }

  // The sentence for `path` and `reason`, in the user's language.
  std::string Message(std::string_view path, std::string_view reason) const {
    return Substitute(Tr(pattern_), {path, reason, other_});
  }

 private:
  const char* pattern_;
  std::string_view other_;
};

namespace op {

inline constexpr FileOperation kOpen{TrLater("cannot open '{1}': {2}")};
inline constexpr FileOperation kCreate{TrLater("cannot create '{1}': {2}")};
inline constexpr FileOperation kRead{TrLater("cannot read '{1}': {2}")};
inline constexpr FileOperation kWrite{TrLater("cannot write '{1}': {2}")};
inline constexpr FileOperation kFlush{TrLater("cannot flush '{1}': {2}")};
inline constexpr FileOperation kLock{TrLater("cannot lock '{1}': {2}")};
inline constexpr FileOperation kDelete{TrLater("cannot delete '{1}': {2}")};
inline constexpr FileOperation kLookFor{TrLater("cannot look for '{1}': {2}")};
inline constexpr FileOperation kReadLength{TrLater("cannot read the length of '{1}': {2}")};
inline constexpr FileOperation kReadStatus{TrLater("cannot read the status of '{1}': {2}")};
inline constexpr FileOperation kReadPermissions{TrLater("cannot read the permissions of '{1}': {2}")};
inline constexpr FileOperation kSetPermissions{TrLater("cannot set the permissions of '{1}': {2}")};
inline constexpr FileOperation kSetOwner{TrLater("cannot set the owner of '{1}': {2}")};
// The name given first, when it cannot be used; then the two names.
inline constexpr FileOperation kRename{TrLater("cannot rename '{1}': {2}")};
inline constexpr FileOperation kRenameTo{TrLater("cannot rename '{3}' to '{1}': {2}")};
inline constexpr FileOperation kSwapNames{TrLater("cannot swap the names of '{1}': {2}")};
inline constexpr FileOperation kSwapNamesWith{TrLater("cannot swap the names of '{3}' and '{1}': {2}")};
inline constexpr FileOperation kLink{TrLater("cannot link '{1}': {2}")};
inline constexpr FileOperation kLinkAs{TrLater("cannot link '{3}' as '{1}': {2}")};
inline constexpr FileOperation kShareBlocksWith{TrLater("cannot share the blocks of '{3}' with '{1}': {2}")};
inline constexpr FileOperation kCreateLink{TrLater("cannot create the link '{1}': {2}")};
inline constexpr FileOperation kCreateFifo{TrLater("cannot create the FIFO '{1}': {2}")};

inline constexpr FileOperation kOpenFolder{TrLater("cannot open the folder '{1}': {2}")};
inline constexpr FileOperation kCreateFolder{TrLater("cannot create the folder '{1}': {2}")};
inline constexpr FileOperation kRemoveFolder{TrLater("cannot remove the folder '{1}': {2}")};
inline constexpr FileOperation kListFolder{TrLater("cannot list the folder '{1}': {2}")};
inline constexpr FileOperation kFlushFolder{TrLater("cannot flush the folder '{1}': {2}")};
inline constexpr FileOperation kFlushFileSystem{TrLater("cannot flush the file system of '{1}': {2}")};
inline constexpr FileOperation kReadFreeSpace{TrLater("cannot read the free space of '{1}': {2}")};

inline constexpr FileOperation kCreateScratch{TrLater("cannot create a scratch file in '{1}': {2}")};
inline constexpr FileOperation kReadScratch{TrLater("cannot read a scratch file in '{1}': {2}")};
inline constexpr FileOperation kWriteScratch{TrLater("cannot write a scratch file in '{1}': {2}")};
inline constexpr FileOperation kReadScratchLength{TrLater("cannot read the length of a scratch file in '{1}': {2}")};
inline constexpr FileOperation kReadScratchStatus{TrLater("cannot read the status of a scratch file in '{1}': {2}")};

// Those that only Windows names.
inline constexpr FileOperation kLookAt{TrLater("cannot look at '{1}': {2}")};
inline constexpr FileOperation kReadKind{TrLater("cannot read the kind of '{1}': {2}")};
inline constexpr FileOperation kEmpty{TrLater("cannot empty '{1}': {2}")};
inline constexpr FileOperation kOpenForFlushing{TrLater("cannot open for flushing '{1}': {2}")};
inline constexpr FileOperation kShow{TrLater("cannot show {1}: {2}")};
inline constexpr FileOperation kCopy{TrLater("cannot copy '{1}': {2}")};
inline constexpr FileOperation kCopyTo{TrLater("cannot copy '{3}' to '{1}': {2}")};
inline constexpr FileOperation kFindTemporaryFolder{TrLater("cannot find the folder for temporary files '{1}': {2}")};

inline constexpr FileOperation kOpenLog{TrLater("cannot open the log '{1}': {2}")};
inline constexpr FileOperation kWriteReport{TrLater("cannot write the report '{1}': {2}")};

}  // namespace op
}  // namespace du
