/*
 * Gives the tests temporary dossiers on disk, builders for record bytes, and ways to run a program
 * and capture what it leaves. A DossierFixture makes a dossier folder inside a TempFolder. A
 * StepRun collects the file operations that update steps stage and carries them out when it is
 * destroyed, so the disk shows the result only after that. The program runners send the output to
 * a temporary folder or a pipe, wait for the process to end, and return its exit status, its
 * output and its peak memory. Paths are UTF-8 strings that go through NativePath before they reach
 * the standard file library.
 */
#include "tests/test_support.h"

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#else
#include <fcntl.h>
#include <csignal>
#include <spawn.h>
#include <sys/resource.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>
// POSIX leaves this declaration to the program. It is handed to posix_spawn so that child
// processes see the current environment, including what EnvironmentVariable has set.
extern char** environ;
#endif

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "layouts/shared_records.h"

namespace du::test {

namespace {

#ifdef _WIN32
std::string SystemTemporaryFolder() { return Utf8Of(std::filesystem::temp_directory_path()); }
#else
// An empty TMPDIR counts as unset; used as it is, it would put the folders at the root of the file
// system.
std::string SystemTemporaryFolder() {
  const char* base = std::getenv("TMPDIR");
  return base != nullptr && *base != '\0' ? base : "/tmp";
}
#endif

}  // namespace

// The char8_t string tells the library that the bytes are UTF-8. A plain char string would be read
// in the active code page on Windows, and accented names could change.
std::filesystem::path NativePath(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

TempFolder::TempFolder() : TempFolder(SystemTemporaryFolder()) {}

#ifdef _WIN32
TempFolder::TempFolder(const std::string& parent) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = parent + (parent.ends_with('\\') ? "" : "\\") + "du-test-" + std::to_string(random());
    // create_directory returns false when the name is already taken, which leads to another random
    // name. Other failures throw from here.
    if (std::filesystem::create_directory(NativePath(candidate))) {
      path_ = candidate + "\\";
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}
#else
TempFolder::TempFolder(const std::string& parent) {
  std::string pattern = parent + "/du-test-XXXXXX";
  // mkdtemp creates the folder and writes the chosen name over the X characters, so it needs the
  // string's own writable buffer. The separator is added afterwards, as the pattern has to end
  // with the six X characters.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
  path_ = pattern + "/";
}
#endif

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The error_code form does not throw, which matters in a destructor: a file that cannot be
  // deleted must not end the test program.
  std::filesystem::remove_all(NativePath(path_), ignored);
}

DossierFixture::DossierFixture(std::string code) : dossier_(SystemFileSystem(), progress_) {
  dossier_.code = code;
  // The folder ends with a separator, so file names can be appended to it directly. For the code
  // ABC it is S-VRN.ABC inside the temporary folder.
  dossier_.folder = temp_.Path() + "S-VRN." + code + kFolderSeparator;
  std::filesystem::create_directories(NativePath(dossier_.folder));
}

StepRun::StepRun(const Dossier& dossier, Failure failure)
    : folder_(dossier.folder),
      change_(dossier.fs, dossier.folder, 1, CommitCopies::kWhole, dossier.listener),
      staged_(dossier, change_, dossier.progress),
      failure_(failure),
      exceptions_(std::uncaught_exceptions()) {}

// Applies the staged operations on a normal exit. Destructors are noexcept by default, so
// noexcept(false) is needed for a failed rename to reach the test as an exception instead of
// ending the program. Comparing with the count taken at construction tells a normal exit from
// unwinding: built at 0 and destroyed at 1 means that a step threw.
StepRun::~StepRun() noexcept(false) {
  if (std::uncaught_exceptions() == exceptions_) {
    Apply();
    return;
  }
  if (failure_ == kNothingLeft) return;  // the shadow files go with the change
  // With the other failure setting, what was staged before the exception is still applied. A
  // second exception leaving the destructor during unwinding would call std::terminate, so it is
  // swallowed here.
  try {
    Apply();
  } catch (...) {
    // Already failing: what the test finds on disk then tells.
  }
}

// Carries out the operations in the order in which they are handed over. A replacement has its new
// content in a shadow file, the final name plus a suffix, and the rename puts it over any file
// already there. Removing a file that does not exist is not an error.
void StepRun::Apply() {
  for (const CommitOperation& operation : change_.TakeOperations()) {
    const std::filesystem::path path = NativePath(folder_ + operation.name);
    if (operation.kind == CommitOperation::Kind::kReplace) {
      std::filesystem::rename(NativePath(folder_ + operation.name + std::string(kShadowSuffix)), path);
    } else {
      std::filesystem::remove(path);
    }
  }
}

StepScope DossierFixture::TradeDossier(std::string_view code) {
  // The du:: prefix is needed: inside this namespace the bare name is the function that builds a
  // record as a string. The record is zero except for its code.
  du::TradeDossierBytes record{};
  PutText(record, TradeDossierRecord::TradeDossierCode, code);
  return StepScope::OfTradeDossier(record);
}

void CopyFolder(const std::string& from, const std::string& to) {
  // Entry by entry: the library of the Windows build refuses to copy into a folder that exists.
  const std::filesystem::path source = NativePath(from);
  const std::filesystem::path target = NativePath(to);
  std::filesystem::create_directories(target);
  // A folder is visited before its contents, so the parent of each copied file already exists in
  // the target. copy_file throws if the target file is already there.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(source)) {
    const std::filesystem::path copy = target / std::filesystem::relative(entry.path(), source);
    if (entry.is_directory()) {
      std::filesystem::create_directories(copy);
    } else {
      std::filesystem::copy_file(entry.path(), copy);
    }
  }
}

