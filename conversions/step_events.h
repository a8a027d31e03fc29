// What a step's operations do to the dossier's files, told as they do it to whoever listens
// (the check renders them). Each event names the file by its name inside the dossier folder.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace du {

enum class FileEventKind {
  kConverted,     // whole records converted into the file, from another file or in place
  kKept,          // a guarded copy's new file already holds records: nothing is converted
  kCreatedEmpty,  // the file was missing and is created empty
  kRemoved,       // the file is deleted
  kRewritten,     // a published rewrite of the file, or an edit in place that keeps its length
  kRead,          // the file is only read
};

struct FileEvent {
  FileEvent() = default;
  FileEvent(FileEventKind eventKind, std::string eventFile, std::string fromFile = {}, std::int64_t recordCount = 0,
            std::uint64_t dropped = 0)
      : kind(eventKind), file(std::move(eventFile)), from(std::move(fromFile)), records(recordCount), droppedBytes(dropped) {}

  FileEventKind kind = FileEventKind::kRead;
  std::string file;
  // kConverted: the file the records come from ("" in place). kKept: the old file that stays
  // beside the new one ("" when there is none).
  std::string from;
  // kConverted: the records converted. kKept: the records the new file already holds.
  std::int64_t records = 0;
  // kConverted: the bytes of a partial last record of `from` that are not converted.
  std::uint64_t droppedBytes = 0;
};

// Who hears a run's file events. The operations call it on the run's own thread, once per
// operation, as the operation happens.
class StepListener {
 public:
  virtual ~StepListener() = default;
  virtual void FileChanged(const FileEvent& event) = 0;
};

}  // namespace du
