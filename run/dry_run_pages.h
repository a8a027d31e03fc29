// The pages a dry run writes, in memory up to a budget and in a scratch file beyond it.
//
// A dry run of the update writes every file the update would write, and a file rewritten in
// place is written whole while the file it replaces is still held: the pages can add up to
// twice the dossier's largest file. The most recently made pages stay in memory, up to the
// budget; older ones move to one scratch file (records/scratch_file.h), opened only once the
// budget is reached, and are then read and written there, where they stay until freed. A
// freed page leaves its place in the scratch file to the next page that moves there. Every
// byte read is the last one written, wherever the page lives.
//
// One thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <vector>

#include "records/file_system.h"

namespace du {

class DryRunPages {
 public:
  static constexpr std::size_t kPageBytes = std::size_t{1} << 16;
  using Id = std::size_t;
  using OpenScratch = std::function<std::unique_ptr<File>()>;

  // `memoryBudget`: the bytes of pages kept in memory (one page at least); `openScratch`
  // opens the scratch file when the budget is first reached.
  DryRunPages(std::size_t memoryBudget, OpenScratch openScratch);
  DryRunPages(const DryRunPages&) = delete;
  DryRunPages& operator=(const DryRunPages&) = delete;

  // A new page, whose kPageBytes bytes `fill` writes.
  Id Add(const std::function<void(ByteSpan)>& fill);
  // Reads dst.size() bytes of a page from `offset` within it.
  void Read(Id page, std::size_t offset, ByteSpan dst);
  // Writes `src` into a page at `offset` within it.
  void Write(Id page, std::size_t offset, ConstByteSpan src);
  // The page is no longer needed; its id may be given again.
  void Free(Id page);

  // Pages held now, in memory and in the scratch file.
  std::size_t PagesInMemory() const { return inMemory_.size(); }
  std::size_t PagesInScratch() const;

 private:
  struct Page {
    std::unique_ptr<Byte[]> memory;          // the bytes, while the page is in memory
    std::list<Id>::iterator age;             // its place in inMemory_, while in memory
    std::uint64_t slot = 0;                  // its place in the scratch file, once moved there
  };

  // Moves the oldest page in memory to the scratch file; returns its memory for reuse.
  std::unique_ptr<Byte[]> MoveOldestToScratch();
  std::uint64_t SlotOffset(std::uint64_t slot) const { return slot * kPageBytes; }

  std::size_t memoryPages_;
  OpenScratch openScratch_;
  std::unique_ptr<File> scratch_;
  std::vector<Page> pages_;
  std::vector<Id> freeIds_;
  std::list<Id> inMemory_;  // oldest first
  std::uint64_t slotsUsed_ = 0;         // slots of the scratch file ever given
  std::vector<std::uint64_t> freeSlots_;
};

}  // namespace du
