/*
 * Finds the dossier folders of a base folder and updates them with a group of workers. The workers
 * share one atomic counter: each takes the next index from it, updates that dossier and writes
 * into the result slot of the same index, so results keep the order of the input whichever worker
 * finishes first. A single mutex covers the observer's calls and the exception that ends the batch
 * early.
 */
#include "run/batch.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/errors.h"

namespace du {
namespace {

constexpr std::string_view kDossierPrefix = "S-VRN.";

// Whether `text` is exactly three UTF-8 characters (a byte that starts no valid sequence
// counts as one).
bool IsThreeCharacters(std::string_view text) {
  std::size_t characters = 0;
  for (const char c : text) {
    // Continuation bytes have the form 10xxxxxx and are not counted, so "AÉ1" is four bytes but
    // three characters.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
  }
  // The count is tested first: three characters need at least three bytes, so front() is never
  // called on an empty text.
  return characters == 3 && (static_cast<unsigned char>(text.front()) & 0xC0) != 0x80;
}

// Counts only regular files directly inside the folder, without descending. A folder that cannot
// be opened gives 0, as the iterator then starts at its end.
std::uint64_t SizeOfFiles(const std::filesystem::path& folder) {
  std::uint64_t bytes = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.is_regular_file(error)) bytes += entry.file_size(error);
  }
  return bytes;
}

}  // namespace

std::vector<BatchDossier> FindDossiers(const std::string& baseFolder) {
  std::error_code error;
  std::filesystem::directory_iterator entries(baseFolder, error);
  if (error) throw FileError("list the dossiers of", baseFolder, error.message());
  std::vector<BatchDossier> dossiers;
  for (const auto& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(kDossierPrefix) || !IsThreeCharacters(std::string_view(name).substr(kDossierPrefix.size()))) continue;
    if (!entry.is_directory(error)) continue;
    BatchDossier dossier;
    dossier.location = LocateDossier(name.substr(kDossierPrefix.size()), baseFolder);
    dossier.bytes = SizeOfFiles(entry.path());
    dossiers.push_back(std::move(dossier));
  }
  // A directory iterator gives entries in no particular order. The prefix is the same for all, so
  // ordering by code orders by name.
  std::sort(dossiers.begin(), dossiers.end(),
            [](const BatchDossier& a, const BatchDossier& b) { return a.location.code < b.location.code; });
  return dossiers;
}

std::vector<BatchResult> RunBatch(FileSystem& fs, const std::vector<BatchDossier>& dossiers, unsigned jobs,
                                  const DossierRunOptions& options, BatchObserver& observer) {
  // Sized before any worker starts and never resized, so workers can fill different elements
  // without the lock.
  std::vector<BatchResult> results(dossiers.size());
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stopped{false};
  std::mutex lock;
  std::exception_ptr stop;

  const auto work = [&] {
    SilentProgress progress;
    while (!stopped) {
      // The atomic increment hands each index to one worker only. The counter may run past the
      // size, which is how the workers learn that nothing is left.
      const std::size_t index = next++;
      if (index >= dossiers.size()) return;
      {
        const std::lock_guard<std::mutex> guard(lock);
        observer.Started(index);
      }
      BatchResult& result = results[index];
      try {
        UpdateDossier(fs, progress, dossiers[index].location, options, result.run);
      } catch (const std::exception& failure) {
        result.error = failure.what();
      } catch (...) {
        const std::lock_guard<std::mutex> guard(lock);
        // Only the first such exception is kept; one from another worker meanwhile is dropped.
        if (!stop) stop = std::current_exception();
        stopped = true;
        return;
      }
      const std::lock_guard<std::mutex> guard(lock);
      observer.Finished(index, result);
    }
  };

  const unsigned allowed = fs.Capabilities().threadSafe ? std::max(jobs, 1u) : 1u;
  const std::size_t threads = std::min<std::size_t>(allowed, dossiers.size());
  // With one thread, or no dossiers, the work runs on the caller's own thread.
  if (threads <= 1) {
    work();
  } else {
    // Leaving this block joins every jthread, so the code below reads `stop` and the results after
    // the last worker has ended.
    std::vector<std::jthread> workers;
    for (std::size_t i = 0; i < threads; ++i) workers.emplace_back(work);
  }
  if (stop) std::rethrow_exception(stop);
  return results;
}

}  // namespace du
