// The Windows side of the executable: its command line as the host passes it, and the
// console it was started from.
#pragma once

#ifdef _WIN32

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace du {

// The program's arguments from the process's command line (GetCommandLineW): the options as
// Windows splits them, then the dossier's command-line text, taken raw, as one argument when
// there is one. Throws UsageError as ParseProgramOptions does.
std::vector<std::string> WindowsProgramArguments();

// The executable is a desktop program: started by the host application it has no console
// and shows none. Started from a console, it writes its messages there; with its output
// redirected, to the file or pipe given. While an object of this class lives, standard
// output and standard error go there as UTF-8, or as UTF-16 to a console.
class ConsoleStreams {
 public:
  ConsoleStreams();
  ~ConsoleStreams();
  ConsoleStreams(const ConsoleStreams&) = delete;
  ConsoleStreams& operator=(const ConsoleStreams&) = delete;

 private:
  class HandleBuffer;
  std::unique_ptr<HandleBuffer> output_;
  std::unique_ptr<HandleBuffer> error_;
  std::streambuf* oldOutput_ = nullptr;
  std::streambuf* oldError_ = nullptr;
};

}  // namespace du

#endif
