#include "run/early_digests.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <system_error>
#include <utility>

namespace du {

EarlyDigests::EarlyDigests(FileSystem& fs, std::string folder, std::vector<std::string> names, unsigned threads)
    : fs_(fs), folder_(std::move(folder)) {
  // The largest files first, so that the longest reads start at once.
  std::vector<std::pair<std::uint64_t, std::string>> sized;
  for (std::string& name : names) {
    const std::optional<FileStatus> status = fs_.Status(folder_ + name);
    if (!status || status->kind != FileStatus::Kind::kRegular) continue;
    sized.emplace_back(status->length, std::move(name));
  }
  std::stable_sort(sized.begin(), sized.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (auto& [length, name] : sized) {
    indexOf_.emplace(name, names_.size());
    names_.push_back(std::move(name));
  }
  read_.resize(names_.size());
  if (threads == 0) Work();
  for (unsigned t = 0; t < std::min<std::size_t>(threads, names_.size()); ++t) {
    try {
      threads_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      break;  // no thread to spare: the backup reads what is left itself
    }
  }
}

EarlyDigests::~EarlyDigests() { Stop(); }

void EarlyDigests::Stop() {
  stopping_ = true;
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

void EarlyDigests::Work() {
  for (std::size_t i = next_++; i < names_.size() && !stopping_; i = next_++) {
    // A file that cannot be read now is read by the backup, which tells why it cannot: no
    // failure of this reading ends the run.
    try {
      const std::unique_ptr<File> file = fs_.Open(folder_ + names_[i], OpenMode::kRead);
      const FileStatus before = file->Status();
      const FileDigest digest = DigestOf(*file);
      if (file->Status() == before && digest.size == before.length) read_[i] = Read{before, digest};
    } catch (const std::exception&) {
      // left unread
    }
  }
}

const FileDigest* EarlyDigests::Of(const std::string& name, const FileStatus& now) const {
  const auto found = indexOf_.find(name);
  if (found == indexOf_.end()) return nullptr;
  const std::optional<Read>& read = read_[found->second];
  if (!read || !(read->status == now)) return nullptr;
  return &read->digest;
}

}  // namespace du
