// The widenings of the entry and entry-line files of one exercise, each a resize copy of
// "<stem>N.<code>" into the next release's file (N the exercise number).
#pragma once

#include "layouts/entry_records.h"
#include "conversions/record_rules.h"

namespace du {

// Entries of the first releases: 15 spaces after the 30 characters of the label.
inline constexpr FileResize kLegacyEntriesTo6{stem::S_VRN1, stem::ECR6, 49, kSpace};
// Lines of release 6.1: 2 spaces after the 1-character line code.
inline constexpr FileResize kLines61To70{stem::LGN61, stem::LGN70, 32, kSpace};
// Entries of release 6: 3 spaces after the 6 characters of the voucher reference.
inline constexpr FileResize kEntries6To12{stem::ECR6, stem::ECR12, 17, kSpace};
// Entries of release 12: two zero values appended.
inline constexpr FileResize kEntries12To13{stem::ECR12, stem::ECR13, 72, 0};
// Lines of release 7: one zero value appended.
inline constexpr FileResize kLines70To71{stem::LGN70, stem::LGN71, 83, 0};

// Each widening agrees with the layouts on both sides.
template <class Old, class New>
constexpr bool Agrees(const FileResize& r, const Member& widened) {
  return r.oldFile.recordLength == Old::kLength && r.newFile.recordLength == New::kLength &&
         static_cast<std::size_t>(r.position) == widened.end() + 1;
}
static_assert(Agrees<LegacyEntryRecord, Entry6Record>(kLegacyEntriesTo6, LegacyEntryRecord::Label));
static_assert(Agrees<EntryLine61Record, EntryLine70Record>(kLines61To70, EntryLine61Record::LineCode));
static_assert(Agrees<Entry6Record, Entry12Record>(kEntries6To12, Entry6Record::VoucherNumber));
static_assert(Agrees<Entry12Record, Entry13Record>(kEntries12To13, Entry12Record::EntryFlag));
static_assert(Agrees<EntryLine70Record, EntryLine71Record>(kLines70To71, EntryLine70Record::EntryLabel));
static_assert(MapsEveryByteOnce(kLegacyEntriesTo6) && MapsEveryByteOnce(kLines61To70) && MapsEveryByteOnce(kEntries6To12) &&
              MapsEveryByteOnce(kEntries12To13) && MapsEveryByteOnce(kLines70To71));

}  // namespace du
