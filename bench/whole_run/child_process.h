// Runs an executable as a child process and reports what the operating system saw of it.
#pragma once

#include <string>
#include <vector>

namespace du::bench {

struct ChildRun {
  int exitStatus = -1;       // the exit status, or -1 when the child did not exit normally
  double seconds = 0;        // wall time from the start of the child to its end
  double peakMiB = 0;        // its peak resident memory (ru_maxrss through wait4)
  std::string errorOutput;   // what it wrote to standard error
};

// Runs `program` with `arguments` and waits for it; standard output is discarded and standard
// error kept in `errorFile`. The benchmark's own peak resident size is reset first, because a
// new process inherits it as its starting peak.
ChildRun RunChild(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& errorFile);

}  // namespace du::bench
