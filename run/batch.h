// Every dossier of a base folder in one run: each dossier folder "S-VRN.XXX" (a code of three
// characters) is updated on its own, with its own lock, commit and outcome, several at once.
// A dossier that fails never stops the others. Each dossier's update is safe to interrupt,
// so a batch stopped anywhere and run again ends as one uninterrupted batch would.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "run/command_line.h"
#include "run/dossier_run.h"
#include "records/file_system.h"

namespace du {

struct BatchDossier {
  DossierLocation location;
  std::uint64_t bytes = 0;  // the size of its files when the batch starts
  // The folder as the listing found it: the run opens it relative to the base folder, never
  // through a link, and refuses it when it is no longer that folder (UpdateDossier).
  std::optional<FileStatus> listed;
  // Why the batch leaves this entry alone, which then counts as failed: a symbolic link
  // among the dossier folders (even one that leads nowhere) is never followed, since whoever
  // may create folders in the base folder could point it anywhere. Nothing: a dossier folder.
  std::optional<std::string> refused;
};

// The dossier folders of `baseFolder`, in the order of their names, found through one handle
// of the base folder: every entry whose name starts with "S-VRN.", but the folders a restore
// makes and leaves beside a dossier folder. A folder whose name is "S-VRN." and a code of
// three characters is a dossier; any other such entry (a link, never followed; a code of
// another length; a file) is listed refused, with the reason.
// A missing or unreadable base folder throws, and so does one that holds no dossier folder.
std::vector<BatchDossier> FindDossiers(FileSystem& fs, const std::string& baseFolder);

// What happened to one dossier of the batch.
// The dossiers of `dossiers` whose codes `only` names (every one when it is nothing), less
// those `except` names. A code that names no dossier of the batch is refused (DossierError
// naming it): a mistyped code never leaves a dossier out unseen.
std::vector<BatchDossier> SelectDossiers(std::vector<BatchDossier> dossiers, const std::string& baseFolder,
                                         const std::optional<std::vector<std::string>>& only,
                                         const std::optional<std::vector<std::string>>& except);

struct BatchResult {
  DossierRun run;
  std::optional<std::string> error;  // the failure's message; nothing when the dossier was updated
  bool notStarted = false;           // the batch was asked to stop before this dossier's turn came
};

// A request to stop a batch: 0 until someone asks, then what asked (a signal's number). It
// may be set from a signal handler, and is read by the batch between dossiers.
using StopRequest = std::atomic<int>;
static_assert(StopRequest::is_always_lock_free);

// Told, under one lock, when each dossier starts and ends.
class BatchObserver {
 public:
  virtual ~BatchObserver() = default;
  virtual void Started(std::size_t index) = 0;
  virtual void Finished(std::size_t index, const BatchResult& result) = 0;
};

// Updates every dossier, `jobs` at a time, and returns what happened to each, in the order
// of `dossiers`. A failure of one dossier is kept in its result. Anything thrown that is no
// failure of a dossier (std::exception) stops the batch: no further dossier starts, and it is
// thrown again once the dossiers under way have ended. One job at a time, whatever `jobs`
// says, when the files of `fs` may not be used from several threads at once
// (Capabilities().threadSafe). Once `stop` (when given) is set, no further dossier starts:
// those under way end as they would have, and those whose turn had not come are returned
// notStarted, unchanged and never told to the observer.
std::vector<BatchResult> RunBatch(FileSystem& fs, const std::vector<BatchDossier>& dossiers, unsigned jobs,
                                  const DossierRunOptions& options, BatchObserver& observer,
                                  const StopRequest* stop = nullptr);

}  // namespace du
