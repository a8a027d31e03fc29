// The commercial files of the oldest releases: customers, invoices, orders, articles, lines,
// settings, collections and deposits, converted by ConvertCommercialFiles.
#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

#include "plan/families.h"
#include "base/errors.h"
#include "tests/test_support.h"

namespace du::test {
namespace {

// A dossier at `version` whose trade-dossier file lists these codes.
class CommercialDossier {
 public:
  // The codes go one after another into a single trade-dossier file, each with the same two
  // payment modes. The version is set on the context, not written to a header file. A test writes
  // its old files after this constructor and before Run, so that the conversion finds them.
  CommercialDossier(std::int16_t version, const std::vector<std::string>& codes) {
    ByteString tradeDossiers;
    // The literal is split after \xE8 because a hexadecimal escape takes as many hex digits as
    // follow: unsplit, the "ce" of "ces" would become part of the escape.
    for (const std::string& code : codes) tradeDossiers += TradeDossierBytes(code, {"Ch\xE8que", "Esp\xE8" "ces"});
    WriteFile(fixture_.File("C983_DOS.ABC"), tradeDossiers);
    fixture_.Context().dataVersion = version;
  }
  std::string File(std::string_view name) { return fixture_.File(name); }
  Dossier& Context() { return fixture_.Context(); }
  const std::string& Folder() { return fixture_.Folder(); }
  void Run() { ConvertCommercialFiles(fixture_.Steps()); }

