// Windows: who holds a file is not asked of the system here; the refusals name the file alone.
#include "records/file_holders.h"

namespace du {

std::optional<std::vector<HoldingProcess>> LockHolders(const FileStatus& /*file*/) { return std::nullopt; }

std::vector<HoldingProcess> ProcessesWithFileOpen(const FileStatus& /*file*/, bool /*forWriting*/, bool* /*unseen*/) {
  return {};
}

}  // namespace du