void WriteFile(const std::string& path, const ByteString& bytes) {
  std::ofstream out(NativePath(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // One check covers both steps, since a stream that failed to open stays failed through the
  // write.
  if (!out) throw std::runtime_error("cannot write " + path);
}

ByteString ReadFile(const std::string& path) {
  std::ifstream in(NativePath(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return ByteString(std::istreambuf_iterator<char>(in), {});
}

bool FileExists(const std::string& path) { return std::filesystem::exists(NativePath(path)); }

// Looks at one level and reads each entry as a file, so it suits folders that hold plain files.
// SnapshotTree copes with subfolders, links and special files.
std::map<std::string, ByteString> Snapshot(const std::string& folder) {
  std::map<std::string, ByteString> files;
  for (const auto& entry : std::filesystem::directory_iterator(NativePath(folder))) {
    files[Utf8Of(entry.path().filename())] = ReadFile(Utf8Of(entry.path()));
  }
  return files;
}

std::map<std::string, ByteString> SnapshotTree(const std::string& folder) {
  std::map<std::string, ByteString> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(NativePath(folder))) {
    // The generic form uses forward slashes on both platforms, so the keys are the same
    // everywhere.
    const std::u8string relative = std::filesystem::relative(entry.path(), NativePath(folder)).generic_u8string();
    const std::string name(relative.begin(), relative.end());
    // A link and a FIFO, a socket or a device are never read: a FIFO would wait for a writer.
    entries[name] = entry.is_symlink()       ? ByteString("<link to ") + Utf8Of(std::filesystem::read_symlink(entry.path())) + ">"
                    : entry.is_directory()    ? ByteString("<folder>")
                    : !entry.is_regular_file() ? ByteString("<special>")
                                               : ReadFile(Utf8Of(entry.path()));
  }
  return entries;
}

ByteString Repeat(const ByteString& record, std::size_t count) {
  ByteString out;
  for (std::size_t i = 0; i < count; ++i) out += record;
  return out;
}

// Low byte first, whatever the machine's own order. 171 gives the bytes AB 00 in hexadecimal, and
// -1 gives FF FF; the unsigned copy keeps the shift from spreading the sign.
ByteString I16(std::int16_t value) {
  const auto bits = static_cast<std::uint16_t>(value);
  return {static_cast<char>(bits & 0xFF), static_cast<char>(bits >> 8)};
}

ByteString I32(std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  ByteString out;
  for (int i = 0; i < 4; ++i) out += static_cast<char>((bits >> (8 * i)) & 0xFF);
  return out;
}

// Cuts or pads with spaces to exactly the given width, counted in bytes, so an accented UTF-8
// letter takes two.
ByteString Text(std::string_view text, std::size_t width) {
  ByteString out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

// A 26-byte record: three 8-byte dates and two spaces. An empty second or third date repeats the
// first. Eight spaces are not empty, so a blank date can be passed explicitly.
ByteString ExerciseBytes(std::string_view date1, std::string_view date2, std::string_view date3) {
  return Text(date1, 8) + Text(date2.empty() ? date1 : date2, 8) + Text(date3.empty() ? date1 : date3, 8) + "  ";
}

ByteString TradeDossierBytes(std::string_view code, const std::vector<std::string>& paymentModes) {
  ByteString record(TradeDossierRecord::kLength, ' ');
  // Each entry has a 12-byte label followed by six zero bytes. Missing modes get a blank label,
  // and modes beyond the record's capacity are ignored. Each replacement is as long as what it
  // replaces, so later offsets stay valid.
  for (std::size_t k = 0; k < TradeDossierRecord::kPaymentModeCount; ++k) {
    const std::size_t at = TradeDossierRecord::PaymentModes.offset + k * PaymentModeEntry::kLength;
    record.replace(at, 12, Text(k < paymentModes.size() ? paymentModes[k] : "", 12));
    record.replace(at + 12, 6, ByteString(6, '\0'));
  }
  record.replace(TradeDossierRecord::TradeDossierCode.offset, 3, Text(code, 3));
  return record;
}

ByteString HeaderBytesWithVersion(std::int16_t version) {
  // 30 + 109 bytes put the version at offset 139, in a header of 141 bytes.
  return Text("Association des Amis du Parc", 30) + ByteString(109, ' ') + I16(version);
}

// Only a view of the caller's characters, which must outlive the span.
ConstByteSpan TextBytes(std::string_view text) {
  return {reinterpret_cast<const Byte*>(text.data()), text.size()};
}

ByteString JournalBytes(std::string_view code) { return Text(code, 2) + Text("Journal", 30) + I16(0); }

// Records are numbered from 0. With a length of 35, record 1, offset 32 and width 2 give bytes 67
// and 68. A start beyond the end of the file throws; a field that runs past the end comes back
// shorter.
ByteString FieldBytes(const ByteString& file, std::size_t length, std::size_t record, std::size_t offset,
                      std::size_t width) {
  return file.substr(record * length + offset, width);
}

#ifdef _WIN32
namespace {

// A program named without a folder is the one beside the test program.
std::wstring ProgramPath(const std::string& program) {
  const std::filesystem::path path = NativePath(program);
  if (path.has_parent_path()) return path.wstring();
  std::wstring self(32768, L'\0');
  self.resize(::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
  return (std::filesystem::path(self).parent_path() / path).wstring();
}

// One argument as the C run-time library splits a command line: quoted when it holds a space
// or a quote, with the backslashes before a quote doubled.
std::wstring QuotedArgument(const std::wstring& argument) {
  // An empty argument needs its quotes, or it would vanish from the command line.
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are special only before a quote: there they are doubled, and one more escapes
    // the quote itself. Before any other character they are copied as counted.
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  // The closing quote follows, so trailing backslashes are doubled as well; otherwise the last one
  // would escape it and the argument would run into the next.
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

HANDLE InheritableFile(const std::wstring& path) {
  // TRUE makes the handle inheritable, without which the child could not write to it. The caller
  // closes it.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create a capture file");
  return handle;
}

}  // namespace

RunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& workingFolder) {
  TempFolder capture;
  const std::string errorPath = capture.Path() + "stderr";
  const std::string outputPath = capture.Path() + "stdout";
  // dossier-update reads its command line raw, as the host application writes it: the
  // arguments joined by single spaces. Other programs get theirs quoted.
  const bool raw = program == DU_UPDATE_EXE;
  std::wstring commandLine = L"\"" + ProgramPath(program) + L"\"";
  for (const std::string& argument : arguments) {
    const std::wstring wide = NativePath(argument).wstring();
    commandLine += L" " + (raw ? wide : QuotedArgument(wide));
  }
  const HANDLE errorFile = InheritableFile(NativePath(errorPath).wstring());
  const HANDLE outputFile = InheritableFile(NativePath(outputPath).wstring());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = outputFile;
  startup.hStdError = errorFile;
  PROCESS_INFORMATION process{};
  const std::wstring folder = NativePath(workingFolder).wstring();
  // Under Wine a process start can fail once while the other shard's processes start beside
  // it; a few tries with a pause tell that apart from a program that cannot start at all.
  BOOL started = FALSE;
  DWORD startError = 0;
  for (DWORD attempt = 0; attempt < 5 && !started; ++attempt) {
    // Waits 200, 400, 600 and 800 milliseconds before the second to fifth tries, two seconds in
    // all.
    if (attempt > 0) ::Sleep(200 * attempt);
    // CreateProcessW may write into the command line, hence the modifiable buffer.
    started = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                               workingFolder.empty() ? nullptr : folder.c_str(), &startup, &process);
    // Saved at once, because later system calls can overwrite the last error.
    if (!started) startError = ::GetLastError();
  }
  ::CloseHandle(errorFile);
  ::CloseHandle(outputFile);
  if (!started) throw std::runtime_error("cannot start " + program + " (error " + std::to_string(startError) + ")");
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  ::GetExitCodeProcess(process.hProcess, &status);
  PROCESS_MEMORY_COUNTERS memory{};
  ::GetProcessMemoryInfo(process.hProcess, &memory, sizeof memory);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  // The captured files are read after the process has ended and before the capture folder is
  // deleted on return. Peak memory is converted from bytes to the kibibytes that Linux reports in
  // the POSIX version.
  return {static_cast<int>(status), ReadFile(errorPath), ReadFile(outputPath),
          static_cast<long>(memory.PeakWorkingSetSize / 1024)};
}
#else
RunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& workingFolder) {
  TempFolder capture;
  const std::string errorPath = capture.Path() + "stderr";
  const std::string outputPath = capture.Path() + "stdout";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Added after the two opens: the actions run in order, so a relative capture path is still
  // resolved from the folder of the test program.
  if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> pointers;
  // The pointers are taken once argv is complete, since a later insertion could move the strings.
  // The list ends with a null pointer, as the call requires.
  for (std::string& a : argv) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself, so errno is not consulted.
  if (spawned != 0) throw std::runtime_error("cannot start " + program + ": " + std::strerror(spawned));
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  // A program ended by a signal is reported as 128 plus the signal number, as shells do: 143 for
  // signal 15.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), ReadFile(errorPath),
          ReadFile(outputPath), usage.ru_maxrss};
}


// Like RunProgram, but standard output comes through a pipe, so the signal can be sent while the
// program is still running. Standard error goes to a file, which leaves a single stream to drain.
// If the trigger never shows, no signal is sent.
RunResult RunProgramAndSignal(const std::string& program, const std::vector<std::string>& arguments, int signal,
                              std::string_view trigger) {
  TempFolder capture;
  const std::string errorPath = capture.Path() + "stderr";
  int output[2];
  if (::pipe(output) != 0) throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  // The child keeps only descriptor 1, and the parent closes its own write end after the start.
  // The read loop sees the end of the output only when no write end is left open.
  posix_spawn_file_actions_addclose(&actions, output[0]);
  posix_spawn_file_actions_addclose(&actions, output[1]);
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> pointers;
  for (std::string& a : argv) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(output[1]);
  if (spawned != 0) {
    ::close(output[0]);
    throw std::runtime_error("cannot start " + program + ": " + std::strerror(spawned));
  }
  // Everything the program writes is read, up to its end; the signal goes once, as soon as
  // the trigger shows.
  std::string text;
  bool signalled = false;
  std::array<char, 4096> buffer{};
  for (;;) {
    const ssize_t n = ::read(output[0], buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer.data(), static_cast<std::size_t>(n));
    // The search covers all the text so far, so a trigger split between two reads is still found.
    // The child has not been waited for yet, so its process number cannot have passed to another
    // process.
    if (!signalled && text.find(trigger) != std::string::npos) {
      ::kill(pid, signal);
      signalled = true;
    }
  }
  ::close(output[0]);
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), ReadFile(errorPath), text, usage.ru_maxrss};
}

