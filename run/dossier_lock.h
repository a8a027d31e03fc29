// The dossier's lock: one run at a time works on a dossier, the update or the restore of a
// backup. The lock is an advisory lock on the dossier's header file, held while it is open.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversions/dossier.h"
#include "records/file_holders.h"
#include "records/file_system.h"
#include "records/record_file.h"

namespace du {

// Opens the dossier's header, creating it empty when it is missing, and locks it; throws,
// naming the header, when another run holds the lock. A run that stamps the header publishes
// a new file under its name, locked before it takes the name; a header opened just before
// that, and locked only once that run ended, is no longer the dossier's header, and is opened
// again. A header created here (or an empty one) takes the dossier folder's owner and group,
// and its read and write bits.
RecordFile OpenLockedHeader(Dossier& dossier);

// The name under which the update's program runs, as the system names its processes.
inline constexpr std::string_view kUpdateProgramName = "dossier-update";

// Why a run or a restore cannot take the lock of the dossier in `folder`, in the user's
// language: `holders` are the processes that hold it, where the system tells them (another
// run of this process, another update, a program that is none, or none it can name); without
// them, another run.
std::string BeingUpdated(const std::string& folder,
                         const std::optional<std::vector<HoldingProcess>>& holders = std::nullopt);

// A header that the run itself created empty, to hold the dossier's lock in a folder that had
// none: a run that fails before its commit journal is written removes it again, so that the
// folder is left exactly as the run found it. Once the journal is written, the commit is
// finished, never undone, and the header stays.
class CreatedHeader {
 public:
  CreatedHeader(Dossier& dossier, const FileStatus& created) : dossier_(dossier), created_(created) {}
  ~CreatedHeader();
  CreatedHeader(const CreatedHeader&) = delete;
  CreatedHeader& operator=(const CreatedHeader&) = delete;
  // The run ended well: the header is the dossier's.
  void Keep() { kept_ = true; }
  // The commit journal in the folder is none this run will finish (damaged, or of other
  // files): the run changes nothing, so the header goes all the same.
  void JournalRefused() { journalRefused_ = true; }

 private:
  Dossier& dossier_;
  FileStatus created_;
  bool kept_ = false;
  bool journalRefused_ = false;
};

}  // namespace du
