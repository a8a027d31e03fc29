// The label filling of the entry lines of the first releases: "S-VRN2" to "LGN61-", each line
// carrying the label of its entry in "ECR6-".
#include <algorithm>
#include <cstring>

#include "conversions/block_record_reader.h"
#include "conversions/guarded_copy.h"
#include "conversions/procedures.h"
#include "layouts/entry_records.h"

namespace du {

static_assert(LegacyEntryLineRecord::kLength == EntryLine61Record::EntryLabel.offset,
              "a line of release 6.1 is the old line followed by the entry label");
static_assert(Entry6Record::Label.width == EntryLine61Record::EntryLabel.width);

// Copies the lines of "S-VRN2" into "LGN61-" when that file holds no line yet. Each line
// gets the label of its entry in "ECR6-" before the new file is published, and the old
// file is deleted only after that: a run that stops half-way leaves either the old lines or
// the complete new ones. An existing "LGN61-" is used as it is and "S-VRN2" is kept.
void CopyLinesWithEntryLabels(StagedDossier& dossier, const StepScope& where, SharedLookups& /*shared*/) {
  const std::string entryPath = FileName(dossier, stem::ECR6, where);
  BlockRecordReader entries(dossier.change.ReadRecords(entryPath, Entry6Record::kLength));
  const auto withLabel = [&entries](ConstByteSpan oldLine, ByteSpan line) {
    std::memcpy(line.data(), oldLine.data(), LegacyEntryLineRecord::kLength);
    const std::int16_t entryNumber = GetI16(line, EntryLine61Record::EntryNumber);
    const ByteSpan label = Bytes(line, EntryLine61Record::EntryLabel);
    if (entryNumber > 0) {
      const ConstByteSpan entryLabel = Bytes(entries.Read(entryNumber), Entry6Record::Label);
      std::copy(entryLabel.begin(), entryLabel.end(), label.begin());
    } else {
      std::fill(label.begin(), label.end(), kSpace);
    }
  };
  GuardedCopy(dossier,
              {FileName(dossier, stem::S_VRN2, where), LegacyEntryLineRecord::kLength,
               FileName(dossier, stem::LGN61, where), EntryLine61Record::kLength, CountWidth::k16},
              withLabel);
}

}  // namespace du
