// What the run's log says of one dossier, and the batch's observer that writes it as each
// dossier ends.
#pragma once

#include <optional>
#include <string>

#include "run/batch.h"
#include "run/run_log.h"

namespace du {

// One block of `key: value` lines, the keys those of the JSON report, then an empty line:
//   time: 2026-12-16T19:03:12+01:00       (local time, when the dossier ended)
//   program_version: 17.1
//   folder: /srv/compta/S-VRN.ABC/
//   version_before: 62                    ("-" when it was never read)
//   version_after: 171                    ("-" for a failure)
//   outcome: updated                      (as the report says it; "not started" too)
//   warnings: 1
//   warning: 'NOTES.TXT' is not a file of the dossier ...   (one line per warning)
//   backup: /srv/backup/S-VRN.ABC-62-20261216-190312/       ("-" when none was made)
//   error: -                              (the failure's message)
//   seconds: 0.412                        ("-" for a dossier not started)
// Every value is made safe for a terminal: a name or a message never splits a line.
std::string LogBlock(const std::string& endedAt, const BatchDossier& dossier, const BatchResult& result);

// The block of a dossier that --restore --report put back, or failed to:
//   time, program_version, folder (as above)
//   outcome: restored                     ("failed" for a failure)
//   backup: /srv/backup/S-VRN.ABC-62-20261216-190312/       (the backup it came from)
//   replaced: /srv/compta/S-VRN.ABC.replaced-20261217-080000/   ("-" when there was none)
//   error: -
std::string RestoreLogBlock(const std::string& endedAt, const std::string& folder, const std::string& backup,
                            const std::optional<std::string>& replaced, const std::optional<std::string>& error);

// Passes each start and end of a dossier on to `display`, and appends each dossier's block to
// `log` as the dossier ends. A log that cannot be written stops no dossier: the first failure
// is kept (Failure()), and the log is not written again.
class LoggingObserver final : public BatchObserver {
 public:
  LoggingObserver(const std::vector<BatchDossier>& dossiers, BatchObserver& display, RunLog& log);
  void Started(std::size_t index) override;
  void Finished(std::size_t index, const BatchResult& result) override;
  // Appends the block of a dossier (one the batch never started, say) to the log.
  void Record(std::size_t index, const BatchResult& result);
  const std::optional<std::string>& Failure() const { return failure_; }

 private:
  const std::vector<BatchDossier>& dossiers_;
  BatchObserver& display_;
  RunLog& log_;
  std::optional<std::string> failure_;
};

}  // namespace du
