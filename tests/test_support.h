// Small fixtures shared by the tests: a temporary dossier folder, whole-file reads and
// writes, record builders, and a run of the update in-process or as a child process.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "conversions/catalogue.h"
#include "conversions/dossier.h"
#include "run/staged_change.h"
#include "records/forwarding_file.h"
#include "base/path_syntax.h"

namespace du::test {

using ByteString = std::string;  // raw file or record bytes

// A UTF-8 path as the system's path type, and back: on Windows a std::string path would
// otherwise be read in the system's ANSI code page.
std::filesystem::path NativePath(const std::string& utf8);
std::string Utf8Of(const std::filesystem::path& path);

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder();
  // A fresh folder inside `parent` instead.
  explicit TempFolder(const std::string& parent);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& Path() const { return path_; }  // ends with the folder separator

 private:
  std::string path_;
};

// Steps called on a staged change of a dossier folder, which is put in place when the object
// goes (as the commit would, without its journal and flushes): `Steps(fixture)` as the
// argument of a step runs the step and leaves its files in the folder at the end of the
// statement. A step that throws leaves the folder as it was, unless the run is `kStopped`: what
// the steps staged before the failure is then put in place too, as an older release's run that
// published file by file and stopped there left it (the failures such a test injects come
// before the first write of a file, so each file it leaves is whole).
class StepRun {
 public:
  enum Failure { kNothingLeft, kStopped };
  explicit StepRun(const Dossier& dossier, Failure failure = kNothingLeft);
  ~StepRun() noexcept(false);
  StepRun(const StepRun&) = delete;
  StepRun& operator=(const StepRun&) = delete;
  operator StagedDossier&() { return staged_; }  // NOLINT(google-explicit-constructor)
  StagedChange& Change() { return change_; }

 private:
  void Apply();

  std::string folder_;
  StagedChange change_;
  StagedDossier staged_;
  Failure failure_;
  int exceptions_;
};

// A dossier folder "<base>/S-VRN.<code>/" inside a TempFolder, and a Dossier context for it
// on the real file system, so conversions can be called directly (through Steps()).
class DossierFixture {
 public:
  explicit DossierFixture(std::string code = "ABC");
  const std::string& Base() const { return temp_.Path(); }
  const std::string& Folder() const { return dossier_.folder; }
  std::string File(std::string_view name) const { return Folder() + std::string(name); }
  Dossier& Context() { return dossier_; }
  // The context of steps, on a change of the folder put in place at the end of the statement.
  StepRun Steps() { return StepRun(dossier_); }
  // The scope of a trade dossier of this code (3 Windows-1252 bytes), for the steps that
  // work on one trade dossier's files.
  static StepScope TradeDossier(std::string_view code);

 private:
  TempFolder temp_;
  SilentProgress progress_;
  Dossier dossier_;
};

// Copies everything under the folder `from` into the folder `to`, made when missing.
void CopyFolder(const std::string& from, const std::string& to);
void WriteFile(const std::string& path, const ByteString& bytes);
ByteString ReadFile(const std::string& path);
bool FileExists(const std::string& path);
// The names of the files of a folder, with their contents.
std::map<std::string, ByteString> Snapshot(const std::string& folder);
// Every entry under a folder, at any depth, by its path relative to the folder: a file with
// its contents, a folder as "<folder>", a link as "<link to TARGET>" (never followed) and any
// other entry as "<special>".
std::map<std::string, ByteString> SnapshotTree(const std::string& folder);

// `count` copies of a record, concatenated.
ByteString Repeat(const ByteString& record, std::size_t count);
// Little-endian bytes of a 16-bit and a 32-bit integer.
ByteString I16(std::int16_t value);
ByteString I32(std::int32_t value);
// A text of `width` bytes, padded with spaces.
ByteString Text(std::string_view text, std::size_t width);
// A 26-byte exercise record whose dates are all `date` ("dd/mm/yy").
ByteString ExerciseBytes(std::string_view date1, std::string_view date2 = {}, std::string_view date3 = {});
// A 542-byte trade-dossier record with this code and payment-mode names.
ByteString TradeDossierBytes(std::string_view code, const std::vector<std::string>& paymentModes = {});
// A 141-byte header with this data version.
ByteString HeaderBytesWithVersion(std::int16_t version);
// The bytes of a text, as a file's WriteAt takes them (they live as long as the text).
ConstByteSpan TextBytes(std::string_view text);
// A 34-byte journal record of the old releases: its code, the name "Journal", no flags.
ByteString JournalBytes(std::string_view code);
// The `width` bytes at `offset` of record `record` of a file of `length`-byte records.
ByteString FieldBytes(const ByteString& file, std::size_t length, std::size_t record, std::size_t offset,
                      std::size_t width);

struct RunResult {
  int exitStatus;
  std::string errorOutput;  // what the run wrote to standard error
  std::string output;       // what it wrote to standard output
  long peakMemoryKiB;       // its peak resident memory
};
// Runs an executable with these arguments and waits for it; in `workingFolder` when given.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& workingFolder = {});
#ifndef _WIN32
// Runs an executable as RunProgram does, its standard output read through a pipe, and sends
// it `signal` as soon as that output holds `trigger` (never when it does not).
RunResult RunProgramAndSignal(const std::string& program, const std::vector<std::string>& arguments, int signal,
                              std::string_view trigger);
#endif
// Runs the dossier-update executable on `code` in `base`, without its window.
RunResult RunUpdate(const std::string& code, const std::string& base);

// Sets an environment variable (or unsets it, with nothing) for the programs a test starts,
// and puts it back afterwards.
class EnvironmentVariable {
 public:
  EnvironmentVariable(std::string name, const std::optional<std::string>& value);
  ~EnvironmentVariable();
  EnvironmentVariable(const EnvironmentVariable&) = delete;
  EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

 private:
  void Set(const std::optional<std::string>& value) const;
  std::string name_;
  std::optional<std::string> old_;
};

#ifndef _WIN32
// The unprivileged user and group (as "nobody") that plays another user of a shared folder.
inline constexpr unsigned kOtherUser = 65534;
// Whether the tests run as root, as the attacks by another user need.
bool RunningAsRoot();
// Runs `action` in a child process as kOtherUser; true when it returned normally (false when
// it threw or failed). Only root can switch users.
bool AsOtherUser(const std::function<void()>& action);
#endif

// The real file system, every operation forwarded: a test derives from it and overrides only
// the operation it wants to break or watch.
class ForwardingFileSystem : public FileSystemWrapper {
 public:
  ForwardingFileSystem() : FileSystemWrapper(SystemFileSystem()) {}
};

}  // namespace du::test
