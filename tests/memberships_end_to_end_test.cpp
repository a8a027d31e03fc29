// A whole update by the executable of a version-0 dossier written by dossier-sample: the
// contributions, payments and tax receipts of every trade dossier reach their release 17.1 files.
#include <gtest/gtest.h>

#include <string>

#include "tests/test_support.h"
#include "tools/sample_context.h"

namespace du::test {
namespace {

// The letter and payment-mode index a payment code of the old releases becomes; the sample's
// trade dossiers name their modes 'Virement', 'Chèque', 'Espèces', 'Carte', 'Prélèvement'.
ByteString LetterAndIndex(char oldCode) {
  if (oldCode == 1) return ByteString("C\x01", 2);
  if (oldCode == 2) return ByteString("E\x02", 2);
  return ByteString("A\0", 2);
}

// A 16-bit integer's bytes widened to 32 bits.
ByteString Widened(const ByteString& int16) { return int16 + ByteString(2, (int16[1] & 0x80) != 0 ? '\xFF' : '\0'); }

TEST(MembershipsEndToEnd, AVersion0DossierBringsItsMembershipFilesTo171) {
  TempFolder base;
  const RunResult written = RunProgram(DU_SAMPLE_EXE, {"--out", base.Path(), "--data-version", "0", "--trade-dossiers", "3",
                                                       "--records", "12"});
  ASSERT_EQ(written.exitStatus, 0) << written.errorOutput;
  const std::string folder = base.Path() + "S-VRN.ABC/";
  const auto before = Snapshot(folder);

  const RunResult run = RunUpdate("ABC", base.Path());
  ASSERT_EQ(run.exitStatus, 0) << run.errorOutput;
  const auto after = Snapshot(folder);

  for (int t = 1; t <= 3; ++t) {
    const std::string code = sample::SampleContext::TradeDossierCode(t);
    SCOPED_TRACE("trade dossier " + code);
    for (const char* stem : {"C201_DNM.", "C202_DNM.", "COTIS_55.", "COTIS_64.", "COTIS_73.", "VERST_55.",
                             "VERST_63.", "VERST_70.", "C201_RFI.", "RFISC_56.", "RFISC_80.", "RFISC_73."}) {
      EXPECT_EQ(after.count(stem + code), 0u) << stem;
    }

    // Contributions: "C201_DNM." (234 bytes), or "C202_DNM." (236) left by an earlier update,
    // to "COTIS_17." (332).
    const bool fromC202 = before.count("C202_DNM." + code) != 0;
    const ByteString& old = before.at((fromC202 ? "C202_DNM." : "C201_DNM.") + code);
    const std::size_t oldLength = fromC202 ? 236 : 234;
    const ByteString& contributions = after.at("COTIS_17." + code);
    ASSERT_EQ(contributions.size(), 12u * 332);
    for (std::size_t r = 0; r < 12; ++r) {
      const auto from = [&](std::size_t offset, std::size_t width) { return FieldBytes(old, oldLength, r, offset, width); };
      const auto to = [&](std::size_t offset, std::size_t width) { return FieldBytes(contributions, 332, r, offset, width); };
      EXPECT_EQ(to(0, 2), from(0, 2));
      EXPECT_EQ(to(2, 8), from(2, 6) + "  ");           // ContribText1 widened to 8 characters
      EXPECT_EQ(to(10, 174), from(8, 174));             // ContribText2 to ContribText7
      EXPECT_EQ(to(184, 8), from(204, 8));              // ContribText8, after FormerText
      EXPECT_EQ(to(192, 1) + to(291, 1), LetterAndIndex(from(212, 1)[0]));
      EXPECT_EQ(to(193, 19), from(213, 19));            // ContribWord2 to ContribText9
      EXPECT_EQ(to(212, 4), Widened(from(232, 2)));     // ContribWord3
      EXPECT_EQ(to(216, 2), fromC202 ? from(234, 2) : ByteString(2, '\0'));  // ContribWord4
      EXPECT_EQ(to(218, 40), from(182, 22) + ByteString(18, ' '));           // MovedText
      EXPECT_EQ(to(258, 24), ByteString(24, '\0'));
      EXPECT_EQ(to(282, 1), "O");
      EXPECT_EQ(to(283, 8), from(223, 8));              // ContribValue5: ContribValue1
      EXPECT_EQ(to(292, 40), ByteString(40, ' '));
    }

    // Payments: "VERST_55." (53 bytes) to "VERST_17." (100).
    const ByteString& oldPayments = before.at("VERST_55." + code);
    const ByteString& payments = after.at("VERST_17." + code);
    ASSERT_EQ(payments.size(), 12u * 100);
    for (std::size_t r = 0; r < 12; ++r) {
      const auto from = [&](std::size_t offset, std::size_t width) { return FieldBytes(oldPayments, 53, r, offset, width); };
      const auto to = [&](std::size_t offset, std::size_t width) { return FieldBytes(payments, 100, r, offset, width); };
      EXPECT_EQ(to(0, 8), from(0, 8));
      EXPECT_EQ(to(8, 4), Widened(from(8, 2)));         // PaymentWord1
      EXPECT_EQ(to(12, 2), from(10, 2));
      EXPECT_EQ(to(14, 2), LetterAndIndex(from(12, 1)[0]));
      EXPECT_EQ(to(16, 38), from(13, 38));              // PaymentWord3 to PaymentValues
      EXPECT_EQ(to(54, 4), Widened(from(51, 2)));       // PaymentWord4
      EXPECT_EQ(to(58, 2), ByteString(2, '\0'));        // PaymentWord5
      EXPECT_EQ(to(60, 40), ByteString(40, ' '));
    }

    // Tax receipts: "C201_RFI." (202 bytes) to "RFISC_17." (295), the amount split by the old
    // payment code.
    const ByteString& oldReceipts = before.at("C201_RFI." + code);
    const ByteString& receipts = after.at("RFISC_17." + code);
    ASSERT_EQ(receipts.size(), 12u * 295);
    for (std::size_t r = 0; r < 12; ++r) {
      const auto from = [&](std::size_t offset, std::size_t width) { return FieldBytes(oldReceipts, 202, r, offset, width); };
      const auto to = [&](std::size_t offset, std::size_t width) { return FieldBytes(receipts, 295, r, offset, width); };
      EXPECT_EQ(to(0, 2), from(0, 2));
      EXPECT_EQ(to(2, 8), from(2, 6) + "  ");           // ReceiptText1 widened to 8 characters
      EXPECT_EQ(to(10, 159), from(8, 159));             // ReceiptText2 to ReceiptText6
      const ByteString amount = from(167, 8);
      const ByteString paidBy = from(191, 3);
      ASSERT_TRUE(paidBy == "NON" || paidBy == "NNO" || paidBy == "ONN") << paidBy;
      const std::size_t element = paidBy == "NON" ? 1 : paidBy == "NNO" ? 2 : 5;
      for (std::size_t e = 0; e < 6; ++e) {
        EXPECT_EQ(to(169 + 8 * e, 8), e == 0 || e == element ? amount : ByteString(8, '\0')) << e;
      }
      EXPECT_EQ(to(217, 16), from(175, 16));            // ReceiptText7, ReceiptText8
      EXPECT_EQ(to(233, 8), from(194, 8));              // ReceiptText9
      EXPECT_EQ(to(241, 54), ByteString(54, ' '));      // ReceiptText10, ReceiptText11, ReceiptFlag
    }
  }
}

}  // namespace
}  // namespace du::test
