/*
 * Converts text between UTF-8 and UTF-16, and turns system error codes into one-line messages.
 * Both conversions call the Windows function twice, first to learn the length, then to fill a
 * string of that size. Invalid UTF-8 makes WideText throw, whereas a conversion that fails in
 * Utf8Text gives an empty string.
 */
#include "base/windows_text.h"

#include <windows.h>

#include <optional>
#include <utility>

#include "base/errors.h"
#include "base/messages.h"

namespace du {

namespace {

// UTF-8 to UTF-16; nothing when `text` is not valid UTF-8.
std::optional<std::wstring> WideOrNothing(std::string_view text) {
  // The Windows function fails on a size of 0, so without this an empty text would be taken for
  // invalid UTF-8.
  if (text.empty()) return std::wstring();
  const int size = static_cast<int>(text.size());
  const int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length);
  return wide;
}

}  // namespace

std::wstring WideText(std::string_view text, const FileOperation& operation, std::string_view what) {
  std::optional<std::wstring> wide = WideOrNothing(text);
  if (!wide) throw FileError(operation, std::string(what), Tr("the name is not valid UTF-8"));
  return std::move(*wide);
}

std::string Utf8Text(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string utf8(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

std::string SystemErrorText(unsigned long error) {
  wchar_t* buffer = nullptr;
  // The system allocates the text itself and stores its address in `buffer`, hence the cast of a
  // pointer to the pointer and the LocalFree below. Placeholders such as %1 stay as they are,
  // since no arguments are given.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
      reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = length > 0 && buffer != nullptr ? std::wstring(buffer, length) : std::wstring();
  if (buffer != nullptr) ::LocalFree(buffer);
  // The system's texts end with a full stop and a line break, and some hold line breaks.
  for (wchar_t& c : text) {
    if (c == L'\r' || c == L'\n') c = L' ';
  }
  while (!text.empty() && (text.back() == L' ' || text.back() == L'.')) text.pop_back();
  const std::string code = Substitute(Tr("error {1}"), {std::to_string(error)});
  // In English, code 5 reads "Access is denied (error 5)"; a code the system has no text for reads
  // "error" and its number alone.
  return text.empty() ? code : Utf8Text(text) + " (" + code + ")";
}

}  // namespace du
