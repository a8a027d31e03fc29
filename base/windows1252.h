// Windows-1252 texts as they appear in file names.
#pragma once

#include <string>
#include <string_view>

namespace du {

// Decodes Windows-1252 bytes to UTF-8. Bytes with no Windows-1252 character (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) map to the code point of the same value, as Latin-1 does.
std::string Windows1252ToUtf8(std::string_view bytes);

// Ends the run when a dossier or trade-dossier code could make a file name leave the
// dossier folder or be cut short: a "/", a "\" or a zero byte, and on Windows a ":" (a drive
// or another stream of the file). `what` names the code, in the user's language.
void CheckSafeCode(std::string_view code, std::string_view what);
// Whether CheckSafeCode lets `code` pass.
bool IsSafeCode(std::string_view code);

}  // namespace du
