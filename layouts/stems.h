// The data files of a dossier by stem: every file stem the update opens, reads, writes or
// deletes, with its record length and its scope. Every file name of the dossier is built from
// it, and every layout of layouts/ is declared for one or more of these stems.
//
//   dossier level:      DossierFolder & stem & DossierCode            'S-VRN.ABC/BANQUE_6.ABC'
//   per exercise:       DossierFolder & stem & N & "." & DossierCode  'S-VRN.ABC/ECR13-7.ABC'
//   per trade dossier:  DossierFolder & stem & TradeDossierCode       'S-VRN.ABC/CLIEN_55.001'
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace du {

// Lists the dossier's data files as compile-time constants, so that a file's name stem, record
// length and scope are stated once and can be checked while compiling. The scope decides what
// follows the stem in a file name, which is why stems of the exercise scope carry no dot while the
// others end in one. The resize rows take their old and new files from here and assert both
// lengths and equal scopes. A new stem must also be added by hand to the array at the end; its
// size is deduced, so an omission still compiles.
enum class Scope { kDossier, kExercise, kTradeDossier };

// The stem is a view, so it must refer to text that outlives the entry; the catalogue uses string
// literals, which last for the whole run.
struct FileStem {
  std::string_view stem;
  // Counted in bytes. RowsAreConsistent compares it with the lengths written in kResizeRows, so
  // changing a length that a row uses stops the build until the row changes too.
  std::size_t recordLength;
  Scope scope;
};

namespace stem {
// Dossier level.
inline constexpr FileStem S_VRN_NM{"S-VRN_NM.", 141, Scope::kDossier};
// A record's place is its exercise number, so dropping or reordering records would renumber the
// exercises.
inline constexpr FileStem S_VRN_EX{"S-VRN_EX.", 26, Scope::kDossier};
// Same length as TradeDossierRecord, whose last three bytes (offset 539) hold the code that ends
// the names of the kTradeDossier files.
inline constexpr FileStem C983_DOS{"C983_DOS.", 542, Scope::kDossier};
// Start of a chain of resizes: R3 appends one space (51 to 52, CPT_G_71), then R7 puts 15 spaces
// before byte 35 (52 to 67, CPT_G_72).
inline constexpr FileStem S_VRN_G2{"S-VRN_G2.", 51, Scope::kDossier};
inline constexpr FileStem S_VRN_J2{"S-VRN_J2.", 34, Scope::kDossier};
inline constexpr FileStem S_VRN_CA{"S-VRN_CA.", 33, Scope::kDossier};
inline constexpr FileStem S_VRN_SC{"S-VRN_SC.", 34, Scope::kDossier};
inline constexpr FileStem CPT_G_71{"CPT_G_71.", 52, Scope::kDossier};
inline constexpr FileStem CPT_G_72{"CPT_G_72.", 67, Scope::kDossier};
// R4 reaches these 34 bytes by appending a space to the 33 of S_VRN_CA. R8 then inserts 15 spaces
// before byte 34, so that appended byte ends up as byte 49 of CPT_A_72.
inline constexpr FileStem CPT_A_71{"CPT_A_71.", 34, Scope::kDossier};
inline constexpr FileStem CPT_A_72{"CPT_A_72.", 49, Scope::kDossier};
// R9 inserts 5 spaces before byte 4 of CPT_A_72, so bytes 1 to 3 stay in place and the later ones
// move up by 5: 49 + 5 = 54.
inline constexpr FileStem CPT_A_73{"CPT_A_73.", 54, Scope::kDossier};
inline constexpr FileStem JOURN_71{"JOURN_71.", 35, Scope::kDossier};
inline constexpr FileStem SECTR_71{"SECTR_71.", 35, Scope::kDossier};
inline constexpr FileStem C204_BNQ{"C204_BNQ.", 219, Scope::kDossier};
inline constexpr FileStem BANQUE_6{"BANQUE_6.", 234, Scope::kDossier};
inline constexpr FileStem C201_LIB{"C201_LIB.", 78, Scope::kDossier};
inline constexpr FileStem LIB_STD6{"LIB_STD6.", 93, Scope::kDossier};
inline constexpr FileStem C201_IMM{"C201_IMM.", 887, Scope::kDossier};
// R19 appends 8 zero bytes, not spaces, to the 887 of C201_IMM; R20 then appends 35 spaces, giving
// the 930 of IMMO131.
inline constexpr FileStem C202_IMM{"C202_IMM.", 895, Scope::kDossier};
inline constexpr FileStem IMMO131{"IMMO131.", 930, Scope::kDossier};
inline constexpr FileStem ECR_PRG{"ECR_PRG.", 16, Scope::kDossier};
inline constexpr FileStem ECRPR_17{"ECRPR_17.", 18, Scope::kDossier};

// Per exercise.
inline constexpr FileStem S_VRN1{"S-VRN1", 53, Scope::kExercise};
// No separator stands before the exercise number here or in S_VRN1: exercise 7 gives "S-VRN27."
// before the dossier code, where ECR13 gives "ECR13-7.".
inline constexpr FileStem S_VRN2{"S-VRN2", 35, Scope::kExercise};
inline constexpr FileStem ECR6{"ECR6-", 68, Scope::kExercise};
inline constexpr FileStem LGN61{"LGN61-", 80, Scope::kExercise};
inline constexpr FileStem LGN70{"LGN70-", 82, Scope::kExercise};
inline constexpr FileStem ECR12{"ECR12-", 71, Scope::kExercise};
inline constexpr FileStem ECR13{"ECR13-", 87, Scope::kExercise};
inline constexpr FileStem LGN71{"LGN71-", 90, Scope::kExercise};
inline constexpr FileStem ECR17{"ECR17-", 91, Scope::kExercise};
inline constexpr FileStem LGN17{"LGN17-", 92, Scope::kExercise};

// Per trade dossier.
inline constexpr FileStem C201_CDM{"C201_CDM.", 1049, Scope::kTradeDossier};
inline constexpr FileStem C995_CLI{"C995_CLI.", 390, Scope::kTradeDossier};
inline constexpr FileStem C202_CLI{"C202_CLI.", 426, Scope::kTradeDossier};
inline constexpr FileStem C203_CLI{"C203_CLI.", 586, Scope::kTradeDossier};
inline constexpr FileStem C204_CLI{"C204_CLI.", 611, Scope::kTradeDossier};
inline constexpr FileStem CLIEN_55{"CLIEN_55.", 620, Scope::kTradeDossier};
inline constexpr FileStem CLIEN_73{"CLIEN_73.", 622, Scope::kTradeDossier};
inline constexpr FileStem C994_FCT{"C994_FCT.", 286, Scope::kTradeDossier};
inline constexpr FileStem C203_FCT{"C203_FCT.", 446, Scope::kTradeDossier};
inline constexpr FileStem FACTU_73{"FACTU_73.", 448, Scope::kTradeDossier};
inline constexpr FileStem C994_CMD{"C994_CMD.", 286, Scope::kTradeDossier};
inline constexpr FileStem C203_CMD{"C203_CMD.", 446, Scope::kTradeDossier};
inline constexpr FileStem CMMDE_73{"CMMDE_73.", 448, Scope::kTradeDossier};
inline constexpr FileStem C992_ART{"C992_ART.", 81, Scope::kTradeDossier};
inline constexpr FileStem ARTIC_55{"ARTIC_55.", 90, Scope::kTradeDossier};
inline constexpr FileStem ARTIC_74{"ARTIC_74.", 97, Scope::kTradeDossier};
// R18 appends 10 zero bytes to ARTIC_74 (97 + 10 = 107). R21 later inserts 40 spaces before byte
// 56, which moves those zeros from bytes 98-107 to bytes 138-147.
inline constexpr FileStem ARTIC_75{"ARTIC_75.", 107, Scope::kTradeDossier};
inline constexpr FileStem ARTIC_17{"ARTIC_17.", 147, Scope::kTradeDossier};
inline constexpr FileStem C983_LFT{"C983_LFT.", 93, Scope::kTradeDossier};
inline constexpr FileStem LGFCT_55{"LGFCT_55.", 95, Scope::kTradeDossier};
// Goes through the same two resizes as LGCMD_74: 7 spaces before byte 11 (95 to 102), then 40
// before byte 58 (102 to 142).
inline constexpr FileStem LGFCT_74{"LGFCT_74.", 102, Scope::kTradeDossier};
inline constexpr FileStem LGFCT_17{"LGFCT_17.", 142, Scope::kTradeDossier};
inline constexpr FileStem C991_LCM{"C991_LCM.", 93, Scope::kTradeDossier};
inline constexpr FileStem LGCMD_55{"LGCMD_55.", 95, Scope::kTradeDossier};
inline constexpr FileStem LGCMD_74{"LGCMD_74.", 102, Scope::kTradeDossier};
inline constexpr FileStem LGCMD_17{"LGCMD_17.", 142, Scope::kTradeDossier};
inline constexpr FileStem LFCT_H13{"LFCT_H13.", 77, Scope::kTradeDossier};
inline constexpr FileStem LFCT_H17{"LFCT_H17.", 117, Scope::kTradeDossier};
inline constexpr FileStem C983_REC{"C983_REC.", 60, Scope::kTradeDossier};
inline constexpr FileStem RECOU_70{"RECOU_70.", 62, Scope::kTradeDossier};
inline constexpr FileStem RECOU_17{"RECOU_17.", 104, Scope::kTradeDossier};
inline constexpr FileStem C991_ACP{"C991_ACP.", 60, Scope::kTradeDossier};
inline constexpr FileStem ACOMP_70{"ACOMP_70.", 62, Scope::kTradeDossier};
inline constexpr FileStem ACOMP_17{"ACOMP_17.", 104, Scope::kTradeDossier};
inline constexpr FileStem C201_DNM{"C201_DNM.", 234, Scope::kTradeDossier};
inline constexpr FileStem C202_DNM{"C202_DNM.", 236, Scope::kTradeDossier};
inline constexpr FileStem COTIS_55{"COTIS_55.", 300, Scope::kTradeDossier};
// At 278 bytes this is 22 shorter than COTIS_55, so no row of kResizeRows can lead here from it:
// each of those rows adds bytes.
inline constexpr FileStem COTIS_64{"COTIS_64.", 278, Scope::kTradeDossier};
inline constexpr FileStem COTIS_73{"COTIS_73.", 280, Scope::kTradeDossier};
inline constexpr FileStem COTIS_17{"COTIS_17.", 332, Scope::kTradeDossier};
inline constexpr FileStem VERST_55{"VERST_55.", 53, Scope::kTradeDossier};
inline constexpr FileStem VERST_63{"VERST_63.", 54, Scope::kTradeDossier};
inline constexpr FileStem VERST_70{"VERST_70.", 56, Scope::kTradeDossier};
inline constexpr FileStem VERST_17{"VERST_17.", 100, Scope::kTradeDossier};
inline constexpr FileStem C201_RFI{"C201_RFI.", 202, Scope::kTradeDossier};
inline constexpr FileStem RFISC_56{"RFISC_56.", 250, Scope::kTradeDossier};
// The numbers in the stems do not give the order of conversion: R14 reads this file and writes
// RFISC_73, with 2 spaces inserted before byte 9 (256 to 258).
inline constexpr FileStem RFISC_80{"RFISC_80.", 256, Scope::kTradeDossier};
inline constexpr FileStem RFISC_73{"RFISC_73.", 258, Scope::kTradeDossier};
inline constexpr FileStem RFISC_17{"RFISC_17.", 295, Scope::kTradeDossier};
}  // namespace stem

// Every stem of the catalogue, for tools and tests that walk all data files.
inline constexpr std::array kCatalogue{
    stem::S_VRN_NM, stem::S_VRN_EX, stem::C983_DOS, stem::S_VRN_G2, stem::S_VRN_J2, stem::S_VRN_CA,
    stem::S_VRN_SC, stem::CPT_G_71, stem::CPT_G_72, stem::CPT_A_71, stem::CPT_A_72, stem::CPT_A_73,
    stem::JOURN_71, stem::SECTR_71, stem::C204_BNQ, stem::BANQUE_6, stem::C201_LIB, stem::LIB_STD6,
    stem::C201_IMM, stem::C202_IMM, stem::IMMO131,  stem::ECR_PRG,  stem::ECRPR_17, stem::S_VRN1,
    stem::S_VRN2,   stem::ECR6,     stem::LGN61,    stem::LGN70,    stem::ECR12,    stem::ECR13,
    stem::LGN71,    stem::ECR17,    stem::LGN17,    stem::C201_CDM, stem::C995_CLI, stem::C202_CLI,
    stem::C203_CLI, stem::C204_CLI, stem::CLIEN_55, stem::CLIEN_73, stem::C994_FCT, stem::C203_FCT,
    stem::FACTU_73, stem::C994_CMD, stem::C203_CMD, stem::CMMDE_73, stem::C992_ART, stem::ARTIC_55,
    stem::ARTIC_74, stem::ARTIC_75, stem::ARTIC_17, stem::C983_LFT, stem::LGFCT_55, stem::LGFCT_74,
    stem::LGFCT_17, stem::C991_LCM, stem::LGCMD_55, stem::LGCMD_74, stem::LGCMD_17, stem::LFCT_H13,
    stem::LFCT_H17, stem::C983_REC, stem::RECOU_70, stem::RECOU_17, stem::C991_ACP, stem::ACOMP_70,
    stem::ACOMP_17, stem::C201_DNM, stem::C202_DNM, stem::COTIS_55, stem::COTIS_64, stem::COTIS_73,
    stem::COTIS_17, stem::VERST_55, stem::VERST_63, stem::VERST_70, stem::VERST_17, stem::C201_RFI,
    stem::RFISC_56, stem::RFISC_80, stem::RFISC_73, stem::RFISC_17};

}  // namespace du
