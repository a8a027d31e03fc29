// Which other programs hold a file: a lock on it, or the file open. What the system can tell
// of this (on Linux, /proc) names the program and its process; what it cannot tell is no
// error, only an empty answer. Used to name who stands in the way of a run, never to decide
// whether a run may go on: the lock and the leases decide that.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/file_system.h"

namespace du {

struct HoldingProcess {
  std::uint64_t id = 0;       // the process id
  std::string program;        // its program's name, as the system gives it ("" when unknown)
  bool thisProcess = false;   // this very process (another run of it)

  bool operator==(const HoldingProcess&) const = default;
};

// The processes that hold a lock on the file `file` (its device and file number), this one
// included, in the order of their ids; nothing where the system does not tell.
std::optional<std::vector<HoldingProcess>> LockHolders(const FileStatus& file);

// The processes other than this one that have the file `file` open (`forWriting`: open for
// writing), in the order of their ids. `unseen` (when given) is set when some processes could
// not be looked into (those of other users, for a user who is not root).
std::vector<HoldingProcess> ProcessesWithFileOpen(const FileStatus& file, bool forWriting = false, bool* unseen = nullptr);

// "dossier-update (process 4242)", "process 4242" when the program is unknown; "" for none.
std::string ProcessesText(const std::vector<HoldingProcess>& processes);

}  // namespace du
