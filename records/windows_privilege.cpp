// Windows files carry access lists, not the owners and bits of the seam: no check of a file's
// owner applies, so the process counts as unprivileged there.
#include "records/file_system.h"

namespace du {

bool ProcessIsPrivileged() { return false; }

// Windows counts no limit of open handles that a run could meet.
void AllowManyOpenFiles() {}

}  // namespace du
