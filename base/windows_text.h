// Texts at the Windows boundary: the system's functions take UTF-16, the utility works in
// UTF-8, and the system describes its errors in words of the user's language.
#pragma once

#ifdef _WIN32

#include <string>
#include <string_view>

#include "base/file_operations.h"

namespace du {

// UTF-8 to UTF-16. Throws FileError naming `operation` and `what` when `text` is not valid
// UTF-8 (it then names no file the system could find).
std::wstring WideText(std::string_view text, const FileOperation& operation, std::string_view what);
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf8Text(std::wstring_view text);
// The system's description of an error code (GetLastError), as one line without a final
// full stop, followed by the code.
std::string SystemErrorText(unsigned long error);

}  // namespace du

#endif
