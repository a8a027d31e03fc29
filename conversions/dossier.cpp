/*
 * Makes record copies and reports file changes to the listener. CopyRecords hands the copy to the
 * scheduler or the file system, then describes the outcome through Tell, which shortens paths to
 * names inside the dossier folder.
 */
#include "conversions/dossier.h"

#include <optional>

namespace du {

std::string NameInFolder(const Dossier& dossier, const std::string& path) {
  return path.starts_with(dossier.folder) ? path.substr(dossier.folder.size()) : path;
}

void Tell(const Dossier& dossier, FileEvent event) {
  if (dossier.listener == nullptr) return;
  event.file = NameInFolder(dossier, event.file);
  if (!event.from.empty()) event.from = NameInFolder(dossier, event.from);
  dossier.listener->FileChanged(event);
}

void TellOpening(Dossier& dossier, const std::string& path) {
  if (dossier.listener == nullptr) return;
  Tell(dossier, {Exists(dossier.fs, path) ? FileEventKind::kRead : FileEventKind::kCreatedEmpty, path});
}

std::int64_t CopyRecords(Dossier& dossier, const RecordCopy& copy, const RecordMapper& map) {
  const auto copyRecords = [&] {
    // The overload taking a file system makes the copy at once; this is not recursion.
    return dossier.copies != nullptr ? dossier.copies->Copy(copy, map) : CopyRecords(dossier.fs, copy, map);
  };
  if (dossier.listener == nullptr) return copyRecords();

  // The old file as the copy finds it (a copy still pending counted as made).
  const std::optional<FileStatus> old = dossier.fs.Status(copy.oldPath);
  const bool inPlace = copy.newPath == copy.oldPath;
  // Asked before the copy, which creates a missing new file and would hide that it was absent.
  const bool newExisted = inPlace ? old.has_value() : Exists(dossier.fs, copy.newPath);
  const std::uint64_t oldLength = old ? old->length : 0;
  const std::int64_t records = copyRecords();
  // A 60-byte old file of 26-byte records gives 2 whole records and a remainder of 8 bytes, both
  // told with a conversion.
  const auto whole = static_cast<std::int64_t>(oldLength / copy.oldLength);
  if (whole == 0) {
    Tell(dossier, {newExisted ? FileEventKind::kRead : FileEventKind::kCreatedEmpty, copy.newPath});
  } else if (inPlace) {
    Tell(dossier, {FileEventKind::kRewritten, copy.newPath});
  } else {
    Tell(dossier, {FileEventKind::kConverted, copy.newPath, copy.oldPath, whole, oldLength % copy.oldLength});
  }
  return records;
}

}  // namespace du
