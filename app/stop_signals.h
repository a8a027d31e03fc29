// Stopping a batch from the keyboard or by the system: while an object of this class lives,
// SIGINT and SIGTERM (on Windows: Ctrl-C and Ctrl-Break in the console) only set a stop
// request, which the batch reads between dossiers; a second one ends the process as usual
// (every dossier's update is safe to interrupt). The handler does nothing but set the request.
#pragma once

#ifndef _WIN32
#include <csignal>
#endif

#include "run/batch.h"

namespace du {

class StopSignals {
 public:
  StopSignals();
  // Gives the signals their earlier handling back.
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // 0 until a signal came, then its number (Ctrl-C and Ctrl-Break count as SIGINT).
  const StopRequest& Request() const;

 private:
#ifndef _WIN32
  struct sigaction oldInterrupt_ {};
  struct sigaction oldTerminate_ {};
#endif
};

// The exit status of a run stopped by `signal`, as a shell tells a process it killed:
// 128 + the signal's number (130 for SIGINT, 143 for SIGTERM).
constexpr int ExitStatusOfSignal(int signal) { return 128 + signal; }

}  // namespace du
