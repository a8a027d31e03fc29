// libFuzzer target for a whole dossier: the input is a dossier folder's files, packed as
// fuzz/dossier_container.h says, written into a fresh folder <temporary>/S-VRN.ABC/. On it run,
// as the programs run them: the check, dossier-inspect's listing of the folder, the update,
// and the update once more. Any of them may refuse the dossier with a DossierError (a
// FileError is one); anything else they throw, and any of these, is a fault that stops the
// fuzzer on the input:
//   - the check or the listing changes the folder;
//   - the update fails where the check found nothing that stops it, or the reverse;
//   - the folder after the update is not the one the check foretold, name for name and
//     length for length;
//   - after an update that succeeded, the next one does anything but find the dossier
//     current and leave it as it is.
// An input may also stop the first update at one of its operations, as a crash or a power cut
// would (fuzz/dossier_container.h); then the check, the listing and the two updates run on
// what it left, and the dossier must end as the same dossier updated without a stop does.
// Every folder is made under $TMPDIR (else /tmp), in one folder of this process that is
// removed at its end, or on a fault; each input's folder is removed after its runs. A folder
// that a crash left is removed by the next run.
//   make test-fuzz, or: build-fuzz/dossier-fuzz -max_len=32768 fuzz/corpus/dossier-fuzz
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "base/errors.h"
#include "fuzz/dossier_container.h"
#include "records/file_system.h"
#include "records/progress.h"
#include "records/published_file.h"
#include "run/command_line.h"
#include "run/dossier_check.h"
#include "run/dossier_run.h"
#include "run/migration.h"
#include "run/shadow_files.h"
#include "tests/fault_injection.h"
#include "tools/inspect_folder.h"

namespace {

namespace fs = std::filesystem;

const fs::path& ProcessFolder();

// A fault: told on standard error, then the fuzzer stops on the input, which it keeps. The
// folders of the input go first.
[[noreturn]] void Fault(const std::string& what) {
  std::fprintf(stderr, "dossier-fuzz: %s\n", what.c_str());
  std::fflush(stderr);
  std::error_code ignored;
  fs::remove_all(ProcessFolder(), ignored);
  __builtin_trap();
}

fs::path TemporaryFolder() {
  const char* temporary = std::getenv("TMPDIR");
  return temporary != nullptr && *temporary != '\0' ? temporary : "/tmp";
}

// A folder of this target in the temporary folder: this prefix, the process id, "-", a suffix.
constexpr std::string_view kFolderPrefix = "dossier-fuzz-";

// Removes the folders that processes of this target left when a sanitizer or a signal ended
// them (none of their own clean-up ran): those of a process that no longer runs.
void RemoveFoldersOfEndedRuns() {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(TemporaryFolder(), error)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(kFolderPrefix) || entry.is_symlink() || !entry.is_directory()) continue;
    const std::string_view rest = std::string_view(name).substr(kFolderPrefix.size());
    int pid = 0;
    const auto [end, bad] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    if (bad != std::errc() || end == rest.data() + rest.size() || *end != '-' || pid <= 0) continue;
    if (::kill(pid, 0) != 0 && errno == ESRCH) fs::remove_all(entry.path(), error);
  }
}

// This process's own folder under the temporary folder, removed when the process ends (the
// path is never destroyed, so that it outlives the other static objects at exit).
const fs::path& ProcessFolder() {
  static const fs::path* const folder = [] {
    RemoveFoldersOfEndedRuns();
    std::string pattern =
        (TemporaryFolder() / (std::string(kFolderPrefix) + std::to_string(::getpid()) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::fprintf(stderr, "dossier-fuzz: cannot create a folder under %s\n", TemporaryFolder().c_str());
      std::abort();
    }
    return new fs::path(pattern);
  }();
  static const bool removedAtExit = std::atexit([] {
    std::error_code ignored;
    fs::remove_all(*folder, ignored);
  }) == 0;
  static_cast<void>(removedAtExit);
  return *folder;
}

// Every entry under `folder` by its relative path: a file with its bytes, anything else
// with its kind.
std::map<std::string, std::string> Tree(const fs::path& folder) {
  std::map<std::string, std::string> tree;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().lexically_relative(folder).string();
    if (entry.is_symlink()) {
      tree[name] = "<link>";
    } else if (entry.is_regular_file()) {
      std::ifstream in(entry.path(), std::ios::binary);
      tree[name] = std::string(std::istreambuf_iterator<char>(in), {});
    } else {
      tree[name] = entry.is_directory() ? "<folder>" : "<other>";
    }
  }
  return tree;
}

