// Dossiers for the crash and failure tests, and the means to run the update on them and
// compare the folders it leaves.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "base/path_syntax.h"
#include "records/file_system.h"
#include "tests/memory_file_system.h"
#include "tests/test_support.h"

namespace du::test {

struct CrashScenario {
  std::string name;
  std::function<void(const std::string& base)> write;  // writes dossier "ABC" into the base folder
};

// For the names of the tests of a scenario, and their messages: "sample dossier of version 0"
// becomes "SampleDossierOfVersion0".
std::string TestNameOf(const CrashScenario& scenario);
void PrintTo(const CrashScenario& scenario, std::ostream* out);

// Sample dossiers of the releases that take different paths through the stages, with two
// trade dossiers, three exercises and `records` records per file.
std::vector<CrashScenario> SampleScenarios(int records);
// A dossier folder with no file at all: every file the update reads is missing.
CrashScenario EmptyFolderScenario();
// A dossier holding what earlier runs and upgrades leave: old files beside filled new files,
// empty intermediate files, general accounts added again.
CrashScenario LeftoverScenario();

// A scenario's dossier, written once and copied for every run.
class PreparedDossier {
 public:
  explicit PreparedDossier(const CrashScenario& scenario);
  void CopyTo(const std::string& base) const;
  const std::string& Path() const { return source_.Path(); }  // the base folder that holds it
  static std::string FolderIn(const std::string& base) { return base + "S-VRN.ABC" + kFolderSeparator; }

 private:
  TempFolder source_;
};

// A scenario's dossier written once on disk and loaded into memory: every run starts from a
// copy of that memory state, which costs next to nothing.
class MemoryDossier {
 public:
  explicit MemoryDossier(const CrashScenario& scenario);
  std::unique_ptr<MemoryFileSystem> Copy() const { return std::make_unique<MemoryFileSystem>(prepared_); }
  // The base folder in memory, and the dossier folder in it.
  static std::string Base() { return std::string(1, kFolderSeparator) + "memory" + kFolderSeparator; }
  static std::string Folder() { return PreparedDossier::FolderIn(Base()); }

 private:
  MemoryFileSystem prepared_;
};

// Where the many runs of these tests write their dossiers: a memory file system when the
// machine has one, since only the order of operations matters to them, not the disk.
std::string ScratchParent();

// Runs the update of dossier "ABC" of `base` in-process on `fs`.
void RunInProcess(FileSystem& fs, const std::string& base);

struct FileState {
  ByteString bytes;
  unsigned mode = 0;  // permission bits
  bool operator==(const FileState&) const = default;
};
using FolderState = std::map<std::string, FileState>;

FolderState StateOf(const std::string& folder);
FolderState StateOf(MemoryFileSystem& fs, const std::string& folder);
// What differs between two folders, one line per file; "" when nothing does.
std::string Differences(const FolderState& expected, const FolderState& actual);

// The failure messages in what a run wrote to standard error (its lines that start with the
// program's name; the progress text comes before them).
int ErrorMessages(const std::string& errorOutput);

}  // namespace du::test
