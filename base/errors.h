// The errors of a run. Every failure is thrown as one of these and caught only in main,
// which prints its one-line message and ends the run with exit status 1.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

#include "base/file_operations.h"

namespace du {

// A failure that is not tied to a system call: a bad code, a count too large, a lock held.
class DossierError : public std::runtime_error {
 public:
  // `file`: the file the failure concerns, where one does.
  explicit DossierError(const std::string& message, std::string file = {})
      : std::runtime_error(message), file_(std::move(file)) {}
  const std::string& File() const { return file_; }

 private:
  std::string file_;
};

// A failing file operation: names the operation, the file and the reason (the system's, in
// the user's language, or the update's own), in one sentence of the user's language.
class FileError : public DossierError {
 public:
  FileError(const FileOperation& operation, const std::string& path, const std::string& reason)
      : DossierError(operation.Message(path, reason), path) {}
};

// Arguments that cannot be run: main prints the message, then the usage, and exits 1.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace du