// The regular files of the dossier folder with their lengths, as the check's `after` lists them.
std::map<std::string, std::uint64_t> RegularFiles(const fs::path& folder) {
  std::map<std::string, std::uint64_t> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.is_symlink() || !entry.is_regular_file()) continue;
    files[entry.path().filename().string()] = entry.file_size();
  }
  return files;
}

// Whether a failed update left the folder as it found it, but for the files an interrupted
// update had left under the update's own names, which any run removes before it starts.
bool LeftAsFound(const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after) {
  auto kept = before;
  std::erase_if(kept, [&](const auto& entry) {
    const std::string& name = entry.first;
    return !after.contains(name) && (name.ends_with(du::kShadowSuffix) || name.ends_with(du::kTemporarySuffix));
  });
  return kept == after;
}

std::string Listed(const std::map<std::string, std::uint64_t>& files) {
  std::string text;
  for (const auto& [name, length] : files) text += " " + name + "=" + std::to_string(length);
  return text;
}

// Runs `step`; true when it ended normally, false when it refused the dossier with a
// DossierError (whose message goes to `message`). Anything else it throws is a fault.
template <typename Step>
bool Refusable(const char* what, std::string& message, Step&& step) {
  try {
    step();
    return true;
  } catch (const du::DossierError& error) {
    message = error.what();
    return false;
  } catch (const std::exception& error) {
    Fault(std::string(what) + " threw something other than a DossierError: " + error.what());
  } catch (...) {
    Fault(std::string(what) + " threw something that is no std::exception");
  }
}

// Updates the dossier of `base` in a copy of it: the dossier folder it leaves, nothing when
// the update fails.
std::optional<std::map<std::string, std::string>> UpdatedInCopy(const fs::path& base) {
  const fs::path copy = ProcessFolder() / "uninterrupted";
  fs::remove_all(copy);
  fs::copy(base, copy, fs::copy_options::recursive);
  du::SilentProgress progress;
  du::DossierRun run;
  std::string message;
  const bool updated = Refusable("the update", message, [&] {
    du::UpdateDossier(du::SystemFileSystem(), progress, du::LocateDossier("ABC", copy.string() + "/"), du::DossierRunOptions{}, run);
  });
  std::optional<std::map<std::string, std::string>> folder;
  if (updated) folder = Tree(copy / "S-VRN.ABC");
  fs::remove_all(copy);
  return folder;
}

// Stops an update of the dossier of `base` at `interruption`; false when the update failed
// or ended first.
bool Interrupt(const fs::path& base, const du::fuzz::Interruption& interruption) {
  du::SilentProgress progress;
  du::DossierRun run;
  bool stopped = false;
  const auto before = Tree(base);
  std::string message;
  {
    du::test::FaultInjectingFileSystem faulty(du::SystemFileSystem());
    faulty.InjectAt(interruption.operation, interruption.powerCut ? du::test::Fault::kPowerCut : du::test::Fault::kCrash);
    const bool ended = Refusable("the update", message, [&] {
      try {
        du::UpdateDossier(faulty, progress, du::LocateDossier("ABC", base.string() + "/"), du::DossierRunOptions{}, run);
      } catch (const du::test::SimulatedCrash&) {
        stopped = true;
      }
    });
    // A stop that the run's clean-up met (which swallows whatever it meets) ended it too: what
    // that clean-up did not do stays undone, as after a crash.
    stopped = stopped || faulty.MutationCount() >= static_cast<std::int64_t>(interruption.operation);
    if (!ended && !stopped && !LeftAsFound(before, Tree(base))) Fault("a failed update changed the folder: " + message);
  }  // the files kept for a power cut go
  return stopped;
}

