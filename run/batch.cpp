/*
 * Turns the entries of a base folder into a list of dossiers, narrows that list by code, and
 * updates what is left, several at once when the file system allows it. FindDossiers records for
 * an entry either the folder's status or a reason to refuse it; SelectDossiers filters on the code
 * alone; RunBatch then turns a refusal into that dossier's error and hands the recorded status to
 * UpdateDossier. Each worker writes to the result slot of its own index, and one mutex guards the
 * calls to the observer.
 */
#include "run/batch.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <regex>
#include <set>

#include "base/errors.h"
#include "base/messages.h"
#include "base/run_in_parallel.h"
#include "base/utf8.h"
#include "records/folder_view.h"
#include "records/published_file.h"
#include "run/partial_folder.h"
#include "run/restore.h"

namespace du {
namespace {

constexpr std::string_view kDossierPrefix = "S-VRN.";

// Whether `name` is a folder this program makes beside dossier folders: one a restore is
// making ("S-VRN.XXX.<random>.dossier-update-partial"), the one it replaced
// ("S-VRN.XXX.replaced-<date>-<time>"), or a backup ("S-VRN.XXX-<version>-<date>-<time>",
// where the backup folder is the base folder itself).
bool IsOwnFolder(const std::string& name) {
  // The optional second hyphen is the sign of a negative version: both
  // "S-VRN.ABC-62-20261216-190312" and "S-VRN.ABC--5-20261216-190312" match. The last group
  // accepts a further number after the time.
  static const std::regex kBackup("S-VRN\\.[^-]+--?[0-9]+-[0-9]{8}-[0-9]{6}(-[0-9]+)?");
  // The pattern must match the whole name. "S-VRN.ABC-62" is therefore no backup: it stays in the
  // listing and is refused there for its six-character code.
  return name.ends_with(kPartialFolderSuffix) || name.find(kReplacedFolderInfix) != std::string::npos ||
         std::regex_match(name, kBackup);
}

// Whether `text` is exactly three characters, as the command line counts them.
bool IsThreeCharacters(std::string_view text) { return CountUtf8Characters(text) == 3; }

// The size of the regular files of a folder, as they are now.
std::uint64_t SizeOfFiles(FileSystem& fs, const std::string& folder) {
  // `folder` must end with a separator, since names are appended to it directly. A file that
  // vanishes after the listing counts as nothing, as do subfolders and links.
  std::uint64_t bytes = 0;
  for (const std::string& name : fs.ListFolder(folder)) {
    const std::optional<FileStatus> status = fs.Status(folder + name);
    if (status && status->kind == FileStatus::Kind::kRegular) bytes += status->length;
  }
  return bytes;
}

}  // namespace

std::vector<BatchDossier> FindDossiers(FileSystem& fs, const std::string& baseFolder) {
  std::vector<BatchDossier> dossiers;
  const std::unique_ptr<FileSystem> base = fs.OpenFolder(baseFolder);
  for (const std::string& name : base->ListFolder(baseFolder)) {
    if (!name.starts_with(kDossierPrefix) || IsOwnFolder(name)) continue;
    BatchDossier dossier;
    const std::string code = name.substr(kDossierPrefix.size());
    // The location is filled in before the code is checked, so that a refused entry also has a
    // code to be sorted and selected by.
    dossier.location = LocateDossier(code, baseFolder);
    const std::string path = dossier.location.baseFolder + name;
    const std::optional<FileStatus> status = base->Status(path);
    if (!status) continue;  // gone since the listing
    // Every entry named like a dossier folder is told of, never passed over in silence.
    if (!IsThreeCharacters(code)) {
      dossier.refused = Substitute(Tr("'{1}' is named like a dossier folder, but '{2}' is no dossier code of three characters: "
                                      "rename it, or move it out of the base folder"),
                                   {path, code});
    } else if (status->kind == FileStatus::Kind::kSymbolicLink) {
      dossier.refused = Substitute(Tr("'{1}' is a symbolic link, which an update of every dossier never follows: update that "
                                      "dossier by its own path"),
                                   {path});
    } else if (status->kind == FileStatus::Kind::kFolder) {
      // Set before the folder is opened: a folder that cannot be read still goes to its run with
      // its status, and with `bytes` left at 0.
      dossier.listed = status;
      try {
        const std::unique_ptr<FileSystem> folder = base->OpenFolder(path);
        dossier.bytes = SizeOfFiles(*folder, dossier.location.folder);
      } catch (const FileError&) {
        // Told by its run, which opens it again.
      }
    } else {
      dossier.refused = Substitute(Tr("'{1}' is named like a dossier folder, but it is not a folder"), {path});
    }
    dossiers.push_back(std::move(dossier));
  }
  // Refused entries count here, so a base folder that holds nothing but refused entries is
  // returned, not thrown.
  if (dossiers.empty()) {
    const std::string folder = WithFinalSeparator(baseFolder);
    // The last component of the path: for "/srv/S-VRN.ABC/", the final separator is dropped, the
    // length of "/srv/" is skipped, and "S-VRN.ABC/" remains.
    const std::string own = folder.substr(FolderOf(folder.substr(0, folder.size() - 1)).size());
    const char* pattern = own.starts_with(kDossierPrefix)
                              ? TrLater("no dossier folder {1}XXX in '{2}', which is itself a dossier folder: give the folder "
                                        "that holds it")
                              : TrLater("no dossier folder {1}XXX in '{2}'");
    throw DossierError(Substitute(Tr(pattern), {kDossierPrefix, folder}), folder);
  }
  std::sort(dossiers.begin(), dossiers.end(),
            [](const BatchDossier& a, const BatchDossier& b) { return a.location.code < b.location.code; });
  return dossiers;
}

std::vector<BatchResult> RunBatch(FileSystem& fs, const std::vector<BatchDossier>& dossiers, unsigned jobs,
                                  const DossierRunOptions& options, BatchObserver& observer,
                                  const StopRequest* stop) {
  // Sized once before any worker starts, so the references the workers hold into it stay valid.
  std::vector<BatchResult> results(dossiers.size());
  std::mutex lock;
  // A dossier's failure is its result; anything else thrown (no std::exception) stops the
  // batch, and is thrown again once the dossiers under way have ended.
  const auto update = [&](std::size_t index) {
    {
      // The inner block releases the lock before the update begins; held any longer, it would make
      // the dossiers run one after another.
      const std::lock_guard<std::mutex> guard(lock);
      observer.Started(index);
    }
    BatchResult& result = results[index];
    SilentProgress progress;
    try {
      // Thrown inside the try so that a refusal takes the path of any other failure: it becomes
      // the result's error, and the observer is told of both start and end.
      if (dossiers[index].refused) throw DossierError(*dossiers[index].refused);
      UpdateDossier(fs, progress, dossiers[index].location, options, result.run,
                    dossiers[index].listed ? &*dossiers[index].listed : nullptr);
    } catch (const std::exception& failure) {
      result.error = failure.what();
    }
    // Outside the try, so an exception from the observer is not recorded as the dossier's own
    // failure.
    const std::lock_guard<std::mutex> guard(lock);
    observer.Finished(index, result);
  };
  const unsigned allowed = fs.Capabilities().threadSafe ? std::max(jobs, 1u) : 1u;
  const std::size_t started = RunInParallel(dossiers.size(), allowed, update,
                                            [stop] { return stop != nullptr && stop->load() != 0; });
  // Relies on dossiers being started in index order: with five dossiers and three started, indexes
  // 3 and 4 are marked.
  for (std::size_t index = started; index < dossiers.size(); ++index) results[index].notStarted = true;
  return results;
}

std::vector<BatchDossier> SelectDossiers(std::vector<BatchDossier> dossiers, const std::string& baseFolder,
                                         const std::optional<std::vector<std::string>>& only,
                                         const std::optional<std::vector<std::string>>& except) {
  const std::vector<std::string>* named = only ? &*only : except ? &*except : nullptr;
  if (named == nullptr) return dossiers;
  std::set<std::string> codes;
  for (const BatchDossier& dossier : dossiers) codes.insert(dossier.location.code);
  for (const std::string& code : *named) {
    // Every name is checked before anything is erased. The codes of refused entries count as
    // known, so such an entry can be named too.
    if (!codes.contains(code)) {
      throw DossierError(Substitute(Tr("'{1}' names no dossier of '{2}' (a folder S-VRN.{1}): nothing was changed"),
                                    {code, baseFolder}));
    }
  }
  const std::set<std::string> chosen(named->begin(), named->end());
  // One comparison serves both lists. With `only` {ABC}, DEF is not chosen, false differs from
  // true, and it is erased; with `except` {ABC}, ABC is chosen, true differs from false, and it is
  // erased. An `only` that is given but empty keeps nothing.
  std::erase_if(dossiers, [&](const BatchDossier& dossier) { return chosen.contains(dossier.location.code) != only.has_value(); });
  return dossiers;
}

}  // namespace du
