/*
 * Opens the dossier's data files, takes leases on them, and later tests whether those leases still
 * stand. The constructor fills held_, which the later checks go through, and heldFiles_, which
 * points to the same files for readers. The order matters: CheckNoneCame, then
 * LetGoWhereRenamesNeedIt, then the commit, then CheckNoneCameDuringTheCommit. Once the files are
 * let go, held_ is empty, so CheckNoneCame would take the dossier's own files for newcomers, and
 * the last check has nothing to look at.
 */
#include "run/live_writers.h"

#include <algorithm>
#include <optional>
#include <set>

#include "base/errors.h"
#include "base/messages.h"
#include "conversions/catalogue.h"
#include "records/file_holders.h"
#include "run/dossier_names.h"

namespace du {
namespace {

// ", compta (process 4242)" for the programs that hold the file open for writing; "" when the
// system does not tell.
std::string WhoWrites(File& file) {
  const std::string who = ProcessesText(ProcessesWithFileOpen(file.Status(), true));
  return who.empty() ? who : ", " + who;
}

[[noreturn]] void RefuseOpenElsewhere(const std::string& path, const std::string& who) {
  throw DossierError(Substitute(Tr("'{1}' is open for writing in another program{2}: close the accounting application (or "
                                   "that program), then run the update again; the dossier was not changed"),
                                {path, who}),
                     path);
}

}  // namespace

// `headerName_` is cut with `dossier.folder` because `folder_` is declared after it and not yet
// set. If the constructor throws, held_ is destroyed with the files opened here; the header
// remains the caller's.
WritersKeptAway::WritersKeptAway(Dossier& dossier, File* header)
    : fs_(dossier.fs),
      code_(dossier.code),
      headerName_(FileName(dossier, stem::S_VRN_NM).substr(dossier.folder.size())),
      folder_(dossier.folder),
      renamesOverOpenFiles_(dossier.fs.Capabilities().renameReplacesOpenFiles) {
  const std::string& headerName = headerName_;
  std::vector<std::string> names = dossier.fs.ListFolder(dossier.folder);
  // Settles which file a refusal names when several are open elsewhere: the first by name, the
  // header last.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (name == headerName || !IsDataFileName(name, dossier.code)) continue;
    const std::optional<FileStatus> status = dossier.fs.Status(dossier.folder + name);
    if (!status || status->kind != FileStatus::Kind::kRegular) continue;  // told, or refused, by the run
    held_.push_back({name, nullptr, dossier.fs.Open(dossier.folder + name, OpenMode::kRead), {}});
    // Set after the push, once `own` has its place; the File itself does not move when the vector
    // grows, so this pointer stays good.
    held_.back().file = held_.back().own.get();
  }
  // Filled before the header joins held_, so the header is not among the files to read through.
  for (const Held& held : held_) heldFiles_.emplace(folder_ + held.name, held.file);
  if (header != nullptr) held_.push_back({headerName, header, nullptr, {}});
  for (Held& held : held_) {
    held.status = held.file->Status();
    const LeaseTaken lease = held.file->TryLease();
    switch (lease.kind) {
      case LeaseTaken::Kind::kHeld:
      case LeaseTaken::Kind::kNotNeeded:
        break;
      case LeaseTaken::Kind::kOpenForWriting:
        RefuseOpenElsewhere(folder_ + held.name, WhoWrites(*held.file));
      case LeaseTaken::Kind::kUnavailable: {
        // Nothing keeps writers away: at least none may be at work now.
        if (unavailable_.empty()) unavailable_ = lease.reason;
        // One reason is kept however many files get no lease, and the remark on other users'
        // programs is added once. Programs that could not be seen do not stop the run; one seen
        // writing does.
        bool unseen = false;
        const std::string who = ProcessesText(ProcessesWithFileOpen(held.file->Status(), true, &unseen));
        if (!who.empty()) RefuseOpenElsewhere(folder_ + held.name, ", " + who);
        if (unseen && !unseenSaid_) {
          unavailable_ += Tr("; the programs of other users could not be looked into");
          unseenSaid_ = true;
        }
        break;
      }
    }
  }
}

void WritersKeptAway::CheckNoneCame() const {
  const auto refuse = [&](const std::string& name) {
    throw DossierError(Substitute(Tr("another program wrote '{1}' while the update was running: the dossier was not changed; "
                                     "close the accounting application, then run the update again"),
                                  {folder_ + name}),
                       folder_ + name);
  };
  std::set<std::string> known;
  for (const Held& held : held_) {
    known.insert(held.name);
    // Asked to open it for writing (it waits), or put another file under its name.
    const std::optional<FileStatus> now = fs_.Status(folder_ + held.name);
    // Device and file number together tell the same file from another put under its name; length
    // and times are not compared.
    if (!held.file->LeaseIntact() || !now || now->device != held.status.device || now->fileNumber != held.status.fileNumber) {
      refuse(held.name);
    }
  }
  // A data file that was not there, made meanwhile, even empty (a program that creates a file
  // writes it later): the commit would put its own over it. The header that this run made
  // itself is the only one.
  for (const std::string& name : fs_.ListFolder(folder_)) {
    if (known.contains(name) || name == headerName_ || !IsDataFileName(name, code_) || IsUpdateFileName(name, code_)) {
      continue;
    }
    const std::optional<FileStatus> status = fs_.Status(folder_ + name);
    if (status && status->kind == FileStatus::Kind::kRegular) refuse(name);
  }
}

void WritersKeptAway::LetGoWhereRenamesNeedIt() {
  if (renamesOverOpenFiles_) return;
  // Cleared first, since its pointers lead to files held_ owns. The map object itself stays, so a
  // reference taken from HeldFiles now shows it empty.
  heldFiles_.clear();
  held_.clear();
}

void WritersKeptAway::CheckNoneCameDuringTheCommit() const {
  // Only the leases are asked: the commit itself may have put other files under these names, so
  // comparing the status as CheckNoneCame does would refuse a good run.
  for (const Held& held : held_) {
    if (held.file->LeaseIntact()) continue;
    throw DossierError(Substitute(Tr("another program opened '{1}' for writing while the update put its new files in place: it "
                                     "holds the file as it was before the update, which the dossier no longer holds, and what it "
                                     "writes there is lost; close that program without saving, open the dossier again, and check "
                                     "its last entries"),
                                  {folder_ + held.name}),
                       folder_ + held.name);
  }
}

std::vector<FileNote> WritersKeptAway::Notes() const {
  std::vector<FileNote> notes;
  if (!unavailable_.empty()) {
    // No file name and no concern: the note is about the run as a whole.
    notes.push_back({"", Substitute(Tr("other programs were not kept from writing the dossier's files during the update ({1}): "
                                       "make sure the accounting application was closed"),
                                    {unavailable_})});
  }
  return notes;
}

}  // namespace du
