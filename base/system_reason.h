// The system's text for an error number, as the C library gives it in the user's language
// (once InitMessages has set the language of messages). Every file system says its reasons
// through it, the disk's and those that play one (in memory, for a dry run).
#pragma once

#include <string>

namespace du {

// Safe to call from several threads.
std::string SystemReason(int error);

}  // namespace du
