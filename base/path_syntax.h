// How paths are spelled on the system the utility runs on: which characters separate
// folders, and which a single file name must never hold.
#pragma once

#include <string_view>

namespace du {

#ifdef _WIN32
// Windows takes both "/" and "\" between folders; "\" is its own. A ":" in a name would
// name a drive or another stream of the file.
inline constexpr std::string_view kFolderSeparators = "/\\";
inline constexpr char kFolderSeparator = '\\';
inline constexpr std::string_view kCharactersNotInNames{"/\\:\0", 4};
#else
inline constexpr std::string_view kFolderSeparators = "/";
inline constexpr char kFolderSeparator = '/';
inline constexpr std::string_view kCharactersNotInNames{"/\0", 2};
#endif

// True when `name` names one entry of a folder: not empty, not "." or "..", and without a
// separator or another character that would make it reach elsewhere.
constexpr bool IsPlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of(kCharactersNotInNames) == std::string_view::npos;
}

}  // namespace du
