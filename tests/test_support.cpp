/*
 * Builds dossier folders and raw record bytes for the tests, and runs programs while capturing
 * what they write. A fixture owns a temporary folder that disappears with it; tests fill it from
 * the byte builders, run a conversion or a child process, and read the result back as whole files.
 * File and process-start failures are thrown as exceptions, so a broken setup isn't taken for a
 * result. Child processes inherit the current environment, so an EnvironmentVariable must still be
 * alive when the program is started.
 */
#include "tests/test_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "layouts/shared_records.h"

extern char** environ;

namespace du::test {

namespace {

std::string SystemTemporaryFolder() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset; otherwise the pattern would begin at the root folder.
  return base != nullptr && *base != '\0' ? base : "/tmp";
}

}  // namespace

TempFolder::TempFolder() : TempFolder(SystemTemporaryFolder()) {}

TempFolder::TempFolder(const std::string& parent) {
  std::string pattern = parent + "/du-test-XXXXXX";
  // mkdtemp replaces the six X's in place, so it needs the string's own writable buffer, and the
  // pattern holds the real name afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
  path_ = pattern + "/";
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The overload with an error code reports a failed removal without throwing, which would end the
  // program from a destructor.
  std::filesystem::remove_all(path_, ignored);
}

// dossier_ is constructed from progress_, so progress_ must stay declared before it in the class.
DossierFixture::DossierFixture(std::string code) : dossier_(PosixFileSystem(), progress_) {
  dossier_.code = code;
  dossier_.folder = temp_.Path() + "S-VRN." + code + "/";
  std::filesystem::create_directories(dossier_.folder);
}

StepScope DossierFixture::TradeDossier(std::string_view code) {
  // The du:: prefix picks the record type; in this namespace the plain name is the builder
  // function. Bytes other than the code stay zero.
  du::TradeDossierBytes record{};
  PutText(record, TradeDossierRecord::TradeDossierCode, code);
  return StepScope::OfTradeDossier(record);
}

void WriteFile(const std::string& path, const ByteString& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

ByteString ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Throws on a file that can't be opened, so a missing file isn't mistaken for an empty one.
  if (!in) throw std::runtime_error("cannot read " + path);
  return ByteString(std::istreambuf_iterator<char>(in), {});
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

std::map<std::string, ByteString> Snapshot(const std::string& folder) {
  std::map<std::string, ByteString> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    files[entry.path().filename().string()] = ReadFile(entry.path().string());
  }
  return files;
}

std::map<std::string, ByteString> SnapshotTree(const std::string& folder) {
  std::map<std::string, ByteString> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = std::filesystem::relative(entry.path(), folder).string();
    // The marker lets an empty folder show up in a comparison too.
    entries[name] = entry.is_directory() ? ByteString("<folder>") : ReadFile(entry.path().string());
  }
  return entries;
}

ByteString Repeat(const ByteString& record, std::size_t count) {
  ByteString out;
  for (std::size_t i = 0; i < count; ++i) out += record;
  return out;
}

ByteString I16(std::int16_t value) {
  // Going through the unsigned type makes the shift independent of the sign: -4 becomes 0xFFFC and
  // is stored as FC FF.
  const auto bits = static_cast<std::uint16_t>(value);
  return {static_cast<char>(bits & 0xFF), static_cast<char>(bits >> 8)};
}

ByteString I32(std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  ByteString out;
  for (int i = 0; i < 4; ++i) out += static_cast<char>((bits >> (8 * i)) & 0xFF);
  return out;
}

ByteString Text(std::string_view text, std::size_t width) {
  // A text longer than the width is cut: "ABCD" in 3 bytes gives "ABC", and "C" gives "C" and two
  // spaces.
  ByteString out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

ByteString ExerciseBytes(std::string_view date1, std::string_view date2, std::string_view date3) {
  // An empty second or third date repeats the first. Three dates of 8 bytes and two spaces make
  // 26.
  return Text(date1, 8) + Text(date2.empty() ? date1 : date2, 8) + Text(date3.empty() ? date1 : date3, 8) + "  ";
}

ByteString TradeDossierBytes(std::string_view code, const std::vector<std::string>& paymentModes) {
  ByteString record(TradeDossierRecord::kLength, ' ');
  for (std::size_t k = 0; k < TradeDossierRecord::kPaymentModeCount; ++k) {
    const std::size_t at = TradeDossierRecord::PaymentModes.offset + k * PaymentModeEntry::kLength;
    // Slots beyond the given names get a blank name; each slot has 12 bytes of name followed by 6
    // zero bytes.
    record.replace(at, 12, Text(k < paymentModes.size() ? paymentModes[k] : "", 12));
    record.replace(at + 12, 6, ByteString(6, '\0'));
  }
  record.replace(TradeDossierRecord::TradeDossierCode.offset, 3, Text(code, 3));
  return record;
}

ByteString HeaderBytesWithVersion(std::int16_t version) {
  // 30 + 109 bytes put the version at offset 139.
  return Text("Association des Amis du Parc", 30) + ByteString(109, ' ') + I16(version);
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& workingFolder) {
  TempFolder capture;
  const std::string errorPath = capture.Path() + "stderr";
  const std::string outputPath = capture.Path() + "stdout";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Output goes to files rather than pipes, so a talkative child can't block on a full pipe while
  // the parent is waiting for it.
  posix_spawn_file_actions_addopen(&actions, 2, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // File actions run in the order they were added, so the capture paths are resolved before the
  // change of folder.
  if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> pointers;
  // The pointers refer into argv's strings, so argv must not change from here until the spawn. The
  // list has to end with a null pointer.
  for (std::string& a : argv) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself instead of setting errno.
  if (spawned != 0) throw std::runtime_error("cannot start " + program + ": " + std::strerror(spawned));
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  // A child ended by a signal gives 128 plus its number, as shells do: signal 9 gives 137. The
  // captured files are read before their folder is removed on return.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), ReadFile(errorPath),
          ReadFile(outputPath), usage.ru_maxrss};
}

RunResult RunUpdate(const std::string& code, const std::string& base) {
  // No window: the runs of the tests do not depend on the desktop they are started from.
  return RunProgram(DU_UPDATE_EXE, {"--no-window", code, base});
}

EnvironmentVariable::EnvironmentVariable(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
  // The old value is copied before Set, since changing the environment can invalidate the pointer
  // from getenv. A variable that was unset leaves old_ empty, and the destructor then unsets it
  // again.
  if (const char* old = std::getenv(name_.c_str())) old_ = old;
  Set(value);
}

EnvironmentVariable::~EnvironmentVariable() { Set(old_); }

void EnvironmentVariable::Set(const std::optional<std::string>& value) const {
  if (value) {
    ::setenv(name_.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

}  // namespace du::test
