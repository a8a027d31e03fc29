// The resize copies of the stages: one row per call of ResizeRecords, with its old and new
// file, the record lengths, the position before which the fill bytes go (counted from 1 in
// the old record), how many go in, and the fill code (32 space, 0 zero byte).
#pragma once

#include <array>
#include <string_view>

#include "layouts/member.h"
#include "layouts/stems.h"

namespace du {

// A resize between two files of the catalogue, at their record lengths: the new records are
// the old ones with newFile.recordLength - oldFile.recordLength bytes of `fill` inserted
// before byte `position` (counted from 1; the old length + 1 appends them).
struct FileResize {
  FileStem oldFile;
  FileStem newFile;
  std::size_t position;
  Byte fill;
};

struct ResizeRow {
  std::string_view row;
  FileStem oldFile;
  int oldLength;
  FileStem newFile;
  int newLength;
  int position;
  int inserted;
  int fillCode;

  constexpr FileResize Resize() const {
    return {oldFile, newFile, static_cast<std::size_t>(position), static_cast<Byte>(fillCode)};
  }
};

// clang-format off
inline constexpr std::array kResizeRows{
  //        row    old stem        old  new stem        new  position inserted fill
  ResizeRow{"R1",  stem::C204_BNQ, 219, stem::BANQUE_6, 234, 35,  15, 32},
  ResizeRow{"R2",  stem::C201_LIB,  78, stem::LIB_STD6,  93, 31,  15, 32},
  ResizeRow{"R3",  stem::S_VRN_G2,  51, stem::CPT_G_71,  52, 52,   1, 32},
  ResizeRow{"R4",  stem::S_VRN_CA,  33, stem::CPT_A_71,  34, 34,   1, 32},
  ResizeRow{"R5",  stem::S_VRN_J2,  34, stem::JOURN_71,  35, 35,   1, 32},
  ResizeRow{"R6",  stem::S_VRN_SC,  34, stem::SECTR_71,  35, 35,   1, 32},
  ResizeRow{"R7",  stem::CPT_G_71,  52, stem::CPT_G_72,  67, 35,  15, 32},
  ResizeRow{"R8",  stem::CPT_A_71,  34, stem::CPT_A_72,  49, 34,  15, 32},
  ResizeRow{"R9",  stem::CPT_A_72,  49, stem::CPT_A_73,  54,  4,   5, 32},
  ResizeRow{"R10", stem::CLIEN_55, 620, stem::CLIEN_73, 622,  7,   2, 32},
  ResizeRow{"R11", stem::C203_FCT, 446, stem::FACTU_73, 448,  9,   2, 32},
  ResizeRow{"R12", stem::C203_CMD, 446, stem::CMMDE_73, 448,  9,   2, 32},
  ResizeRow{"R13", stem::COTIS_64, 278, stem::COTIS_73, 280,  9,   2, 32},
  ResizeRow{"R14", stem::RFISC_80, 256, stem::RFISC_73, 258,  9,   2, 32},
  ResizeRow{"R15", stem::ARTIC_55,  90, stem::ARTIC_74,  97,  9,   7, 32},
  ResizeRow{"R16", stem::LGFCT_55,  95, stem::LGFCT_74, 102, 11,   7, 32},
  ResizeRow{"R17", stem::LGCMD_55,  95, stem::LGCMD_74, 102, 11,   7, 32},
  ResizeRow{"R18", stem::ARTIC_74,  97, stem::ARTIC_75, 107, 98,  10,  0},
  ResizeRow{"R19", stem::C201_IMM, 887, stem::C202_IMM, 895, 888,  8,  0},
  ResizeRow{"R20", stem::C202_IMM, 895, stem::IMMO131,  930, 896, 35, 32},
  ResizeRow{"R21", stem::ARTIC_75, 107, stem::ARTIC_17, 147, 56,  40, 32},
  ResizeRow{"R22", stem::LGFCT_74, 102, stem::LGFCT_17, 142, 58,  40, 32},
  ResizeRow{"R23", stem::LGCMD_74, 102, stem::LGCMD_17, 142, 58,  40, 32},
  ResizeRow{"R24", stem::LFCT_H13,  77, stem::LFCT_H17, 117, 58,  40, 32},
};
// clang-format on

// Each row agrees with the catalogue and with itself.
constexpr bool RowsAreConsistent() {
  for (const ResizeRow& r : kResizeRows) {
    if (static_cast<int>(r.oldFile.recordLength) != r.oldLength) return false;
    if (static_cast<int>(r.newFile.recordLength) != r.newLength) return false;
    if (r.newLength - r.oldLength != r.inserted) return false;
    if (r.position < 1 || r.position > r.oldLength + 1) return false;
    if (r.fillCode < 0 || r.fillCode > 255 || r.oldFile.scope != r.newFile.scope) return false;
  }
  return true;
}
static_assert(RowsAreConsistent());

// Row "R1" to "R24" by its number, for tools and tests that walk the rows.
constexpr const ResizeRow& Row(int number) { return kResizeRows[static_cast<std::size_t>(number - 1)]; }

// The rows by name, as the stages use them.
namespace resize {
inline constexpr FileResize R1 = kResizeRows[0].Resize();
inline constexpr FileResize R2 = kResizeRows[1].Resize();
inline constexpr FileResize R3 = kResizeRows[2].Resize();
inline constexpr FileResize R4 = kResizeRows[3].Resize();
inline constexpr FileResize R5 = kResizeRows[4].Resize();
inline constexpr FileResize R6 = kResizeRows[5].Resize();
inline constexpr FileResize R7 = kResizeRows[6].Resize();
inline constexpr FileResize R8 = kResizeRows[7].Resize();
inline constexpr FileResize R9 = kResizeRows[8].Resize();
inline constexpr FileResize R10 = kResizeRows[9].Resize();
inline constexpr FileResize R11 = kResizeRows[10].Resize();
inline constexpr FileResize R12 = kResizeRows[11].Resize();
inline constexpr FileResize R13 = kResizeRows[12].Resize();
inline constexpr FileResize R14 = kResizeRows[13].Resize();
inline constexpr FileResize R15 = kResizeRows[14].Resize();
inline constexpr FileResize R16 = kResizeRows[15].Resize();
inline constexpr FileResize R17 = kResizeRows[16].Resize();
inline constexpr FileResize R18 = kResizeRows[17].Resize();
inline constexpr FileResize R19 = kResizeRows[18].Resize();
inline constexpr FileResize R20 = kResizeRows[19].Resize();
inline constexpr FileResize R21 = kResizeRows[20].Resize();
inline constexpr FileResize R22 = kResizeRows[21].Resize();
inline constexpr FileResize R23 = kResizeRows[22].Resize();
inline constexpr FileResize R24 = kResizeRows[23].Resize();
}  // namespace resize

}  // namespace du