 private:
  DossierFixture fixture_;
};

// Bytes 165 to 269 of a customer: not interpreted, carried as they are (zero bytes included).
ByteString CustomerMiddle(int n) {
  // The zeros and the binary number make text handling show: code that treated this range as a
  // string could stop at the first zero byte. These parts take 20 + 5 + 4 = 29 bytes, and the
  // resize adds 76 stars, so that the texts after this block start at byte 270.
  ByteString middle = Text("01 23 45 67 8" + std::to_string(n), 20) + ByteString(5, '\0') + I32(1000 * n);
  middle.resize(105, '*');
  return middle;
}

// A customer of "C995_CLI." (390 bytes), with its four older texts.
ByteString CustomerC995(int n, std::string_view a, std::string_view b, std::string_view c, std::string_view d) {
  // Offsets: the code is at 0, title at 6, name at 10, three address lines at 45, 85 and 125, the
  // middle at 165, and the four texts at 270, 300, 330 and 360. Keep `n` to one digit, since
  // "CLI00" leaves a single byte of the six-byte code.
  return Text("CLI00" + std::to_string(n), 6) + Text("Mme", 4) + Text("Mme H\xE9l\xE8ne Dupr\xE9 " + std::to_string(n), 35) +
         Text("12 rue des \xC9" "coles", 40) + Text("B\xE2timent " + std::to_string(n), 40) + Text("75005 Paris", 40) +
         CustomerMiddle(n) + Text(a, 30) + Text(b, 30) + Text(c, 30) + Text(d, 30);
}

// What a customer of "C995_CLI." becomes in "CLIEN_55." (620 bytes).
ByteString Customer55From(const ByteString& c995, std::string_view text45, std::string_view lines75) {
  // The four texts of 30 bytes give way to one of 45 and one of 75, so the first 390 bytes keep
  // their total length. A blank of 36 follows, then a second copy of bytes 6 to 164 (title, name
  // and address, without the code) at offset 426. The last 35 bytes are a zero, 25 blank text
  // bytes, "N" and eight zeros: 390 + 36 + 159 + 35 = 620.
  return c995.substr(0, 270) + Text(text45, 45) + Text(lines75, 75) + Text("", 36) + c995.substr(6, 159) +
         ByteString(1, '\0') + Text("", 25) + "N" + ByteString(8, '\0');
}

// An invoice or order of "C994_FCT."/"C994_CMD." (286 bytes).
ByteString DocumentC994(int n) {
  // The named parts take 8 + 8 + 40 = 56 bytes, and 63 zeros fill the tail to 119. With the 167
  // bytes of number, title, name and address before it, the record reaches 286.
  ByteString tail = Text("12/03/98", 8) + ByteString(8, '\x11') + Text("Cotisation annuelle", 40);
  tail.resize(119, '\0');
  return Text("F000000" + std::to_string(n), 8) + Text("M.", 4) + Text("M. Andr\xE9 Martin", 35) +
         Text("3 place du March\xE9", 40) + Text("", 40) + Text("69002 Lyon", 40) + tail;
}

// The settings record a version-0 run gives to an empty "C201_CDM.", with the default
// accounts as records 1 to 19 and no journal "CE" or "CA"; payment modes Chèque, Espèces.
ByteString DefaultSettings() {
  // Each replacement below is exactly as long as the range it replaces. A longer or shorter one
  // would shift the later offsets and change the size of 1049 bytes.
  ByteString expected(1049, '\0');
  expected.replace(70, 5, "CEAAA");
  expected.replace(75, 90, Text("", 90));
  expected.replace(868, 12, Repeat(I16(1), 6));
  expected.replace(928, 24, I16(2) + I16(0) + I16(4) + I16(0) + I16(1) + I16(0) + I16(6) + I16(0) + I16(1) + I16(0) +
                                I16(1) + I16(0));
  expected.replace(952, 24, Repeat(I16(1) + I16(0), 6));
  expected.replace(976, 6, "NNNNNN");
  expected.replace(1048, 1, "N");
  return expected;
}

// Dossier 001 takes the longest conversion path, from the oldest file to the newest, while 002 has
// no old file at all and shows what is created from nothing.
TEST(CommercialFiles, OldestCustomersBecomeClien55WithTheirSecondAddressBlock) {
  CommercialDossier dossier(0, {"001", "002"});
  const ByteString first = CustomerC995(1, "Membre bienfaiteur", "Relance", "", "Pas de courrier");
  const ByteString second = CustomerC995(2, "", "", "", "");
  WriteFile(dossier.File("C995_CLI.001"), first + second);
  dossier.Run();

  // The first old text becomes the 45-byte one; the other three are joined with tabs. An empty
  // text still keeps its place, hence two tabs in a row for the first customer and a bare pair for
  // the second.
  EXPECT_EQ(ReadFile(dossier.File("CLIEN_55.001")),
            Customer55From(first, "Membre bienfaiteur", "Relance\t\tPas de courrier") + Customer55From(second, "", "\t\t"));
  for (const char* gone : {"C995_CLI.001", "C202_CLI.001", "C203_CLI.001", "C204_CLI.001"}) {
    EXPECT_FALSE(FileExists(dossier.File(gone))) << gone;
  }
  // Every trade dossier leaves with its new files, empty where there was nothing to convert.
  for (const char* stem : {"CLIEN_55.", "C203_FCT.", "C203_CMD.", "ARTIC_55.", "LGFCT_55.", "LGCMD_55.",
                           "RECOU_70.", "ACOMP_70."}) {
    EXPECT_EQ(ReadFile(dossier.File(std::string(stem) + "002")), "") << stem;
  }
  EXPECT_EQ(ReadFile(dossier.File("C201_CDM.001")), DefaultSettings());
  EXPECT_EQ(ReadFile(dossier.File("C201_CDM.002")), DefaultSettings());
  EXPECT_EQ(ReadFile(dossier.File("S-VRN_G2.ABC")).size(), 19u * 51u);
}

// These records have 611 bytes: the 390 of the oldest layout plus 221, which is 36 + 160 + 25. The
// conversion adds the last nine, "N" and eight zeros. The four bytes of "tail" are too few for a
// record and must not produce a third customer.
TEST(CommercialFiles, OlderCustomerTextsAreRecutIntoTheNewerVariant) {
  CommercialDossier dossier(0, {"001"});
  const ByteString full(30, 'x');
  const ByteString first = CustomerC995(1, "A", "B", "", "C").substr(0, 390) + Text("", 221);
  const ByteString second = CustomerC995(2, full, full, full, full).substr(0, 390) + Text("", 221);
  WriteFile(dossier.File("C204_CLI.001"), first + second + "tail");
  dossier.Run();

  const ByteString customers = ReadFile(dossier.File("CLIEN_55.001"));
  ASSERT_EQ(customers.size(), 2u * 620u);
  EXPECT_EQ(customers.substr(270, 120), Text("A", 45) + Text("B\t\tC", 75));
  // Three full texts and two tabs need 92 bytes, but the field holds 75. The first two texts and
  // both tabs take 62, so just 13 characters of the last text remain.
  EXPECT_EQ(customers.substr(620 + 270, 120), Text(full, 45) + (full + "\t" + full + "\t" + full).substr(0, 75));
  EXPECT_EQ(customers.substr(0, 270), first.substr(0, 270));
  EXPECT_FALSE(FileExists(dossier.File("C204_CLI.001")));
}

// The first record alone decides for the whole file. The second one here is still in the older
// form, with four texts, and must stay so, because a tab in the first marks the file as already
// recut.
TEST(CommercialFiles, ACustomerFileWhoseFirstRecordHoldsATabIsNotRecut) {
  CommercialDossier dossier(0, {"001"});
  const ByteString newer =
      CustomerC995(1, "", "", "", "").substr(0, 270) + Text("Membre", 45) + Text("Ligne 1\tLigne 2", 75) + Text("", 221);
  const ByteString older = CustomerC995(2, "A", "B", "", "C").substr(0, 390) + Text("", 221);
  const ByteString customers = newer + older;
  WriteFile(dossier.File("C204_CLI.001"), customers);
  // With a filled target the old file is neither converted nor deleted, so its bytes can be
  // compared after the run.
  WriteFile(dossier.File("CLIEN_55.001"), ByteString(620, 'k'));  // keeps "C204_CLI." on disk
  dossier.Run();
  EXPECT_EQ(ReadFile(dossier.File("C204_CLI.001")), customers);
  EXPECT_EQ(ReadFile(dossier.File("CLIEN_55.001")), ByteString(620, 'k'));
}

// Two generations of customers lie side by side. Each conversion step needs an empty or absent
// target, so the older customer stops before the filled file and the newer one goes on alone.
TEST(CommercialFiles, AFilledIntermediateCustomerFileIsNotOverwritten) {
  CommercialDossier dossier(0, {"001"});
  const ByteString oldest = CustomerC995(1, "Ancien", "", "", "");
  // This layout has 390 + 36 + 160 = 586 bytes. The block of "S" differs from the customer's
  // address on purpose: it shows that an existing second address block is carried over, not
  // rebuilt from the first.
  const ByteString c203 = CustomerC995(2, "Nouveau", "", "", "") + Text("Remarque", 36) + ByteString(160, 'S');
  WriteFile(dossier.File("C995_CLI.001"), oldest);
  WriteFile(dossier.File("C203_CLI.001"), c203);
  dossier.Run();

  // "C995_CLI." went as far as "C202_CLI.", which stays; "C203_CLI." went on to "CLIEN_55.".
  EXPECT_EQ(ReadFile(dossier.File("C202_CLI.001")), oldest + Text("", 36));
  EXPECT_FALSE(FileExists(dossier.File("C995_CLI.001")));
  EXPECT_FALSE(FileExists(dossier.File("C203_CLI.001")));
  const ByteString customers = ReadFile(dossier.File("CLIEN_55.001"));
  ASSERT_EQ(customers.size(), 620u);
  EXPECT_EQ(customers.substr(0, 270), c203.substr(0, 270));
  EXPECT_EQ(customers.substr(270, 120), Text("Nouveau", 45) + Text("\t\t", 75));
  EXPECT_EQ(customers.substr(390, 196), c203.substr(390, 196));
}

// Each kind of record grows by a fixed tail: documents from 286 to 446 bytes, articles from 81 to
// 90, lines from 93 to 95. The filler bytes 5, 7 and 17 would reveal a change in the part that is
// copied.
TEST(CommercialFiles, DocumentsArticlesAndLinesGetTheirAddedMembers) {
  CommercialDossier dossier(0, {"001"});
  const ByteString invoices = DocumentC994(1) + DocumentC994(2);
  const ByteString orders = DocumentC994(3);
  const ByteString article = Text("ART01", 6) + Text("Calendrier 1998", 40) + ByteString(35, '\x05');
  const ByteString line = Text("F0000001", 8) + Text("ART01", 6) + ByteString(79, '\x07');
  // 1000 bytes: 3 whole records, and 142 bytes that are lost with the old file.
  WriteFile(dossier.File("C994_FCT.001"), invoices + DocumentC994(9) + ByteString(142, 'r'));
  WriteFile(dossier.File("C994_CMD.001"), orders);
  WriteFile(dossier.File("C992_ART.001"), article);
  WriteFile(dossier.File("C983_LFT.001"), line + line);
  WriteFile(dossier.File("C991_LCM.001"), line);
  dossier.Run();

  // The 159 bytes from offset 8 are the title, name and address, skipping the document number.
  // They are repeated at the end and followed by one zero byte.
  const auto document203 = [](const ByteString& old) { return old + old.substr(8, 159) + ByteString(1, '\0'); };
  EXPECT_EQ(ReadFile(dossier.File("C203_FCT.001")),
            document203(DocumentC994(1)) + document203(DocumentC994(2)) + document203(DocumentC994(9)));
  EXPECT_EQ(ReadFile(dossier.File("C203_CMD.001")), document203(orders));
  EXPECT_EQ(ReadFile(dossier.File("ARTIC_55.001")), article + I16(0) + Text("", 7));
  EXPECT_EQ(ReadFile(dossier.File("LGFCT_55.001")), Repeat(line + I16(0), 2));
  EXPECT_EQ(ReadFile(dossier.File("LGCMD_55.001")), line + I16(0));
  for (const char* gone : {"C994_FCT.001", "C994_CMD.001", "C992_ART.001", "C983_LFT.001", "C991_LCM.001"}) {
    EXPECT_FALSE(FileExists(dossier.File(gone))) << gone;
  }
}

// The settings file is changed in place, unlike the record files, which move to a new name. Bytes
// after the first 1049, here "after", therefore survive.
TEST(CommercialFiles, SettingsAreCompletedOnceAndTheirTwoTextsCleared) {
  CommercialDossier dossier(0, {"001"});
  ByteString settings = DefaultSettings();
  settings.replace(75, 90, Text("Texte d'en-t\xEAte", 45) + Text("Pied de page", 45));
  settings.replace(976, 1, "O");  // completed before: its receipt kinds stay
  settings.replace(70, 5, "?????");
  WriteFile(dossier.File("C201_CDM.001"), settings + "after");
  dossier.Run();

  ByteString expected = settings;
  // The five bytes at 70 are set again and the two texts cleared even though the "O" at 976 marks
  // the settings as completed. The rest must stay, including that "O".
  expected.replace(70, 5, "CEAAA");
  expected.replace(75, 90, Text("", 90));
  EXPECT_EQ(ReadFile(dossier.File("C201_CDM.001")), expected + "after");
}

TEST(CommercialFiles, CollectionsAndDepositsGetAZeroWordAppended) {
  // Version 64 runs just the last phase, so this result depends on no earlier conversion. The
  // records grow from 60 to 62 bytes.
  CommercialDossier dossier(64, {"001"});
  const ByteString collection = Text("Remise de ch\xE8ques", 52) + ByteString(8, '\x3F');
  WriteFile(dossier.File("C983_REC.001"), collection + collection);
  WriteFile(dossier.File("C991_ACP.001"), collection);
  dossier.Run();
  EXPECT_EQ(ReadFile(dossier.File("RECOU_70.001")), Repeat(collection + I16(0), 2));
  EXPECT_EQ(ReadFile(dossier.File("ACOMP_70.001")), collection + I16(0));
  EXPECT_FALSE(FileExists(dossier.File("C983_REC.001")));
  EXPECT_FALSE(FileExists(dossier.File("C991_ACP.001")));
}

TEST(CommercialFiles, TheDataVersionChoosesThePhases) {
  const ByteString customer = CustomerC995(1, "A", "", "", "");
  ByteString settings = DefaultSettings();
  settings.replace(75, 90, ByteString(90, 't'));
  // Question marks do not count as completed, so the first phase replaces them with "NNNNNN".
  // Where that phase is skipped they stay, which makes its effect visible.
  settings.replace(976, 6, "??????");

  struct Case {
    std::int16_t version;
    bool phaseA, phaseB, phaseC;
  };
  // The limits are inclusive: the first phase runs up to version 62, the second up to 63 and the
  // third up to 64. From 65 on, the old files stay untouched. Each case builds its own dossier, so
  // one case cannot leave files for the next.
  for (const Case& c : {Case{62, true, true, true}, Case{63, false, true, true}, Case{64, false, false, true},
                        Case{65, false, false, false}, Case{171, false, false, false}}) {
    SCOPED_TRACE(c.version);
    CommercialDossier dossier(c.version, {"001"});
    WriteFile(dossier.File("C995_CLI.001"), customer);
    WriteFile(dossier.File("C201_CDM.001"), settings);
    WriteFile(dossier.File("C983_REC.001"), Text("Remise", 60));
    dossier.Run();

    EXPECT_EQ(FileExists(dossier.File("C995_CLI.001")), !c.phaseA);
    EXPECT_EQ(FileExists(dossier.File("S-VRN_G2.ABC")), c.phaseA);
    const ByteString after = ReadFile(dossier.File("C201_CDM.001"));
    EXPECT_EQ(after.substr(976, 6), c.phaseA ? "NNNNNN" : "??????");
    EXPECT_EQ(after.substr(75, 90), c.phaseB ? Text("", 90) : ByteString(90, 't'));
    EXPECT_EQ(FileExists(dossier.File("RECOU_70.001")), c.phaseC);
    // No old deposits file was written, yet the new one must exist: the third phase creates it
    // empty.
    EXPECT_EQ(FileExists(dossier.File("ACOMP_70.001")), c.phaseC);
    EXPECT_EQ(FileExists(dossier.File("C983_REC.001")), !c.phaseC);
  }
}

TEST(CommercialFiles, WithoutTradeDossiersOnlyTheDefaultAccountsAreAdded) {
  CommercialDossier dossier(0, {});
  WriteFile(dossier.File("S-VRN_J2.ABC"), Text("CE", 34));
  dossier.Run();
  const auto files = Snapshot(dossier.Folder());
  // Exactly three files means that no customer, invoice or settings file was created without a
  // trade dossier to belong to. The journal file written above is kept as it was.
  EXPECT_EQ(files.size(), 3u);
  EXPECT_EQ(files.at("C983_DOS.ABC"), "");
  EXPECT_EQ(files.at("S-VRN_J2.ABC"), Text("CE", 34));
  EXPECT_EQ(files.at("S-VRN_G2.ABC").size(), 19u * 51u);
}

// The old files are spread over two dossiers and enter the customer chain at different steps, so
// the second run meets both converted files and leftovers of the first.
TEST(CommercialFiles, ASecondRunChangesNoData) {
  CommercialDossier dossier(0, {"001", "002"});
  WriteFile(dossier.File("C995_CLI.001"), CustomerC995(1, "A", "B", "C", "D"));
  WriteFile(dossier.File("C204_CLI.002"), CustomerC995(2, "A", "B", "C", "D") + Text("", 221));
  WriteFile(dossier.File("C994_FCT.002"), DocumentC994(1));
  WriteFile(dossier.File("C983_LFT.002"), Text("F0000001", 93));
  WriteFile(dossier.File("C983_REC.001"), Text("Remise", 60));
  // Each run leaves some intermediate customer files behind, empty ("C203_CLI." or
  // "C204_CLI."), depending on which copies found their old file; all else stays.
  const auto withoutEmptyCustomerFiles = [&dossier] {
    auto files = Snapshot(dossier.Folder());
    // Both conditions must hold. A customer file with data, or an empty file of another kind,
    // stays in the comparison and makes the test fail if it appears or vanishes.
    std::erase_if(files, [](const auto& file) {
      return file.second.empty() && file.first.find("_CLI.") != std::string::npos;
    });
    return files;
  };
  dossier.Run();
  const auto once = withoutEmptyCustomerFiles();
  dossier.Run();
  EXPECT_EQ(withoutEmptyCustomerFiles(), once);
}

// The 16-bit counts of the commercial rows are tested row by row in plan_rows_test.cpp.
TEST(CommercialFiles, DocumentLinesAreCountedIn32Bits) {
  CommercialDossier dossier(0, {"001"});
  // 32768 is one more than a signed 16-bit count can hold; such a count would wrap to -32768 and
  // the lines would not be converted.
  WriteFile(dossier.File("C983_LFT.001"), ByteString(32768u * 93u, 'L'));
  dossier.Run();
  EXPECT_EQ(ReadFile(dossier.File("LGFCT_55.001")).size(), 32768u * 95u);
}

// Forwards to the real file system, but fails to write anything of the new version of a file
// whose name starts with one of `stems` (the recut file's, and those it is converted into).
class FailingRewrite final : public ForwardingFileSystem {
 public:
  explicit FailingRewrite(std::vector<std::string> stems) : stems_(std::move(stems)) {}
  // Only the file name is compared, so a folder name cannot trigger the failure. Opening for
  // reading is let through, as is any name without the shadow suffix. The exception comes before
  // the real open, so no shadow file is created for these stems.
  std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override {
    const std::string name = std::filesystem::path(path).filename().string();
    for (const std::string& stem : stems_) {
      if (name.starts_with(stem) && name.ends_with(kShadowSuffix) && mode != OpenMode::kRead) {
        throw FileError(op::kOpen, path, "no space left on device");
      }
    }
    return ForwardingFileSystem::Open(path, mode);
  }

