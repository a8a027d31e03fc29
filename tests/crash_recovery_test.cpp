// A run stopped at any point, by a crash, a power cut or a failing disk, leaves the dossier
// so that the next run gives exactly what one uninterrupted run gives: nothing lost, nothing
// left over.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>

#include "run/migration.h"
#include "run/commit_journal.h"
#include "records/published_file.h"
#include "base/errors.h"
#include "tests/memory_file_system.h"
#include "tests/crash_scenarios.h"
#include "tests/fault_injection.h"
#include "tests/test_support.h"

namespace du {
namespace {

using test::CrashScenario;
using test::Fault;
using test::FaultInjectingFileSystem;
using test::SimulatedCrash;

// A snapshot of the dossier that shares its files, as `cp -al` and rsnapshot take them: a
// hard link to every file in a backup folder beside it. The update changes no byte of them.
class LinkedBackup {
 public:
  LinkedBackup(MemoryFileSystem& fs, const std::string& base)
      : fs_(fs), folder_(base + "backup" + kFolderSeparator), files_(test::StateOf(fs, test::PreparedDossier::FolderIn(base))) {
    fs_.MakeFolder(folder_);
    for (const auto& [name, file] : files_) fs_.Link(test::PreparedDossier::FolderIn(base) + name, folder_ + name);
  }
  // "" when every file of the backup holds what it held when it was taken.
  std::string Damage() const {
    std::string damage;
    for (const auto& [name, file] : test::StateOf(fs_, folder_)) {
      if (files_.at(name).bytes != file.bytes) damage += "the backup's '" + name + "' changed; ";
    }
    return damage;
  }

