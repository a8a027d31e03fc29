// The check: what an update of a dossier would do, found without changing anything.
//
// The update itself runs, stage by stage, against a dry-run file system that keeps every
// change in memory (run/dry_run_file_system.h); the copies that only map records are
// never made, so their files are lengths only. What the check reports is therefore what the
// update would do: which stages run, what each step does to which files, the files the
// dossier folder holds after the update with their lengths, and the failure, if any, with the
// update's own message. Warnings add what a person should know before updating.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "conversions/dossier.h"
#include "run/backup.h"
#include "run/update_warnings.h"

namespace du {

// One file as a step of the update sees it.
struct CheckedFile {
  std::string name;                          // inside the dossier folder
  std::optional<std::uint64_t> lengthBefore;  // nothing: missing before the step
  std::optional<std::uint64_t> lengthAfter;   // nothing: missing after it
  std::size_t recordLength = 0;               // 0 when the file is not one the update knows
  FileEventKind kind = FileEventKind::kRead;  // what the step does to it
  // The kind as the report writes it: "converted", "created empty", "removed", "rewritten",
  // "kept: it already holds records", "read"
  std::string action;
};

// What one step of the update does (a file conversion, or the work between two of them).
struct CheckedStep {
  std::int16_t stage;  // the threshold of the stage it belongs to
  // The step of the update's plan, with the exercise or trade dossier it works on, e.g.
  // "entries to release 17.1, exercise 2"; "" for the work a stage does before its first step.
  std::string name;
  // The same in the user's language, for a person to read.
  std::string shownName;
  std::vector<CheckedFile> files;
};

// A warning or a blocker: the file's name in the dossier folder, or its path ("" when none
// applies), and the message.
using CheckNote = FileNote;

struct CheckReport {
  enum class Outcome { kOk, kWarnings, kBlocked };

  std::string folder;
  std::optional<std::int16_t> version;  // the data version found; nothing when not read
  std::vector<std::int16_t> stages;      // the thresholds of the stages that will run
  std::vector<CheckedStep> steps;
  std::map<std::string, std::uint64_t> after;  // every file of the folder after the update
  std::vector<CheckNote> warnings;
  std::vector<CheckNote> blockers;
  std::uint64_t spaceNeeded = 0;     // the most free space the update takes at once, beside the dossier's files
  std::optional<std::uint64_t> spaceAvailable;
  // What the update reads and writes, and how many files it works on: what its time is
  // estimated from.
  std::uint64_t bytesRead = 0;
  std::uint64_t bytesWritten = 0;
  std::size_t filesTouched = 0;
  // What its backup would take in the backup folder (with a backup folder to check).
  std::optional<std::uint64_t> backupNeeded;
  // About how long the update would take on this machine; nothing when not estimated.
  std::optional<double> secondsEstimate;

  Outcome GetOutcome() const;
  int ExitStatus() const;  // 0 ok, 2 warnings, 1 blocked
};

// A backup folder the update would copy the dossier into first (`--backup`), as
// CheckBackupFolder found it.
struct BackupTarget {
  std::string folder;
  BackupFolderFacts facts;
};

// Checks the update of the dossier whose `code` and `folder` are set, reading through
// `dossier.fs`, which is never written. Nothing is created, changed or removed, and no lock
// is held. With `backup`, also whether its backup would fit there: the files the commit
// replaces or removes are linked where the backup folder is on the dossier's file system, and
// every other file copied.
// With `speed` (FileSystem::MeasureWriting of its file system), also about how long the update
// would take: never a promise.
CheckReport CheckDossier(const Dossier& dossier, const BackupTarget* backup = nullptr, const WriteSpeed* speed = nullptr);

// About how long an update that reads `bytesRead`, writes `bytesWritten` and works on
// `files` files takes where writing goes at `speed`.
double EstimatedSeconds(std::uint64_t bytesRead, std::uint64_t bytesWritten, std::size_t files, const WriteSpeed& speed);

}  // namespace du
