/*
 * Makes a finished conversion permanent so that a stop at any point can be completed later.
 * StartCommitJournal records the dossier's state, and CommitUpdate adds the file operations,
 * writes the journal, applies them and stamps the header. A later run calls
 * FinishInterruptedUpdate, which replays a journal it finds, provided the dossier still matches
 * it. Both paths share ApplyAndStamp, and the journal goes last.
 */
#include "app/update_commit.h"

#include "app/migration.h"
#include "records/catalogue.h"
#include "records/errors.h"
#include "records/published_file.h"

namespace du {
namespace {

HeaderBytes Stamped(const HeaderBytes& header) {
  HeaderBytes stamped = header;
  PutI16(stamped, HeaderRecord::DataVersion, kFinalVersion);
  return stamped;
}

// Steps 3 to 6 of the commit, each of which can be repeated: a run that stops anywhere
// here is finished by the next one.
void ApplyAndStamp(Dossier& dossier, const CommitJournal& journal, RecordFile& header, bool removeLeftovers) {
  FileSystem& fs = dossier.fs;
  ApplyCommitOperations(fs, dossier.folder, journal.operations);
  if (removeLeftovers) RemoveLeftoversOfInterruptedRun(fs, dossier.folder);
  // The file changes reach the disk before the header claims the final version.
  fs.SyncFolder(dossier.folder);
  // Stamps the journal's header, not the one on disk, so a repeat writes the same bytes.
  header.Write(1, Stamped(journal.header));
  header.Raw().Sync();
  // Removed only once the stamp is synced; earlier, a stop could leave converted files under the
  // old version with nothing to resume from.
  fs.Remove(CommitJournalPath(dossier));
  fs.SyncFolder(dossier.folder);
}

// Counted once the operations are applied: the bytes are those of the files in place.
CommitCounts CountsOf(Dossier& dossier, const std::vector<CommitOperation>& operations) {
  CommitCounts counts;
  for (const CommitOperation& operation : operations) {
    if (operation.kind == CommitOperation::Kind::kDelete) {
      ++counts.filesRemoved;
      continue;
    }
    ++counts.filesConverted;
    const std::string path = dossier.folder + operation.name;
    // A file that is absent still counts as converted but adds no bytes.
    if (dossier.fs.Exists(path)) counts.bytesWritten += dossier.fs.Open(path, OpenMode::kRead)->Length();
  }
  return counts;
}

// Both headers are accepted because a run may stop before the stamp or between the stamp and the
// journal's removal. The fingerprints are compared with the files as they are now, perhaps after
// some operations ran.
bool Matches(Dossier& dossier, const CommitJournal& journal) {
  return (dossier.header == journal.header || dossier.header == Stamped(journal.header)) &&
         FingerprintOf(dossier.fs, FileName(dossier, stem::S_VRN_EX)) == journal.exercises &&
         FingerprintOf(dossier.fs, FileName(dossier, stem::C983_DOS)) == journal.tradeDossiers;
}

}  // namespace

std::string CommitJournalPath(const Dossier& dossier) {
  return FileName(dossier, stem::S_VRN_NM) + std::string(kCommitJournalSuffix);
}

// The operations stay empty until CommitUpdate fills them in; the header and fingerprints are kept
// as taken here.
CommitJournal StartCommitJournal(Dossier& dossier) {
  CommitJournal journal;
  journal.header = dossier.header;
  journal.exercises = FingerprintOf(dossier.fs, FileName(dossier, stem::S_VRN_EX));
  journal.tradeDossiers = FingerprintOf(dossier.fs, FileName(dossier, stem::C983_DOS));
  return journal;
}

CommitCounts CommitUpdate(Dossier& dossier, CopyScheduler& copies, CommitJournal journal, RecordFile& header) {
  // Taking the operations makes the copies still pending; then every shadow file reaches
  // the disk before the journal that names it.
  journal.operations = copies.TakeOperations();
  dossier.fs.SyncAll(dossier.folder);
  WriteCommitJournal(dossier.fs, CommitJournalPath(dossier), journal);
  ApplyAndStamp(dossier, journal, header, false);
  return CountsOf(dossier, journal.operations);
}

std::optional<CommitCounts> FinishInterruptedUpdate(Dossier& dossier, RecordFile& header) {
  const std::string path = CommitJournalPath(dossier);
  if (!dossier.fs.Exists(path)) return std::nullopt;
  const std::optional<CommitJournal> journal = ReadCommitJournal(dossier.fs, path);
  // Checked before anything is touched: an unreadable or foreign journal throws and stays in
  // place.
  if (!journal || !Matches(dossier, *journal)) {
    const std::string problem = journal ? "belongs to an interrupted update of other data than the dossier now holds"
                                        : "is the damaged record of an interrupted update";
    throw DossierError("cannot update the dossier '" + dossier.folder + "': the file '" + path + "' " + problem +
                       "; restore the dossier from the backup taken before the update, or remove that file "
                       "once you are sure it is not needed, then run the update again");
  }
  ApplyAndStamp(dossier, *journal, header, true);
  return CountsOf(dossier, journal->operations);
}

}  // namespace du
