#include "run/dossier_lock.h"

#include <algorithm>
#include <optional>
#include <string>

#include "base/errors.h"
#include "base/messages.h"
#include "conversions/catalogue.h"
#include "conversions/data_files.h"
#include "records/file_holders.h"
#include "run/dossier_names.h"
#include "run/update_commit.h"

namespace du {

std::string BeingUpdated(const std::string& folder, const std::optional<std::vector<HoldingProcess>>& holders) {
  const bool ours = holders && std::any_of(holders->begin(), holders->end(),
                                           [](const HoldingProcess& holder) { return holder.thisProcess; });
  if (!holders || ours) {
    return Substitute(Tr("the dossier '{1}' is being updated by another run; wait for it to end, then try again"), {folder});
  }
  if (holders->empty()) {
    return Substitute(Tr("the dossier '{1}' is locked by another run or another program, which the system does not name: "
                         "wait for it to end, or close it, then try again"),
                      {folder});
  }
  const bool update = std::any_of(holders->begin(), holders->end(), [](const HoldingProcess& holder) {
    return holder.program == kUpdateProgramName;
  });
  if (update) {
    return Substitute(Tr("the dossier '{1}' is being updated by another run, {2}; wait for it to end, then try again"),
                      {folder, ProcessesText(*holders)});
  }
  return Substitute(Tr("the dossier '{1}' is locked by {2}, which is no update: close that program, then try again"),
                    {folder, ProcessesText(*holders)});
}

RecordFile OpenLockedHeader(Dossier& dossier) {
  const std::string path = FileName(dossier, stem::S_VRN_NM);
  for (int attempt = 1;; ++attempt) {
    const bool existed = Exists(dossier.fs, path);
    // A header in another letter case would get a new, empty dossier beside it.
    if (!existed && Exists(dossier.fs, dossier.folder)) {
      const std::string name = path.substr(dossier.folder.size());
      if (const auto found = NameInOtherCase(dossier.fs.ListFolder(dossier.folder), name)) {
        RefuseNameInOtherCase(dossier.folder, name, *found);
      }
    }
    // An existing header is opened for reading only where a file open can be renamed over:
    // the run never writes it (its stamp is a new file), and no other program may then hold it
    // open for writing (see the leases). Elsewhere (Windows) it is opened for writing, which
    // keeps a second run from opening it at all until this one has locked it.
    const bool readOnly = existed && dossier.fs.Capabilities().renameReplacesOpenFiles;
    RecordFile header = readOnly ? RecordFile(dossier.fs, path, stem::S_VRN_NM.recordLength, OpenMode::kRead)
                                 : RecordFile(dossier.fs, path, stem::S_VRN_NM.recordLength);
    if (!header.Raw().TryLockExclusive()) {
      throw DossierError(BeingUpdated(dossier.folder, LockHolders(header.Raw().Status())), header.Path());
    }
    const std::optional<FileStatus> named = dossier.fs.Status(path);
    const FileStatus opened = header.Raw().Status();
    if (named && named->device == opened.device && named->fileNumber == opened.fileNumber) {
      // A new header takes the owner and group of the dossier folder, and its read and
      // write bits; so does an empty one, which only a run stopped by a crash before its
      // first change leaves (it holds no dossier yet).
      if (!existed || header.Raw().Length() == 0) dossier.fs.CopyPermissions(dossier.folder, path);
      return header;
    }
    if (attempt == 3) {
      throw DossierError(Substitute(Tr("cannot update the dossier '{1}': its header '{2}' keeps being replaced while the update "
                                       "opens it; try again"),
                                    {dossier.folder, path}));
    }
  }
}

CreatedHeader::~CreatedHeader() {
  if (kept_) return;
  try {
    const std::string path = FileName(dossier_, stem::S_VRN_NM);
    const std::optional<FileStatus> now = dossier_.fs.Status(path);
    // Only that same file, still empty, and only while no commit has begun.
    if (now && now->device == created_.device && now->fileNumber == created_.fileNumber && now->length == 0 &&
        (journalRefused_ || !Exists(dossier_.fs, CommitJournalPath(dossier_)))) {
      dossier_.fs.Remove(path);
    }
  } catch (...) {
    // The failure that ends the run is what the user must see (a destructor throws
    // nothing); an empty header left behind reads as a folder without a dossier.
  }
}

}  // namespace du
