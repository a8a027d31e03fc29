#include "run/update_commit.h"

#include <set>

#include "run/migration.h"
#include "conversions/catalogue.h"
#include "base/errors.h"
#include "base/messages.h"
#include "run/dossier_lock.h"
#include "run/dossier_names.h"
#include "records/published_file.h"
#include "records/record_copy.h"
#include "records/folder_copying.h"
#include "base/size_text.h"

namespace du {
namespace {

HeaderBytes Stamped(const HeaderBytes& header) {
  HeaderBytes stamped = header;
  PutI16(stamped, HeaderRecord::DataVersion, kFinalVersion);
  return stamped;
}

std::string HeaderPath(const Dossier& dossier) { return FileName(dossier, stem::S_VRN_NM); }

std::string ShadowName(const std::string& name) { return name + std::string(kShadowSuffix); }

// The header stamped with version 171 is a new file that takes the header's name, like every
// other rewritten file: the old header stays as it was, so a snapshot that shares it keeps
// it. It is locked before it takes the name, so that a run that opens the header from then
// on finds it locked, and it stays open, and locked, until the run ends.
std::unique_ptr<File> PublishStampedHeader(Dossier& dossier, const HeaderBytes& stamped, RecordFile& header) {
  PublishedFile out(dossier.fs, HeaderPath(dossier));
  CopyBytes(header.Raw(), 0, out.Out());
  out.Out().WriteAt(0, stamped);
  if (!out.Out().TryLockExclusive()) {
    throw DossierError(BeingUpdated(dossier.folder));
  }
  // Where a rename cannot replace an open file, the old header is closed, and its lock
  // released, only now that the new one is locked. A run that opens the old header in
  // between keeps it open, so the rename fails and this run ends with the update unfinished;
  // the journal lets a later run finish it. Either way one run at a time changes the dossier.
  if (!dossier.fs.Capabilities().renameReplacesOpenFiles) header.Close();
  return out.PublishKeepingOpen();
}

// Steps 3 to 6 of the commit, each of which can be repeated: a run that stops anywhere
// here is finished by the next one.
std::unique_ptr<File> ApplyAndStamp(Dossier& dossier, const CommitJournal& journal, RecordFile& header,
                                    bool removeLeftovers) {
  FileSystem& fs = dossier.fs;
  // A run that finishes an interrupted update may find the operations done in part. A name
  // the dossier did not hold when the journal was written is taken only while it is free.
  std::set<std::string> freeNames;
  for (const auto& [name, fingerprint] : journal.files) {
    if (!fingerprint) freeNames.insert(name);
  }
  ApplyCommitOperations(fs, dossier.folder, journal.operations, removeLeftovers, freeNames);
  if (removeLeftovers) RemoveLeftoversOfInterruptedRun(fs, dossier.folder, dossier.code);
  fs.SyncFolder(dossier.folder);
  std::unique_ptr<File> stampedHeader = PublishStampedHeader(dossier, Stamped(journal.header), header);
  fs.Remove(CommitJournalPath(dossier));
  fs.SyncFolder(dossier.folder);
  return stampedHeader;
}

// The files the journal fingerprints: the exercise and trade-dossier files, and every file
// its operations read, replace or delete. A name that holds anything but a regular file
// (a symbolic link, a FIFO, a folder) ends the run here, before anything changes.
std::map<std::string, FileFingerprint> FingerprintsFor(Dossier& dossier, const std::vector<CommitOperation>& operations) {
  std::set<std::string> names{FileName(dossier, stem::S_VRN_EX).substr(dossier.folder.size()),
                              FileName(dossier, stem::C983_DOS).substr(dossier.folder.size())};
  for (const CommitOperation& operation : operations) {
    names.insert(operation.name);
    if (operation.kind == CommitOperation::Kind::kReplace) names.insert(ShadowName(operation.name));
  }
  std::map<std::string, FileFingerprint> files;
  for (const std::string& name : names) {
    const std::string path = dossier.folder + name;
    FileFingerprint status = dossier.fs.Status(path);
    if (status && status->kind != FileStatus::Kind::kRegular) {
      dossier.fs.Open(path, OpenMode::kRead);  // fails, naming what the file is
      throw FileError(op::kOpen, path, Tr("not a regular file"));
    }
    files.emplace(name, status);
  }
  return files;
}

// Whether the files beside the journal are those it was written for: each file as it was
// then, or as its own operation, already applied, left it (a replaced name then holds what
// its shadow file held, the very same file; a deleted name is free). A file copied back
// from a backup has another identity, whatever its bytes and times.
bool FilesMatch(Dossier& dossier, const CommitJournal& journal) {
  const auto now = [&](const std::string& name) { return dossier.fs.Status(dossier.folder + name); };
  const auto recorded = [&](const std::string& name) -> const FileFingerprint* {
    const auto file = journal.files.find(name);
    return file == journal.files.end() ? nullptr : &file->second;
  };
  std::set<std::string> checked;
  for (const CommitOperation& operation : journal.operations) {
    const FileFingerprint* before = recorded(operation.name);
    if (before == nullptr) return false;
    const FileFingerprint current = now(operation.name);
    if (operation.kind == CommitOperation::Kind::kDelete) {
      if (current && current != *before) return false;
    } else {
      const std::string shadow = ShadowName(operation.name);
      const FileFingerprint* replacement = recorded(shadow);
      if (replacement == nullptr || !*replacement) return false;
      const FileFingerprint shadowNow = now(shadow);
      const bool pending = current == *before && shadowNow == *replacement;
      const bool applied = !shadowNow && current == *replacement;
      if (!pending && !applied) return false;
      checked.insert(shadow);
    }
    checked.insert(operation.name);
  }
  for (const auto& [name, fingerprint] : journal.files) {
    if (!checked.contains(name) && now(name) != fingerprint) return false;
  }
  return true;
}

// The bytes are those of the shadow files as the journal fingerprinted them, whole and
// flushed: the files in place once the operations are applied.
CommitCounts CountsOf(const CommitJournal& journal) {
  CommitCounts counts;
  for (const CommitOperation& operation : journal.operations) {
    if (operation.kind == CommitOperation::Kind::kDelete) {
      ++counts.filesRemoved;
      continue;
    }
    ++counts.filesConverted;
    const auto shadow = journal.files.find(ShadowName(operation.name));
    if (shadow != journal.files.end() && shadow->second) counts.bytesWritten += shadow->second->length;
  }
  return counts;
}

bool Matches(Dossier& dossier, const CommitJournal& journal) {
  return (dossier.header == journal.header || dossier.header == Stamped(journal.header)) && FilesMatch(dossier, journal);
}

// Before the journal: the files the operations name fingerprinted, every file the commit puts
// in place given the owner, group and permissions of the file it replaces or was converted
// from (else of the header), every shadow file flushed, `watch` told; then the journal,
// written and flushed.
void PrepareAndWriteJournal(Dossier& dossier, StagedChange& change, CommitJournal& journal, CommitWatch* watch) {
  journal.files = FingerprintsFor(dossier, journal.operations);
  for (const CommitOperation& operation : journal.operations) {
    if (operation.kind != CommitOperation::Kind::kReplace) continue;
    const std::string path = dossier.folder + operation.name;
    const std::string source = change.PermissionSourceOf(path);
    dossier.fs.CopyPermissions(source.empty() ? HeaderPath(dossier) : source, ShadowName(path));
  }
  dossier.fs.SyncAll(dossier.folder);
  if (watch != nullptr) {
    // The header and every file the operations replace or delete lose their names at the
    // commit; the folder's update files are this run's own, as it removed those of any
    // earlier run before its stages.
    std::set<std::string> leaving{HeaderPath(dossier).substr(dossier.folder.size())};
    for (const CommitOperation& operation : journal.operations) leaving.insert(operation.name);
    std::set<std::string> runFiles;
    for (const std::string& name : dossier.fs.ListFolder(dossier.folder)) {
      if (IsUpdateFileName(name, dossier.code)) runFiles.insert(name);
    }
    journal.backup = watch->BeforeJournal(leaving, runFiles);
  }
  WriteCommitJournal(dossier.fs, CommitJournalPath(dossier), journal, HeaderPath(dossier));
}

// The files the commit renames over or removes, the header among them, that the system would
// not let go: refused now, before the journal, with the dossier as it was.
void RefuseFilesThatCannotGo(Dossier& dossier, const StagedChange& change, const std::vector<CommitOperation>& operations,
                             RecordFile& header) {
  FolderAccess access;
  try {
    access = dossier.fs.AccessToNames(dossier.folder);
  } catch (const FileError&) {
    // Not told: the commit says it if it cannot.
  }
  const auto check = [&](File& file, const std::string& path) {
    if (file.ImmutableOrAppendOnly()) {
      throw DossierError(Substitute(Tr("cannot update the dossier '{1}': its file '{2}' is marked immutable or append-only, so "
                                       "the update could neither replace nor remove it; remove that mark (chattr -i -a, as "
                                       "root), then run the update again; the dossier was not changed"),
                                    {dossier.folder, path}),
                         path);
    }
    if (!access.ownFilesOnly) return;
    const FileStatus status = file.Status();
    if (status.ownership && status.ownership->owner != access.user) {
      throw DossierError(Substitute(Tr("cannot update the dossier '{1}': its folder lets each user replace or remove only their "
                                       "own files (it is sticky and belongs to {2}), and '{3}' is another user's; run the update "
                                       "as the folder's owner, or as root; the dossier was not changed"),
                                    {dossier.folder, access.ownerElse, path}),
                         path);
    }
  };
  for (const CommitOperation& operation : operations) {
    const std::string path = dossier.folder + operation.name;
    if (File* held = change.HeldFile(path)) check(*held, path);
  }
  check(header.Raw(), HeaderPath(dossier));
}

}  // namespace

std::uint64_t SpaceMargin(std::size_t files) { return (std::uint64_t{64} << 10) + 256 * static_cast<std::uint64_t>(files); }

std::string TooLittleSpaceMessage(const std::string& folder, std::uint64_t needed, std::uint64_t free) {
  return Substitute(Tr("cannot update the dossier '{1}': it needs {2} of free space for its new files, and the disk of the "
                       "dossier has {3}; free some space on that disk, then run the update again; the dossier was not changed"),
                    {folder, SizeText(needed), SizeText(free)});
}

std::string TooFewFileNamesMessage(const std::string& folder, std::uint64_t needed, std::uint64_t free) {
  return Substitute(Tr("cannot update the dossier '{1}': it makes {2} new files, and the disk of the dossier can take {3} more "
                       "(too few free inodes); free some on that disk, then run the update again; the dossier was not "
                       "changed"),
                    {folder, std::to_string(needed), std::to_string(free)});
}

std::string CommitJournalPath(const Dossier& dossier) { return HeaderPath(dossier) + std::string(kCommitJournalSuffix); }

CommitJournal StartCommitJournal(Dossier& dossier) {
  CommitJournal journal;
  journal.header = dossier.header;
  return journal;
}

CommitCounts CommitUpdate(Dossier& dossier, StagedChange& change, CommitJournal journal, RecordFile& header,
                          std::unique_ptr<File>& stampedHeader, CommitWatch* watch) {
  // Taking the operations makes the copies still pending. The files they name are
  // fingerprinted (a change of owner or permissions leaves a fingerprint as it is). Every
  // file the commit puts in place takes the owner, group and permissions of the file it
  // replaces or was converted from, else of the header; then every shadow file reaches the
  // disk before the journal that names it.
  if (auto* const copying = dynamic_cast<FolderCopying*>(&dossier.fs)) {
    const std::uint64_t needed = change.SpaceStillNeeded() + SpaceMargin(change.FilesStillToWrite());
    std::optional<std::uint64_t> free;
    try {
      free = copying->FreeSpace(dossier.folder);
    } catch (const FileError&) {
      // Not told: the writes say it if there is too little.
    }
    if (free && needed > *free) throw DossierError(TooLittleSpaceMessage(dossier.folder, needed, *free), dossier.folder);
    const std::uint64_t files = change.FilesStillToWrite() + kCommitFiles;
    const std::optional<std::uint64_t> names = copying->FreeFileNames(dossier.folder);
    if (names && files > *names) throw DossierError(TooFewFileNamesMessage(dossier.folder, files, *names), dossier.folder);
  }
  journal.operations = change.TakeOperations();
  try {
    RefuseFilesThatCannotGo(dossier, change, journal.operations, header);
    PrepareAndWriteJournal(dossier, change, journal, watch);
  } catch (...) {
    // No journal: nothing of the dossier changed, and the run's files go again, so that the
    // run leaves the folder as it found it. A journal that took its name before the failure
    // (or one that cannot be looked for) is finished by the next run: the watch hears of it.
    bool written = true;
    try {
      written = Exists(dossier.fs, CommitJournalPath(dossier));
      if (!written) RemoveLeftoversOfInterruptedRun(dossier.fs, dossier.folder, dossier.code);
    } catch (...) {
      // The failure that ended the run is what counts; the next run removes them.
    }
    if (written && watch != nullptr) {
      try {
        watch->JournalWritten();
      } catch (...) {
      }
    }
    throw;
  }
  if (watch != nullptr) watch->JournalWritten();
  stampedHeader = ApplyAndStamp(dossier, journal, header, false);
  return CountsOf(journal);
}

std::optional<CommitCounts> FinishInterruptedUpdate(Dossier& dossier, RecordFile& header,
                                                    std::unique_ptr<File>& stampedHeader, CommitWatch* watch) {
  const std::string path = CommitJournalPath(dossier);
  if (!Exists(dossier.fs, path)) return std::nullopt;
  const std::optional<CommitJournal> journal = ReadCommitJournal(dossier.fs, path);
  if (!journal || !Matches(dossier, *journal)) {
    const char* pattern =
        journal ? TrLater("cannot update the dossier '{1}': the file '{2}' belongs to an interrupted update of other files than "
                          "the dossier now holds; restore the dossier from the backup taken before the update, or remove "
                          "that file once you are sure it is not needed, then run the update again")
                : TrLater("cannot update the dossier '{1}': the file '{2}' is the damaged record of an interrupted update, or "
                          "one of another release; restore the dossier from the backup taken before the update, or remove "
                          "that file once you are sure it is not needed, then run the update again");
    throw DossierError(Substitute(Tr(pattern), {dossier.folder, path}), path);
  }
  if (watch != nullptr) watch->BeforeFinishing(journal->backup);
  stampedHeader = ApplyAndStamp(dossier, *journal, header, true);
  return CountsOf(*journal);
}

}  // namespace du