#endif

#ifndef _WIN32
bool RunningAsRoot() { return ::geteuid() == 0; }

// Runs the action in a forked child under another user, which needs root. Changes the action makes
// in memory are lost to the caller; files and the returned result remain. A failed fork, a refused
// switch, an exception or a fatal signal all give false.
bool AsOtherUser(const std::function<void()>& action) {
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // The order matters: after setuid the process would no longer have the right to change its
    // groups. _exit ends the child without running the exit handlers or flushing the buffers
    // copied from the test program.
    if (::setgroups(0, nullptr) != 0 || ::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0) ::_exit(2);
    try {
      action();
    } catch (...) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
#endif

RunResult RunUpdate(const std::string& code, const std::string& base) {
  // No window: the runs of the tests do not depend on the desktop they are started from.
  return RunProgram(DU_UPDATE_EXE, {"--no-window", code, base});
}

EnvironmentVariable::EnvironmentVariable(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
  // The old value is copied before Set, which may invalidate the pointer from getenv. A variable
  // that was not set leaves old_ without a value, and the destructor then removes it again.
  if (const char* old = std::getenv(name_.c_str())) old_ = old;
  Set(value);
}

EnvironmentVariable::~EnvironmentVariable() { Set(old_); }

#ifdef _WIN32
// An empty value removes the variable there.
void EnvironmentVariable::Set(const std::optional<std::string>& value) const {
  ::_putenv_s(name_.c_str(), value ? value->c_str() : "");
}
#else
void EnvironmentVariable::Set(const std::optional<std::string>& value) const {
  if (value) {
    ::setenv(name_.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}
#endif

}  // namespace du::test