void RunOnDossier(const fs::path& base, const std::optional<du::fuzz::Interruption>& interruption) {
  const du::DossierLocation location = du::LocateDossier("ABC", base.string() + "/");
  const fs::path folder = location.folder;
  du::FileSystem& system = du::SystemFileSystem();
  du::SilentProgress progress;
  std::string message;

  std::optional<std::map<std::string, std::string>> uninterrupted;
  bool interrupted = false;
  if (interruption) {
    uninterrupted = UpdatedInCopy(base);
    interrupted = Interrupt(base, *interruption);
  }

  const auto before = Tree(base);
  du::CheckReport report;
  const bool checked = Refusable("the check", message, [&] {
    du::Dossier dossier(system, progress);
    dossier.code = location.code;
    dossier.folder = location.folder;
    report = du::CheckDossier(dossier);
  });
  Refusable("the listing", message, [&] {
    du::inspect::DossierCodeOf(system, location.folder);
    std::ostringstream listing;
    du::inspect::PrintFolderReport(du::inspect::InspectFolder(system, location.folder, location.code), 80, listing);
  });
  if (Tree(base) != before) Fault("the check or the listing changed the folder");

  du::DossierRun first;
  const bool updated = Refusable("the update", message, [&] {
    du::UpdateDossier(system, progress, location, du::DossierRunOptions{}, first);
  });
  if (!updated && !LeftAsFound(before, Tree(base))) Fault("a failed update changed the folder: " + message);
  if (checked) {
    const bool blocked = report.GetOutcome() == du::CheckReport::Outcome::kBlocked;
    if (blocked == updated) {
      Fault(updated ? "the update succeeded where the check found it would fail"
                    : "the update failed where the check found nothing to stop it: " + message);
    }
    const auto after = RegularFiles(folder);
    if (after != report.after) Fault("the check foretold" + Listed(report.after) + "\n  the update left" + Listed(after));
  }
  if (interrupted && uninterrupted) {
    if (!updated) Fault("the update after a stop failed where the same update without one succeeded: " + message);
    if (Tree(folder) != *uninterrupted) Fault("the update after a stop left another dossier than the same update without one");
  }

  const auto between = Tree(base);
  du::DossierRun second;
  const bool again = Refusable("the second update", message, [&] {
    du::UpdateDossier(system, progress, location, du::DossierRunOptions{}, second);
  });
  if (updated && again) {
    if (second.report.outcome != du::RunOutcome::kAlreadyCurrent) Fault("the update of an updated dossier did not find it current");
    if (Tree(base) != between) Fault("the update of an updated dossier changed its folder");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path base = ProcessFolder() / "base";
  fs::remove_all(base);
  fs::create_directories(base / "S-VRN.ABC");
  std::optional<du::fuzz::Interruption> interruption;
  for (const du::fuzz::PackedEntry& entry :
       du::fuzz::UnpackDossier(std::string_view(reinterpret_cast<const char*>(data), size), &interruption)) {
    const fs::path path = base / "S-VRN.ABC" / entry.name;
    std::error_code taken;  // a name given twice, once as a folder: the first stays
    if (entry.folder) {
      fs::create_directory(path, taken);
    } else if (!fs::is_directory(path, taken)) {
      std::ofstream(path, std::ios::binary | std::ios::trunc) << entry.data;
    }
  }
  RunOnDossier(base, interruption);
  fs::remove_all(base);
  return 0;
}