 private:
  MemoryFileSystem& fs_;
  std::string folder_;
  test::FolderState files_;
};

// The uninterrupted run: the resulting folder and the mutating operations it took.
struct Reference {
  test::FolderState result;
  std::vector<test::Mutation> log;
};

Reference Uninterrupted(const test::MemoryDossier& dossier) {
  const std::unique_ptr<MemoryFileSystem> fs = dossier.Copy();
  const LinkedBackup backup(*fs, dossier.Base());
  FaultInjectingFileSystem counting(*fs);
  test::RunInProcess(counting, dossier.Base());
  EXPECT_EQ(backup.Damage(), "");
  return {test::StateOf(*fs, dossier.Folder()), counting.Log()};
}

// The same on disk, for the tests that need the real file system.
Reference UninterruptedOnDisk(const test::PreparedDossier& dossier) {
  test::TempFolder base(test::ScratchParent());
  dossier.CopyTo(base.Path());
  FaultInjectingFileSystem counting;
  test::RunInProcess(counting, base.Path());
  return {test::StateOf(dossier.FolderIn(base.Path())), counting.Log()};
}

// Stops a run at mutation `k` with `fault`, then runs again, and returns how the result
// differs from the reference ("" when it does not). Each run starts from a copy of the
// dossier's memory state.
std::string InterruptAndRerun(const test::MemoryDossier& dossier, const Reference& reference, std::int64_t k,
                              Fault fault) {
  const std::unique_ptr<MemoryFileSystem> fs = dossier.Copy();
  const LinkedBackup backup(*fs, dossier.Base());
  FaultInjectingFileSystem faulty(*fs);
  faulty.InjectAt(k, fault);
  const std::string where = std::string(test::FaultName(fault)) + " at mutation " + std::to_string(k) + " (" +
                            reference.log[static_cast<std::size_t>(k - 1)].kind + " " +
                            reference.log[static_cast<std::size_t>(k - 1)].path + ")";
  try {
    test::RunInProcess(faulty, dossier.Base());
    return where + ": the run did not stop";
  } catch (const SimulatedCrash&) {
    if (fault != Fault::kCrash && fault != Fault::kPowerCut) return where + ": crashed instead of failing";
  } catch (const FileError& error) {
    if (fault == Fault::kCrash || fault == Fault::kPowerCut) return where + ": failed instead of crashing";
    if (std::string(error.what()).find(faulty.FaultPath()) == std::string::npos) {
      return where + ": the message does not name the file: " + error.what();
    }
  }
  try {
    FaultInjectingFileSystem healthy(*fs);
    test::RunInProcess(healthy, dossier.Base());
  } catch (const std::exception& error) {
    return where + ": the next run failed: " + error.what();
  }
  const std::string differences =
      test::Differences(reference.result, test::StateOf(*fs, dossier.Folder())) + backup.Damage();
  return differences.empty() ? "" : where + ": " + differences;
}

enum class Coverage {
  kEveryFaultAtEveryPoint,
  kOneFaultAtEveryPoint,  // the faults take turns: mutation k meets fault k modulo their number
};

// Interrupts runs of the scenario at every mutation of its uninterrupted run.
void CheckEveryPoint(const CrashScenario& scenario, const std::vector<Fault>& faults, Coverage coverage) {
  const test::MemoryDossier dossier(scenario);
  const Reference reference = Uninterrupted(dossier);
  const auto n = static_cast<std::int64_t>(reference.log.size());
  ASSERT_GT(n, 0);
  int runs = 0;
  int failures = 0;
  const auto check = [&](std::int64_t k, Fault fault) {
    ++runs;
    const std::string problem = InterruptAndRerun(dossier, reference, k, fault);
    if (!problem.empty() && ++failures <= 5) ADD_FAILURE() << scenario.name << ": " << problem;
  };
  for (std::int64_t k = 1; k <= n; ++k) {
    if (coverage == Coverage::kOneFaultAtEveryPoint) {
      check(k, faults[static_cast<std::size_t>(k) % faults.size()]);
    } else {
      for (const Fault fault : faults) check(k, fault);
    }
  }
  EXPECT_EQ(failures, 0) << scenario.name;
  std::cout << "[          ] " << scenario.name << ": N = " << n << " mutations, " << runs << " interrupted runs\n";
}

std::vector<CrashScenario> SmallScenarios() {
  std::vector<CrashScenario> scenarios = test::SampleScenarios(2);
  scenarios.push_back(test::EmptyFolderScenario());
  scenarios.push_back(test::LeftoverScenario());
  return scenarios;
}

const std::vector<Fault> kEveryFault{Fault::kCrash, Fault::kPowerCut, Fault::kDiskFull, Fault::kIoError,
                                     Fault::kAccessDenied};

std::string ScenarioName(const testing::TestParamInfo<CrashScenario>& scenario) {
  return test::TestNameOf(scenario.param);
}

// One test per scenario, so that the tests of several scenarios run at once.
class CrashRecoveryFaults : public testing::TestWithParam<CrashScenario> {};
class CrashRecoveryFaultsLong : public testing::TestWithParam<CrashScenario> {};
class CrashRecoveryOnMemory : public testing::TestWithParam<CrashScenario> {};

// A crash, a power cut or a failing operation at any mutation: a crash leaves the dossier
// for the next run, a failure ends the run with a message naming the file, and in every case
// the next run gives the uninterrupted result. Each mutation meets one of the faults here;
// the long suite puts every fault at every mutation.
TEST_P(CrashRecoveryFaults, AFaultAtEveryMutationConvergesToTheUninterruptedResult) {
  CheckEveryPoint(GetParam(), {Fault::kCrash, Fault::kDiskFull, Fault::kPowerCut, Fault::kIoError},
                  Coverage::kOneFaultAtEveryPoint);
}

INSTANTIATE_TEST_SUITE_P(SmallDossiers, CrashRecoveryFaults, testing::ValuesIn(SmallScenarios()), ScenarioName);

TEST_P(CrashRecoveryFaultsLong, EveryFaultAtEveryMutationConvergesToTheUninterruptedResult) {
  CheckEveryPoint(GetParam(), kEveryFault, Coverage::kEveryFaultAtEveryPoint);
}

INSTANTIATE_TEST_SUITE_P(SmallDossiers, CrashRecoveryFaultsLong, testing::ValuesIn(SmallScenarios()), ScenarioName);
// Larger dossiers: every file holds about twenty records.
INSTANTIATE_TEST_SUITE_P(LargerDossiers, CrashRecoveryFaultsLong, testing::ValuesIn(test::SampleScenarios(20)),
                         ScenarioName);

// The loops above trust the memory file system: an uninterrupted run on it takes the same
// operations, in the same order, and leaves the same files with the same permission bits as
// a run on the disk.
TEST_P(CrashRecoveryOnMemory, ARunTakesTheSameStepsAndGivesTheSameResultAsOnDisk) {
  const test::PreparedDossier onDisk(GetParam());
  const test::MemoryDossier inMemory(GetParam());
  test::TempFolder base(test::ScratchParent());
  onDisk.CopyTo(base.Path());
  FaultInjectingFileSystem disk;
  test::RunInProcess(disk, base.Path());
  const Reference memory = Uninterrupted(inMemory);
  test::FolderState expected = memory.result;
  test::FolderState actual = test::StateOf(onDisk.FolderIn(base.Path()));
#ifdef _WIN32
  // Windows keeps no permission bits: the modes its stat shows are made up from attributes,
  // and the memory keeps those the files were loaded with. Only the bytes are compared.
  for (test::FolderState* state : {&expected, &actual}) {
    for (auto& [name, file] : *state) file.mode = 0;
  }
#endif
  EXPECT_EQ(test::Differences(actual, expected), "");
  const auto steps = [](const std::vector<test::Mutation>& log, const std::string& root) {
    std::vector<std::string> lines;
    const auto relative = [&](const std::string& path) { return path.starts_with(root) ? path.substr(root.size()) : path; };
    for (const test::Mutation& m : log) {
#ifdef _WIN32
      // Windows opens the header for writing, which keeps a second run from opening it before
      // this one locks it; the memory, which renames over open files, opens it for reading.
      if (m.kind == "open" && m.path.ends_with("S-VRN_NM.ABC")) continue;
#endif
      lines.push_back(m.kind + " " + relative(m.from) + " " + relative(m.path));
    }
    return lines;
  };
  EXPECT_EQ(steps(disk.Log(), base.Path()), steps(memory.log, inMemory.Base()));
}

INSTANTIATE_TEST_SUITE_P(SmallDossiers, CrashRecoveryOnMemory, testing::ValuesIn(SmallScenarios()), ScenarioName);

// The run that finishes an interrupted commit can itself be interrupted, at any point: a
// power cut at every `stride`-th mutation of the commit, then at every mutation of the run
// that finishes it.
void CheckInterruptedFinish(const CrashScenario& scenario, std::int64_t stride) {
  const test::MemoryDossier dossier(scenario);
  const Reference reference = Uninterrupted(dossier);
  const auto n = static_cast<std::int64_t>(reference.log.size());
  std::int64_t commitStart = 0;
  while (commitStart < n && reference.log[static_cast<std::size_t>(commitStart)].kind != "sync-all") ++commitStart;
  ASSERT_LT(commitStart, n);
  int runs = 0;
  for (std::int64_t k = commitStart + 1; k <= n; k += stride) {
    for (std::int64_t j = 1;; ++j) {
      const std::unique_ptr<MemoryFileSystem> fs = dossier.Copy();
      FaultInjectingFileSystem first(*fs);
      first.InjectAt(k, Fault::kPowerCut);
      EXPECT_THROW(test::RunInProcess(first, dossier.Base()), SimulatedCrash);
      FaultInjectingFileSystem second(*fs);
      second.InjectAt(j, Fault::kPowerCut);
      bool finished = false;
      try {
        test::RunInProcess(second, dossier.Base());
        finished = true;
      } catch (const SimulatedCrash&) {
      }
      FaultInjectingFileSystem healthy(*fs);
      if (!finished) test::RunInProcess(healthy, dossier.Base());
      ++runs;
      EXPECT_EQ(test::Differences(reference.result, test::StateOf(*fs, dossier.Folder())), "")
          << "power cut at mutation " << k << ", then at mutation " << j << " of the next run";
      if (finished) break;
    }
  }
  std::cout << "[          ] " << scenario.name << ": " << runs << " double interruptions from mutation "
            << commitStart + 1 << " of " << n << "\n";
}

TEST(CrashRecovery, InterruptedFinishOfAnInterruptedCommitConverges) { CheckInterruptedFinish(test::LeftoverScenario(), 7); }

TEST(CrashRecoveryLong, InterruptedFinishOfAnInterruptedCommitConverges) {
  CheckInterruptedFinish(test::LeftoverScenario(), 1);
}

// The order that makes the commit safe against power cuts: the stages' files reach the disk
// before the journal that names them, the journal before any original file changes, and the
// header says 171 only once every file is in place. The stamped header is a new file,
// complete on disk before it takes the header's name.
TEST(CrashRecovery, CommitFlushesInTheOrderThatSurvivesPowerCuts) {
  const test::MemoryDossier dossier(test::LeftoverScenario());
  const Reference reference = Uninterrupted(dossier);
  const std::vector<test::Mutation>& log = reference.log;
  const std::string header = "S-VRN_NM.ABC";
  const std::string journal = header + std::string(kCommitJournalSuffix);
  const auto nameOf = [](const std::string& path) { return path.substr(path.find_last_of(kFolderSeparators) + 1); };
  const auto find = [&](std::size_t from, const std::string& kind, const std::string& name) {
    for (std::size_t i = from; i < log.size(); ++i) {
      if (log[i].kind == kind && (name.empty() || nameOf(log[i].path) == name)) return i;
    }
    ADD_FAILURE() << "no " << kind << " " << name << " after mutation " << from;
    return log.size();
  };
  const std::size_t syncAll = find(0, "sync-all", "");
  const std::size_t journalWritten = find(syncAll, "write", journal + std::string(kTemporarySuffix));
  const std::size_t journalFlushed = find(journalWritten, "sync", journal + std::string(kTemporarySuffix));
  const std::size_t journalPublished = find(journalFlushed, "rename", journal);
  const std::size_t journalDurable = find(journalPublished, "sync-folder", "");
  const std::size_t headerStamped = find(journalDurable, "replace", header + std::string(kTemporarySuffix));
  const std::size_t headerFlushed = find(find(headerStamped, "write", header + std::string(kTemporarySuffix)), "sync",
                                         header + std::string(kTemporarySuffix));
  const std::size_t headerPublished = find(headerFlushed, "rename", header);
  const std::size_t journalRemoved = find(find(headerPublished, "sync-folder", ""), "delete", journal);
  ASSERT_LT(journalRemoved, log.size());
  EXPECT_EQ(find(journalRemoved, "sync-folder", ""), log.size() - 1);

  std::size_t replaced = 0;
  std::size_t deleted = 0;
  for (std::size_t i = 0; i < log.size(); ++i) {
    const test::Mutation& m = log[i];
    const std::string name = nameOf(m.path);
    const bool runPrivate = name.ends_with(kShadowSuffix) || name.ends_with(kTemporarySuffix);
    // No file that existed before the run is ever written or emptied, the header included.
    if (m.kind == "write" || m.kind == "replace") {
      EXPECT_TRUE(runPrivate) << "mutation " << i + 1 << ": " << m.kind << " " << m.path;
    }
    if (i < syncAll) {
      // Before the commit only the run's own files change; original files are at most
      // opened for writing, as the header is, and left as they are.
      EXPECT_TRUE(runPrivate || m.kind == "open") << "mutation " << i + 1 << ": " << m.kind << " " << m.path;
    } else if (i > journalDurable && i < headerStamped && m.kind == "rename") {
      EXPECT_EQ(m.from, m.path + std::string(kShadowSuffix));
      ++replaced;
    } else if (i > journalDurable && i < headerStamped && m.kind == "delete") {
      ++deleted;
    } else if (i > journalDurable && i < headerStamped) {
      EXPECT_EQ(m.kind, "sync-folder") << m.path;
    }
  }
  EXPECT_GT(replaced, 0u);
  EXPECT_GT(deleted, 0u);
  EXPECT_LT(find(journalDurable + 1, "sync-folder", ""), headerStamped) << "the renames are flushed before the stamp";
}

// A journal that does not belong to the data beside it is never applied: the run ends with
// a message that says what to do, and changes nothing.
TEST(CrashRecovery, JournalOfOtherDataStopsTheRunAndChangesNothing) {
  const test::PreparedDossier dossier(test::LeftoverScenario());
  const Reference reference = UninterruptedOnDisk(dossier);
  std::size_t firstOperation = 0;  // the first rename of the commit, after the journal is durable
  while (firstOperation < reference.log.size() && (reference.log[firstOperation].kind != "rename" ||
                                                   !reference.log[firstOperation].path.ends_with(kCommitJournalSuffix))) {
    ++firstOperation;
  }
  ASSERT_LT(firstOperation, reference.log.size()) << "no journal was published";
  firstOperation += 2;
  struct Case {
    const char* name;
    std::function<void(const std::string& folder)> change;
  };
  const Case cases[] = {
      {"other exercises", [](const std::string& folder) { test::WriteFile(folder + "S-VRN_EX.ABC", "x"); }},
      {"other trade dossiers", [](const std::string& folder) { std::filesystem::remove(folder + "C983_DOS.ABC"); }},
      // A backup restored beside the journal: the same bytes and times, but other files.
      {"files restored from a backup",
       [](const std::string& folder) {
         for (const auto& [name, bytes] : test::Snapshot(folder)) {
           if (name.find(".dossier-update-") != std::string::npos || name == "S-VRN_NM.ABC" ||
               name == "S-VRN_EX.ABC" || name == "C983_DOS.ABC") {
             continue;
           }
           std::filesystem::copy_file(folder + name, folder + "restored");
           std::filesystem::last_write_time(folder + "restored", std::filesystem::last_write_time(folder + name));
           std::filesystem::rename(folder + "restored", folder + name);
         }
       }},
      {"other header",
       [](const std::string& folder) { test::WriteFile(folder + "S-VRN_NM.ABC", test::HeaderBytesWithVersion(150)); }},
      {"damaged journal",
       [](const std::string& folder) {
         const std::string path = folder + "S-VRN_NM.ABC" + std::string(kCommitJournalSuffix);
         std::string bytes = test::ReadFile(path);
         bytes[bytes.size() / 2] ^= 0x20;
         test::WriteFile(path, bytes);
       }},
  };
  for (const Case& c : cases) {
    test::TempFolder base(test::ScratchParent());
    dossier.CopyTo(base.Path());
    FaultInjectingFileSystem faulty;
    faulty.InjectAt(static_cast<std::int64_t>(firstOperation) + 1, Fault::kCrash);
    EXPECT_THROW(test::RunInProcess(faulty, base.Path()), SimulatedCrash) << c.name;
    const std::string folder = dossier.FolderIn(base.Path());
    c.change(folder);
    const test::FolderState before = test::StateOf(folder);
    const test::RunResult run = test::RunUpdate("ABC", base.Path());
    EXPECT_EQ(run.exitStatus, 1) << c.name;
    EXPECT_EQ(test::ErrorMessages(run.errorOutput), 1) << run.errorOutput;
    EXPECT_NE(run.errorOutput.find(folder + "S-VRN_NM.ABC" + std::string(kCommitJournalSuffix)), std::string::npos)
        << run.errorOutput;
    EXPECT_NE(run.errorOutput.find("backup"), std::string::npos) << run.errorOutput;
    EXPECT_EQ(test::Differences(before, test::StateOf(folder)), "") << c.name;
  }
}

// The power cut of these tests forgets what no flush made durable: the data written to a
// file since it was last flushed, and the creations, renames and deletions made in a folder
// since it was last flushed.
// On the disk and in memory alike.
class CrashRecoveryPowerCut : public testing::TestWithParam<bool> {};

TEST_P(CrashRecoveryPowerCut, ForgetsWhatNoFlushMadeDurable) {
  const bool inMemory = GetParam();
  MemoryFileSystem memory;
  test::TempFolder base(test::ScratchParent());
  const std::string folder = (inMemory ? test::MemoryDossier::Base() : base.Path()) + "S-VRN.ABC/";
  FileSystem& real = inMemory ? static_cast<FileSystem&>(memory) : SystemFileSystem();
  if (inMemory) memory.MakeFolders(folder);
  else std::filesystem::create_directories(folder);
  FaultInjectingFileSystem fs(real);
  const auto write = [&](FileSystem& on, const std::string& name, const std::string& text, bool flush) {
    const auto file = on.Open(folder + name, OpenMode::kReplace);
    file->WriteAt(0, ConstByteSpan(reinterpret_cast<const Byte*>(text.data()), text.size()));
    if (flush) file->Sync();
  };
  write(real, "REPLACED", "old", false);
  write(real, "DELETED", "deleted", false);
  write(real, "RENAMED", "renamed", false);
  write(fs, "DURABLE", "durable", true);
  fs.SyncFolder(folder);
  write(fs, "NEW", "new", true);  // its bytes flushed, its name not
  fs.Rename(folder + "NEW", folder + "REPLACED");
  fs.Remove(folder + "DELETED");
  fs.Rename(folder + "RENAMED", folder + "MOVED");
  write(fs, "UNFLUSHED", "unflushed", false);
  fs.InjectAt(fs.MutationCount() + 1, Fault::kPowerCut);
  EXPECT_THROW(fs.SyncFolder(folder), SimulatedCrash);
  const std::map<std::string, test::ByteString> durable{
      {"DELETED", "deleted"}, {"DURABLE", "durable"}, {"RENAMED", "renamed"}, {"REPLACED", "old"}};
  std::map<std::string, test::ByteString> left;
  if (inMemory) {
    for (const auto& [name, file] : test::StateOf(memory, folder)) left[name] = file.bytes;
  } else {
    left = test::Snapshot(folder);
  }
  EXPECT_EQ(left, durable);
}

INSTANTIATE_TEST_SUITE_P(Backends, CrashRecoveryPowerCut, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& backend) { return backend.param ? "Memory" : "Disk"; });

// One run at a time, also while the header is replaced by its stamped copy: a run that
// starts once the stamped header has the name finds it locked, and a run that opened the
// old header just before, and locks it once the first run ended, opens the new one instead
// and finds the dossier current.
class StartingAnotherRun final : public test::ForwardingFileSystem {
 public:
  StartingAnotherRun(std::string header, std::function<void()> when) : header_(std::move(header)), when_(std::move(when)) {}
  void Rename(const std::string& from, const std::string& to) override {
    test::ForwardingFileSystem::Rename(from, to);
    if (to == header_ && when_) std::exchange(when_, nullptr)();
  }
  std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override {
    auto file = test::ForwardingFileSystem::Open(path, mode);
    if (path == header_ && onOpen_) std::exchange(onOpen_, nullptr)();
    return file;
  }
  std::function<void()> onOpen_;

