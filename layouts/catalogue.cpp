/*
 * Builds one table that ties each file stem to the data versions that may hold the file, the
 * versions whose release writes it, and the members of its record. Many layouts are derived rather
 * than spelled out: a shorter file is a prefix of a longer layout, and a widened file is its
 * predecessor with the bytes of a resize row inserted. The table is built on the first call that
 * needs it and shared from then on. The lookups by stem and by record length, and the search for
 * the current data version, all scan it in order and hand out nothing but values or pointers into
 * it.
 */
#include "layouts/catalogue.h"

#include <limits>
#include <stdexcept>
#include <string>

#include "layouts/commercial_records.h"
#include "layouts/entry_records.h"
#include "layouts/ledger_records.h"
#include "layouts/membership_records.h"
#include "layouts/resize_rows.h"
#include "layouts/shared_records.h"

namespace du {
namespace {

using Members = std::vector<Member>;

// Copies a record's fixed-size array into a vector, so that layouts of differing member counts
// share one type that the helpers below can cut, widen and join.
template <std::size_t N>
Members Of(const std::array<Member, N>& members) {
  return {members.begin(), members.end()};
}

// A file whose members no conversion reads.
Members RecordBytes(const FileStem& file) { return {{"RecordBytes", 0, file.recordLength, MemberKind::kBlock}}; }

// The members of a layout up to `length`, which must end a member.
Members Prefix(const Members& members, std::size_t length) {
  Members prefix;
  for (const Member& m : members) {
    // A member that straddles `length` is dropped here, and the check after the loop then notices
    // the gap. With members ending at 4, 10 and 16, a length of 10 keeps two, while a length of 12
    // keeps the same two and throws, because the last one ends at 10. The check looks at the last
    // member kept, so the members must come in file order.
    if (m.end() <= length) prefix.push_back(m);
  }
  // The emptiness test comes first because back() on an empty vector is undefined. A length of 0
  // therefore throws as well.
  if (prefix.empty() || prefix.back().end() != length) {
    throw std::logic_error("a layout prefix of " + std::to_string(length) + " bytes cuts a member");
  }
  return prefix;
}

// The members of the file `row` widens into: those of its old file with the inserted bytes.
Members Resized(const Members& members, const ResizeRow& row) {
  // Row positions count from 1 and member offsets from 0: position 11 gives `at` 10, so the first
  // ten bytes stay where they are and the new bytes start at offset 10.
  const auto at = static_cast<std::size_t>(row.position - 1);
  const auto inserted = static_cast<std::size_t>(row.inserted);
  const Member fill{"Inserted", at, inserted, MemberKind::kBlock};
  Members resized;
  for (const Member& m : members) {
    // A member that ends exactly at the insertion point lies wholly before it and keeps its
    // offset.
    if (m.end() <= at) {
      resized.push_back(m);
    } else if (m.offset >= at) {
      // The inserted bytes go in just before the member that starts at the insertion point, which
      // keeps the result in file order. With `at` 10 and 4 bytes inserted, a member at 10 of width
      // 5 moves to 14, behind the fill at 10 to 13.
      if (m.offset == at) resized.push_back(fill);
      resized.push_back({m.name, m.offset + inserted, m.width, m.kind});
    } else {  // the insertion falls inside the member: two parts of raw bytes
      // With `at` 10 and 4 bytes inserted, a member at 8 of width 6 becomes 2 bytes at 8, the fill
      // at 10 and 4 bytes at 14. Both parts keep the member's name but become blocks, since its
      // value no longer lies in one piece.
      resized.push_back({m.name, m.offset, at - m.offset, MemberKind::kBlock});
      resized.push_back(fill);
      resized.push_back({m.name, at + inserted, m.end() - at, MemberKind::kBlock});
    }
  }
  // When the bytes are appended to the record, no member starts at `at`, so the loop has added no
  // fill. The members must not be empty here.
  if (at == members.back().end()) resized.push_back(fill);
  return resized;
}

// Offsets are taken as they stand, so the members of `second` must already carry their places in
// the joined record. `first` is taken by value, which leaves the caller's layout unchanged.
Members Concatenated(Members first, const Members& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// The upper bound is excluded: From(63, 120) covers 63 to 119, and 120 belongs to the layout that
// follows.
constexpr DataVersions kAlways{0, kEveryLaterVersion};
constexpr DataVersions Below(std::int16_t below) { return {0, below}; }
constexpr DataVersions From(std::int16_t from, std::int16_t below = kEveryLaterVersion) { return {from, below}; }
// The versions whose release writes the oldest files: every version below `below`, negative
// ones included (the update takes a negative data version for the oldest data).
constexpr DataVersions Until(std::int16_t below) { return {std::numeric_limits<std::int16_t>::min(), below}; }
// Differs from kAlways in its lower bound, which lets in the negative versions.
constexpr DataVersions kEveryVersion = Until(kEveryLaterVersion);

// The range that may hold a file can be wider than the range that writes it: S_VRN1 is written
// below 60 but may be held below 80, so a dossier at version 70 may have it beside ECR6. When a
// new version replaces a file, close the old row's ranges at the version where the new row's
// begin.
std::vector<LayoutEntry> BuildCatalogue() {
  using Customer = Customer55Record;
  using Older = CustomerOlderTexts;
  const Members customer = Of(Customer::kMembers);
  // The oldest customer files hold the older variant of the texts at 270 to 389.
  const Members olderCustomer = Concatenated(
      Prefix(customer, Customer::CustomerText45.offset),
      Members{Older::CustomerText30A, Older::CustomerText30B, Older::CustomerText30C, Older::CustomerText30D});
  // From CustomerText36 on, the older files share the newer record's members, offsets included.
  // C202_CLI and C203_CLI are prefixes of this list, so their lengths must each end one of its
  // members.
  const Members olderCustomerC204 =
      Concatenated(olderCustomer, Members{Customer::CustomerText36, Customer::SecondTitle, Customer::SecondName,
                                          Customer::SecondAddressLine1, Customer::SecondAddressLine2,
                                          Customer::SecondAddressLine3, Customer::CustomerEndByte,
                                          Customer::CustomerText25});
  // Shared by the FCT and CMD stems, which part ways at version 120, where Row(11) widens one and
  // Row(12) the other.
  const Members document = Of(DocumentC203Record::kMembers);
  const Members article = Of(Article55Record::kMembers);
  const Members line = Of(DocumentLine55Record::kMembers);
  // These three are a single block each, so an insertion inside the record leaves two RecordBytes
  // parts around the fill.
  const Members analytic = RecordBytes(stem::S_VRN_CA);
  const Members fixedAsset = RecordBytes(stem::C201_IMM);
  const Members invoiceLineHistory = RecordBytes(stem::LFCT_H13);

  const Members article74 = Resized(article, Row(15));
  // Row(18) applies to the result of Row(15), so its position counts bytes of the already widened
  // record. Applying the rows in another order could put the bytes in the wrong place.
  const Members article75 = Resized(article74, Row(18));
  // For the LGFCT files alone: the LGCMD files start from the same `line` but are widened by
  // Row(17).
  const Members line74 = Resized(line, Row(16));
  // The layout of CPT_A_71, which exists only in a run, and also the step from which the 72 layout
  // is derived.
  const Members analytic71 = Resized(analytic, Row(4));
  const Members analytic72 = Resized(analytic71, Row(8));
  const Members fixedAsset202 = Resized(fixedAsset, Row(19));

  // Each row: the stem, the versions that may hold it, the versions whose release writes it,
  // and its members.
  return {
      // Dossier level.
      {stem::S_VRN_NM, kAlways, kEveryVersion, Of(HeaderRecord::kMembers)},
      {stem::S_VRN_EX, kAlways, kEveryVersion, Of(ExerciseRecord::kMembers)},
      {stem::C983_DOS, kAlways, kEveryVersion, Of(TradeDossierRecord::kMembers)},
      {stem::S_VRN_G2, Below(80), Until(80), Of(GeneralAccountRecord::kMembers)},
      {stem::S_VRN_J2, Below(80), Until(80), Of(JournalRecord::kMembers)},
      {stem::S_VRN_CA, Below(80), Until(80), analytic},
      {stem::S_VRN_SC, Below(80), Until(80), RecordBytes(stem::S_VRN_SC)},
      {stem::CPT_G_71, Below(80), kOnlyInARun, Resized(Of(GeneralAccountRecord::kMembers), Row(3))},
      {stem::CPT_G_72, From(80), From(80), Of(GeneralAccount72Record::kMembers)},
      {stem::CPT_A_71, Below(80), kOnlyInARun, analytic71},
      {stem::CPT_A_72, From(80, 120), From(80, 120), analytic72},
      {stem::CPT_A_73, From(120), From(120), Resized(analytic72, Row(9))},
      {stem::JOURN_71, From(80), From(80), Of(Journal71Record::kMembers)},
      {stem::SECTR_71, From(80), From(80), Resized(RecordBytes(stem::S_VRN_SC), Row(6))},
      {stem::C204_BNQ, Below(80), Until(80), RecordBytes(stem::C204_BNQ)},
      {stem::BANQUE_6, From(80), From(80), Resized(RecordBytes(stem::C204_BNQ), Row(1))},
      {stem::C201_LIB, Below(80), Until(80), RecordBytes(stem::C201_LIB)},
      {stem::LIB_STD6, From(80), From(80), Resized(RecordBytes(stem::C201_LIB), Row(2))},
      {stem::C201_IMM, Below(131), Until(131), fixedAsset},
      {stem::C202_IMM, Below(131), kOnlyInARun, fixedAsset202},
      {stem::IMMO131, From(131), From(131), Resized(fixedAsset202, Row(20))},
      {stem::ECR_PRG, Below(171), Until(171), Of(EntryPrgRecord::kMembers)},
      {stem::ECRPR_17, From(171), From(171), Of(EntryPrg17Record::kMembers)},
      // Per exercise.
      {stem::S_VRN1, Below(80), Until(60), Of(LegacyEntryRecord::kMembers)},
      {stem::S_VRN2, Below(80), Until(60), Of(LegacyEntryLineRecord::kMembers)},
      {stem::ECR6, Below(120), From(60, 120), Of(Entry6Record::kMembers)},
      {stem::LGN61, Below(65), From(60, 65), Of(EntryLine61Record::kMembers)},
      {stem::LGN70, Below(131), From(65, 131), Of(EntryLine70Record::kMembers)},
      {stem::ECR12, From(120, 131), From(120, 131), Of(Entry12Record::kMembers)},
      {stem::ECR13, From(131, 171), From(131, 171), Of(Entry13Record::kMembers)},
      {stem::LGN71, From(131, 171), From(131, 171), Of(EntryLine71Record::kMembers)},
      {stem::ECR17, From(171), From(171), Of(Entry17Record::kMembers)},
      {stem::LGN17, From(171), From(171), Of(EntryLine17Record::kMembers)},
      // Per trade dossier.
      {stem::C201_CDM, kAlways, kEveryVersion, Of(TradeSettingsC201Record::kMembers)},
      {stem::C995_CLI, Below(63), Until(63), olderCustomer},
      {stem::C202_CLI, Below(63), Until(63), Prefix(olderCustomerC204, Customer::kLengthC202)},
      {stem::C203_CLI, Below(63), Until(63), Prefix(olderCustomerC204, Customer::kLengthC203)},
      {stem::C204_CLI, Below(63), Until(63), olderCustomerC204},
      {stem::CLIEN_55, From(63, 120), From(63, 120), customer},
      {stem::CLIEN_73, From(120), From(120), Resized(customer, Row(10))},
      {stem::C994_FCT, Below(63), Until(63), Prefix(document, DocumentC203Record::kLengthC994)},
      {stem::C203_FCT, From(63, 120), From(63, 120), document},
      {stem::FACTU_73, From(120), From(120), Resized(document, Row(11))},
      {stem::C994_CMD, Below(63), Until(63), Prefix(document, DocumentC203Record::kLengthC994)},
      {stem::C203_CMD, From(63, 120), From(63, 120), document},
      {stem::CMMDE_73, From(120), From(120), Resized(document, Row(12))},
      {stem::C992_ART, Below(63), Until(63), Prefix(article, Article55Record::kLengthC992)},
      {stem::ARTIC_55, From(63, 121), From(63, 121), article},
      {stem::ARTIC_74, From(121, 130), From(121, 130), article74},
      {stem::ARTIC_75, From(130, 171), From(130, 171), article75},
      {stem::ARTIC_17, From(171), From(171), Resized(article75, Row(21))},
      {stem::C983_LFT, Below(63), Until(63), Prefix(line, DocumentLine55Record::kLengthC983)},
      {stem::LGFCT_55, From(63, 121), From(63, 121), line},
      {stem::LGFCT_74, From(121, 171), From(121, 171), line74},
      {stem::LGFCT_17, From(171), From(171), Resized(line74, Row(22))},
      {stem::C991_LCM, Below(63), Until(63), Prefix(line, DocumentLine55Record::kLengthC983)},
      {stem::LGCMD_55, From(63, 121), From(63, 121), line},
      {stem::LGCMD_74, From(121, 171), From(121, 171), Resized(line, Row(17))},
      {stem::LGCMD_17, From(171), From(171), Resized(Resized(line, Row(17)), Row(23))},
      {stem::LFCT_H13, Below(171), Until(171), invoiceLineHistory},
      {stem::LFCT_H17, From(171), From(171), Resized(invoiceLineHistory, Row(24))},
      {stem::C983_REC, Below(65), Until(65), Of(CollectionC983Record::kMembers)},
      {stem::RECOU_70, Below(171), From(65, 171), Of(Collection70Record::kMembers)},
      {stem::RECOU_17, From(171), From(171), Of(Collection17Record::kMembers)},
      {stem::C991_ACP, Below(65), Until(65), Of(CollectionC983Record::kMembers)},
      {stem::ACOMP_70, Below(171), From(65, 171), Of(Collection70Record::kMembers)},
      {stem::ACOMP_17, From(171), From(171), Of(Collection17Record::kMembers)},
      {stem::C201_DNM, Below(63), Until(63), Of(ContributionC201Record::kMembers)},
      {stem::C202_DNM, Below(63), Until(63), Of(ContributionC202Record::kMembers)},
      {stem::COTIS_55, Below(64), From(63, 64), Of(Contribution55Record::kMembers)},
      {stem::COTIS_64, From(64, 120), From(64, 120), Of(Contribution64Record::kMembers)},
      {stem::COTIS_73, From(120, 171), From(120, 171), Of(Contribution73Record::kMembers)},
      {stem::COTIS_17, From(171), From(171), Of(Contribution17Record::kMembers)},
      {stem::VERST_55, Below(63), Until(63), Of(Payment55Record::kMembers)},
      {stem::VERST_63, Below(65), From(63, 65), Of(Payment63Record::kMembers)},
      {stem::VERST_70, Below(171), From(65, 171), Of(Payment70Record::kMembers)},
      {stem::VERST_17, From(171), From(171), Of(Payment17Record::kMembers)},
      {stem::C201_RFI, Below(80), Until(80), Of(TaxReceiptC201Record::kMembers)},
      {stem::RFISC_56, Below(80), Until(80), Of(TaxReceipt56Record::kMembers)},
      {stem::RFISC_80, From(80, 120), From(80, 120), Of(TaxReceipt80Record::kMembers)},
      {stem::RFISC_73, From(120, 171), From(120, 171), Of(TaxReceipt73Record::kMembers)},
      {stem::RFISC_17, From(171), From(171), Of(TaxReceipt17Record::kMembers)},
  };
}

}  // namespace

// The static is initialised once, even with several threads calling, and is const afterwards, so
// pointers to its entries stay valid. If a prefix cuts a member, the logic_error comes out of the
// first call, and the next call tries to build again.
const std::vector<LayoutEntry>& LayoutCatalogue() {
  static const std::vector<LayoutEntry> catalogue = BuildCatalogue();
  return catalogue;
}

// Returns null for a stem that has no row, so callers must test the result. The first matching row
// wins.
const LayoutEntry* FindLayout(std::string_view stem) {
  for (const LayoutEntry& layout : LayoutCatalogue()) {
    if (layout.file.stem == stem) return &layout;
  }
  return nullptr;
}

// The newest version is the highest one at which some layout stops being held, which is 171 with
// the rows above. A new version that only adds files, without closing an older row, would not
// raise it.
std::int16_t CurrentDataVersion() {
  std::int16_t current = 0;
  for (const LayoutEntry& layout : LayoutCatalogue()) {
    // kEveryLaterVersion marks an open end and is no version itself, so it must not take part in
    // the maximum.
    if (layout.versions.below != kEveryLaterVersion && layout.versions.below > current) current = layout.versions.below;
  }
  return current;
}

// Several stems can share a length, as C203_FCT and C203_CMD share their members, so the result
// lists every candidate in catalogue order and is empty when there is none. The entries still
// belong to the catalogue.
std::vector<const LayoutEntry*> LayoutsOfLength(std::size_t recordLength) {
  std::vector<const LayoutEntry*> layouts;
  for (const LayoutEntry& layout : LayoutCatalogue()) {
    if (layout.file.recordLength == recordLength) layouts.push_back(&layout);
  }
  return layouts;
}

}  // namespace du
