/*
 * Keeps fixed-size pages under ids that hold until freed. Adding a page beyond the memory limit
 * first moves the oldest one to the scratch file and takes over its buffer; reads and writes then
 * choose memory or scratch by whether the page still has a buffer.
 */
#include "run/dry_run_pages.h"

#include <algorithm>
#include <utility>

#include "base/errors.h"
#include "base/messages.h"

namespace du {

// Rounds down, with one page as the floor: 16 MiB gives 256 pages, 1000 bytes still gives one. So
// inMemory_ is never empty when Add has to move a page out.
DryRunPages::DryRunPages(std::size_t memoryBudget, OpenScratch openScratch)
    : memoryPages_(std::max<std::size_t>(1, memoryBudget / kPageBytes)), openScratch_(std::move(openScratch)) {}

std::size_t DryRunPages::PagesInScratch() const { return static_cast<std::size_t>(slotsUsed_ - freeSlots_.size()); }

std::unique_ptr<Byte[]> DryRunPages::MoveOldestToScratch() {
  if (!scratch_) scratch_ = openScratch_();
  Page& oldest = pages_[inMemory_.front()];
  const std::uint64_t slot = freeSlots_.empty() ? slotsUsed_ : freeSlots_.back();
  // The page stays in memory until its bytes are all in the scratch file.
  scratch_->WriteAt(SlotOffset(slot), ConstByteSpan(oldest.memory.get(), kPageBytes));
  // The slot is claimed only after the write succeeded; a throw there leaves the slot counts
  // unchanged.
  if (freeSlots_.empty()) {
    ++slotsUsed_;
  } else {
    freeSlots_.pop_back();
  }
  oldest.slot = slot;
  inMemory_.pop_front();
  return std::move(oldest.memory);
}

DryRunPages::Id DryRunPages::Add(const std::function<void(ByteSpan)>& fill) {
  std::unique_ptr<Byte[]> memory =
      inMemory_.size() < memoryPages_ ? std::make_unique_for_overwrite<Byte[]>(kPageBytes) : MoveOldestToScratch();
  // Runs before an id is taken, so a throwing `fill` registers no page.
  fill(ByteSpan(memory.get(), kPageBytes));
  Id id = pages_.size();
  if (freeIds_.empty()) {
    pages_.emplace_back();
  } else {
    id = freeIds_.back();
    freeIds_.pop_back();
  }
  Page& page = pages_[id];
  page.memory = std::move(memory);
  page.age = inMemory_.insert(inMemory_.end(), id);
  return id;
}

void DryRunPages::Read(Id id, std::size_t offset, ByteSpan dst) {
  const Page& page = pages_[id];
  if (page.memory) {
    std::copy_n(page.memory.get() + offset, dst.size(), dst.begin());
    return;
  }
  if (scratch_->ReadAt(SlotOffset(page.slot) + offset, dst) != dst.size()) {
    // Every page was written whole before it was read here.
    throw FileError(op::kReadScratch, scratch_->Path(), Tr("it ends before a page it holds"));
  }
}

void DryRunPages::Write(Id id, std::size_t offset, ConstByteSpan src) {
  Page& page = pages_[id];
  if (page.memory) {
    std::copy(src.begin(), src.end(), page.memory.get() + offset);
    return;
  }
  scratch_->WriteAt(SlotOffset(page.slot) + offset, src);
}

void DryRunPages::Free(Id id) {
  Page& page = pages_[id];
  if (page.memory) {
    inMemory_.erase(page.age);
    page.memory.reset();
  } else {
    // Only a page without a buffer owns a slot, since none returns to memory.
    freeSlots_.push_back(page.slot);
  }
  freeIds_.push_back(id);
}

}  // namespace du
