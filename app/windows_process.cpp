#include "app/windows_process.h"

#include <windows.h>
#include <shellapi.h>

#include <iostream>
#include <streambuf>

#include "run/command_line.h"
#include "app/program_options.h"
#include "base/windows_text.h"

namespace du {

std::vector<std::string> WindowsProgramArguments() {
  // The options as Windows splits any command line; then the dossier's words as the host
  // application wrote them, which may hold spaces without quotes.
  const wchar_t* commandLine = ::GetCommandLineW();
  int count = 0;
  wchar_t** words = ::CommandLineToArgvW(commandLine, &count);
  std::vector<std::string> arguments;
  for (int i = 1; i < count && words != nullptr; ++i) arguments.push_back(Utf8Text(words[i]));
  if (words != nullptr) ::LocalFree(words);
  const ProgramOptions options = ParseProgramOptions(arguments, DossierWords::kRaw);
  if (options.help || options.version || options.dossierArguments.empty()) return arguments;
  const std::size_t optionWords = arguments.size() - options.dossierArguments.size();
  arguments.resize(optionWords);
  arguments.push_back(RawDossierText(Utf8Text(commandLine), optionWords));
  return arguments;
}

// Writes whole lines to a handle: UTF-16 to a console, the UTF-8 bytes to anything else.
class ConsoleStreams::HandleBuffer final : public std::streambuf {
 public:
  explicit HandleBuffer(HANDLE handle) : handle_(handle) {
    DWORD mode = 0;
    console_ = ::GetConsoleMode(handle_, &mode) != 0;
  }
  ~HandleBuffer() override { Flush(); }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    pending_ += traits_type::to_char_type(c);
    if (pending_.back() == '\n') Flush();
    return c;
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    pending_.append(text, static_cast<std::size_t>(count));
    if (pending_.find('\n') != std::string::npos) Flush();
    return count;
  }
  int sync() override {
    Flush();
    return 0;
  }

 private:
  // What cannot be written is dropped: there is nowhere left to report it.
  void Flush() {
    if (pending_.empty()) return;
    DWORD written = 0;
    if (console_) {
      const std::wstring wide = WideOf(pending_);
      ::WriteConsoleW(handle_, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    } else {
      ::WriteFile(handle_, pending_.data(), static_cast<DWORD>(pending_.size()), &written, nullptr);
    }
    pending_.clear();
  }
  static std::wstring WideOf(const std::string& text) {
    const int size = static_cast<int>(text.size());
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(length, 0)), L'\0');
    if (length > 0) ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
  }

  HANDLE handle_;
  bool console_ = false;
  std::string pending_;
};

namespace {

bool IsUsable(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// The handle a standard stream writes to: the one the parent gave, or the console of the
// parent process once attached to it; null when there is neither.
HANDLE StreamHandle(DWORD which, bool attached) {
  HANDLE handle = ::GetStdHandle(which);
  if (IsUsable(handle)) return handle;
  if (!attached) return nullptr;
  handle = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  ::SetStdHandle(which, handle);
  return handle;
}

}  // namespace

ConsoleStreams::ConsoleStreams() {
  // Fails when the parent has no console (the host application, the Explorer): then only
  // handles the parent passed on are written to.
  const bool attached = ::AttachConsole(ATTACH_PARENT_PROCESS) != 0;
  if (HANDLE handle = StreamHandle(STD_OUTPUT_HANDLE, attached)) {
    output_ = std::make_unique<HandleBuffer>(handle);
    oldOutput_ = std::cout.rdbuf(output_.get());
  }
  if (HANDLE handle = StreamHandle(STD_ERROR_HANDLE, attached)) {
    error_ = std::make_unique<HandleBuffer>(handle);
    oldError_ = std::cerr.rdbuf(error_.get());
  }
}

ConsoleStreams::~ConsoleStreams() {
  std::cout.flush();
  std::cerr.flush();
  if (output_) std::cout.rdbuf(oldOutput_);
  if (error_) std::cerr.rdbuf(oldError_);
}

}  // namespace du
