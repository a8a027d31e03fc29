// The errors of a run. Every failure is thrown as one of these and caught only in main,
// which prints its one-line message and ends the run with exit status 1.
#pragma once

#include <stdexcept>
#include <string>

namespace du {

// A failure that is not tied to a system call: a bad code, a count too large, a lock held.
class DossierError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A failing file operation: names the operation, the file and the system's reason.
class FileError : public DossierError {
 public:
  FileError(const std::string& operation, const std::string& path, const std::string& reason)
      : DossierError("cannot " + operation + " '" + path + "': " + reason) {}
};

}  // namespace du
