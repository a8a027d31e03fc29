// The catalogue of layouts: for every file stem of every release, the members of its records,
// the data versions of the dossiers that may hold it, and those whose own release writes it.
// Tools that show what a dossier's files hold (stem, release, members, each record decoded
// member by member) and the sample writer start here.
//
// A file that the update only ever widens by a resize has no member names of its own: its
// layout is the one it was widened from, with the inserted bytes as a member named
// "Inserted" (a member the insertion falls into is split in two parts of the same name); a
// file whose members no conversion reads is one member "RecordBytes".
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "layouts/member.h"
#include "layouts/stems.h"

namespace du {

// The data versions at which a dossier's folder may hold a file: from `from` to below
// `below`. A file converted in several steps inside one stage counts for the versions of the
// file it comes from.
inline constexpr std::int16_t kEveryLaterVersion = 32767;

struct DataVersions {
  std::int16_t from;
  std::int16_t below;  // kEveryLaterVersion: the file is current, up to the highest version

  constexpr bool Holds(std::int16_t version) const {
    return from <= version && (version < below || below == kEveryLaterVersion);
  }
};

// No data version: a file only a run holds, between two of its steps.
inline constexpr DataVersions kOnlyInARun{0, 0};

struct LayoutEntry {
  FileStem file;
  DataVersions versions;
  // The data versions whose dossiers hold the file as the host application of their release
  // left it, with no update run since; negative versions count as the oldest data, as the
  // update takes them. The first releases, below 63, are not told apart by data version: a
  // dossier of theirs may hold any of the files of that time ("C995_CLI." or "C204_CLI.",
  // "C201_DNM." or "C202_DNM.", ...).
  DataVersions written;
  std::vector<Member> members;  // from byte 0 to the record length, with no gap
};

// Every layout, one per stem of kCatalogue, in its order.
const std::vector<LayoutEntry>& LayoutCatalogue();

// The layout of a stem ("CLIEN_55."), or nullptr for a stem the catalogue does not know.
const LayoutEntry* FindLayout(std::string_view stem);

// The layouts whose records have `recordLength` bytes: what a file of that record length may be.
std::vector<const LayoutEntry*> LayoutsOfLength(std::size_t recordLength);

// The data version from which a dossier holds every file in its current layout (171, release
// 17.1): the end of the versions of the last layout that a later one replaced.
std::int16_t CurrentDataVersion();

}  // namespace du