 private:
  std::vector<std::string> stems_;
};

// A half-recut file would be dangerous: its first record would already hold tabs, so the next run
// would take the whole file as recut and leave the later records in the old form. The old file
// must therefore stay complete until the new version is.
TEST(CommercialFiles, ARecutThatStopsLeavesTheWholeFileToBeRecutAgain) {
  CommercialDossier dossier(0, {"001"});
  ByteString customers;
  for (int n = 1; n <= 3; ++n) customers += CustomerC995(n, "A", "B", "", "C").substr(0, 390) + Text("", 221);
  WriteFile(dossier.File("C204_CLI.001"), customers);

  // Both stems are needed, because the recut may be written under the old name or directly into
  // the converted file. The test holds for either way.
  FailingRewrite failing({"C204_CLI.", "CLIEN_"});
  SilentProgress progress;
  // A second context works on the same folder through the failing file system. The fixture's own
  // context keeps its normal file system for the run that follows.
  Dossier stopping(failing, progress);
  stopping.code = dossier.Context().code;
  stopping.folder = dossier.Context().folder;
  stopping.dataVersion = 0;
  EXPECT_THROW(ConvertCommercialFiles(StepRun(stopping)), FileError);
  EXPECT_EQ(ReadFile(dossier.File("C204_CLI.001")), customers);

  dossier.Run();
  const ByteString converted = ReadFile(dossier.File("CLIEN_55.001"));
  ASSERT_EQ(converted.size(), 3u * 620u);
  for (std::size_t r = 0; r < 3; ++r) {
    EXPECT_EQ(converted.substr(r * 620 + 270, 120), Text("A", 45) + Text("B\t\tC", 75)) << "record " << r + 1;
  }
  // Neither the stopped run nor the completed one may leave a temporary file in the folder.
  for (const auto& [name, bytes] : Snapshot(dossier.Folder())) {
    EXPECT_EQ(name.find("tmp"), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace du::test
