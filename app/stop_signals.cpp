#include "app/stop_signals.h"

#include <csignal>

#ifdef _WIN32
#include <windows.h>
#endif

namespace du {
namespace {

// The one thing a signal handler may touch: the request it sets. Lock-free (batch.h), so
// setting it from a handler is safe.
StopRequest stopRequest{0};

#ifdef _WIN32
// Runs on a thread of its own that the system starts. The first Ctrl-C or Ctrl-Break asks
// the batch to stop; the next one is left to the system, which ends the process.
BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  int expected = 0;
  return stopRequest.compare_exchange_strong(expected, SIGINT) ? TRUE : FALSE;
}
#else
// The first signal is the one the request keeps.
void OnStopSignal(int signal) {
  int expected = 0;
  stopRequest.compare_exchange_strong(expected, signal);
}
#endif

}  // namespace

#ifdef _WIN32
StopSignals::StopSignals() {
  stopRequest.store(0);
  ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}
StopSignals::~StopSignals() { ::SetConsoleCtrlHandler(OnConsoleControl, FALSE); }
#else
StopSignals::StopSignals() {
  stopRequest.store(0);
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // Calls under way go on after the handler; the handling falls back to the default after the
  // first signal, so that a second one ends the process.
  action.sa_flags = static_cast<int>(static_cast<unsigned>(SA_RESTART) | static_cast<unsigned>(SA_RESETHAND));
  ::sigaction(SIGINT, &action, &oldInterrupt_);
  ::sigaction(SIGTERM, &action, &oldTerminate_);
}

StopSignals::~StopSignals() {
  ::sigaction(SIGINT, &oldInterrupt_, nullptr);
  ::sigaction(SIGTERM, &oldTerminate_, nullptr);
}
#endif

const StopRequest& StopSignals::Request() const { return stopRequest; }

}  // namespace du