 private:
  std::string header_;
  std::function<void()> when_;
};

TEST(CrashRecovery, ARunStartedWhileAnotherStampsTheHeaderChangesNothing) {
  const test::PreparedDossier dossier(test::SampleScenarios(2).back());
  test::TempFolder base(test::ScratchParent());
  dossier.CopyTo(base.Path());
  const std::string folder = dossier.FolderIn(base.Path());
  bool refused = false;
  StartingAnotherRun first(folder + "S-VRN_NM.ABC", [&] {
    try {
      test::RunInProcess(SystemFileSystem(), base.Path());
    } catch (const DossierError& error) {
      refused = std::string(error.what()).find("being updated") != std::string::npos;
    }
  });
  test::RunInProcess(first, base.Path());
  EXPECT_TRUE(refused);

  // The stale header: opened by the second run before the first one starts and stamps, on a
  // dossier of each end of the versions (every stage would run again on the converted files).
  for (const test::CrashScenario& scenario : {test::SampleScenarios(2).front(), test::SampleScenarios(2).back()}) {
  const test::PreparedDossier sample(scenario);
  test::TempFolder again(test::ScratchParent());
  sample.CopyTo(again.Path());
  const std::string header = sample.FolderIn(again.Path()) + "S-VRN_NM.ABC";
  StartingAnotherRun second(header, nullptr);
  second.onOpen_ = [&] {
#ifdef _WIN32
    // Windows lets no second run open for writing a header that a run holds: it is refused.
    try {
      test::RunInProcess(SystemFileSystem(), again.Path());
      ADD_FAILURE() << "a second run opened the header that the first one holds";
    } catch (const DossierError& error) {
      EXPECT_NE(std::string(error.what()).find("being updated"), std::string::npos) << error.what();
    }
#else
    test::RunInProcess(SystemFileSystem(), again.Path());
#endif
  };
  const test::FolderState updated = [&] {
    test::RunInProcess(second, again.Path());
    return test::StateOf(sample.FolderIn(again.Path()));
  }();
  test::TempFolder reference(test::ScratchParent());
  sample.CopyTo(reference.Path());
  test::RunInProcess(SystemFileSystem(), reference.Path());
  EXPECT_EQ(test::Differences(test::StateOf(sample.FolderIn(reference.Path())), updated), "");
  }
}

}  // namespace
}  // namespace du
