// A run stopped at any point, by a crash, a power cut or a failing disk, leaves the dossier
// so that the next run gives exactly what one uninterrupted run gives: nothing lost, nothing
// left over.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>

#include "app/migration.h"
#include "records/commit_journal.h"
#include "records/published_file.h"
#include "records/errors.h"
#include "tests/crash_scenarios.h"
#include "tests/fault_injection.h"
#include "tests/test_support.h"

namespace du {
namespace {

using test::CrashScenario;
using test::Fault;
using test::FaultInjectingFileSystem;
using test::SimulatedCrash;

// The uninterrupted run: the resulting folder and the mutating operations it took.
struct Reference {
  test::FolderState result;
  std::vector<test::Mutation> log;
};

Reference Uninterrupted(const test::PreparedDossier& dossier) {
  test::TempFolder base(test::ScratchParent());
  dossier.CopyTo(base.Path());
  FaultInjectingFileSystem counting;
  test::RunInProcess(counting, base.Path());
  return {test::StateOf(dossier.FolderIn(base.Path())), counting.Log()};
}

// Stops a run at mutation `k` with `fault`, then runs again on the real file system, and
// returns how the result differs from the reference ("" when it does not).
std::string InterruptAndRerun(const test::PreparedDossier& dossier, const Reference& reference, std::int64_t k,
                              Fault fault) {
  test::TempFolder base(test::ScratchParent());
  dossier.CopyTo(base.Path());
  FaultInjectingFileSystem faulty;
  faulty.InjectAt(k, fault);
  const std::string where = std::string(test::FaultName(fault)) + " at mutation " + std::to_string(k) + " (" +
                            reference.log[static_cast<std::size_t>(k - 1)].kind + " " +
                            reference.log[static_cast<std::size_t>(k - 1)].path + ")";
  try {
    test::RunInProcess(faulty, base.Path());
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
    FaultInjectingFileSystem healthy;
    test::RunInProcess(healthy, base.Path());
  } catch (const std::exception& error) {
    return where + ": the next run failed: " + error.what();
  }
  const std::string differences = test::Differences(reference.result, test::StateOf(dossier.FolderIn(base.Path())));
  return differences.empty() ? "" : where + ": " + differences;
}

enum class Coverage {
  kEveryFaultAtEveryPoint,
  kOneFaultAtEveryPoint,  // the faults take turns: mutation k meets fault k modulo their number
};

// Interrupts runs of the scenario at every mutation of its uninterrupted run.
void CheckEveryPoint(const CrashScenario& scenario, const std::vector<Fault>& faults, Coverage coverage) {
  const test::PreparedDossier dossier(scenario);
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

// A crash, a power cut or a failing operation at any mutation: a crash leaves the dossier
// for the next run, a failure ends the run with a message naming the file, and in every case
// the next run gives the uninterrupted result. Each mutation meets one of the faults here;
// the long suite puts every fault at every mutation.
TEST(CrashRecovery, AFaultAtEveryMutationConvergesToTheUninterruptedResult) {
  for (const CrashScenario& scenario : SmallScenarios()) {
    CheckEveryPoint(scenario, {Fault::kCrash, Fault::kDiskFull, Fault::kPowerCut, Fault::kIoError},
                    Coverage::kOneFaultAtEveryPoint);
  }
}

TEST(CrashRecoveryLong, EveryFaultAtEveryMutationConvergesToTheUninterruptedResult) {
  for (const CrashScenario& scenario : SmallScenarios()) {
    CheckEveryPoint(scenario, kEveryFault, Coverage::kEveryFaultAtEveryPoint);
  }
}

// Larger dossiers: every file holds about twenty records.
TEST(CrashRecoveryLong, EveryFaultAtEveryMutationOfLargerDossiersConverges) {
  for (const CrashScenario& scenario : test::SampleScenarios(20)) {
    CheckEveryPoint(scenario, kEveryFault, Coverage::kEveryFaultAtEveryPoint);
  }
}

// The run that finishes an interrupted commit can itself be interrupted, at any point: a
// power cut at every `stride`-th mutation of the commit, then at every mutation of the run
// that finishes it.
void CheckInterruptedFinish(const CrashScenario& scenario, std::int64_t stride) {
  const test::PreparedDossier dossier(scenario);
  const Reference reference = Uninterrupted(dossier);
  const auto n = static_cast<std::int64_t>(reference.log.size());
  std::int64_t commitStart = 0;
  while (commitStart < n && reference.log[static_cast<std::size_t>(commitStart)].kind != "sync-all") ++commitStart;
  ASSERT_LT(commitStart, n);
  int runs = 0;
  for (std::int64_t k = commitStart + 1; k <= n; k += stride) {
    for (std::int64_t j = 1;; ++j) {
      test::TempFolder base(test::ScratchParent());
      dossier.CopyTo(base.Path());
      FaultInjectingFileSystem first;
      first.InjectAt(k, Fault::kPowerCut);
      EXPECT_THROW(test::RunInProcess(first, base.Path()), SimulatedCrash);
      FaultInjectingFileSystem second;
      second.InjectAt(j, Fault::kPowerCut);
      bool finished = false;
      try {
        test::RunInProcess(second, base.Path());
        finished = true;
      } catch (const SimulatedCrash&) {
      }
      FaultInjectingFileSystem healthy;
      if (!finished) test::RunInProcess(healthy, base.Path());
      ++runs;
      EXPECT_EQ(test::Differences(reference.result, test::StateOf(dossier.FolderIn(base.Path()))), "")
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
// header says 171 only once every file is in place.
TEST(CrashRecovery, CommitFlushesInTheOrderThatSurvivesPowerCuts) {
  const test::PreparedDossier dossier(test::LeftoverScenario());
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
  const std::size_t headerStamped = find(journalDurable, "write", header);
  const std::size_t headerFlushed = find(headerStamped, "sync", header);
  const std::size_t journalRemoved = find(headerFlushed, "delete", journal);
  ASSERT_LT(journalRemoved, log.size());
  EXPECT_EQ(find(journalRemoved, "sync-folder", ""), log.size() - 1);

  std::size_t replaced = 0;
  std::size_t deleted = 0;
  for (std::size_t i = 0; i < log.size(); ++i) {
    const test::Mutation& m = log[i];
    const std::string name = nameOf(m.path);
    const bool runPrivate = name.ends_with(kShadowSuffix) || name.ends_with(kTemporarySuffix);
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
  const Reference reference = Uninterrupted(dossier);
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

}  // namespace
}  // namespace du
