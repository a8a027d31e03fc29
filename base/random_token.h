// Parts of names that nobody can guess, for the files and folders the update creates in
// folders that other users may write (a report's temporary file, a backup's partial folder).
#pragma once

#include <string>

namespace du {

// 16 hexadecimal digits from the system's random source.
std::string RandomToken();

}  // namespace du
