// Completing a trade dossier's settings record: receipt kinds, option and payment classes.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "conversions/account_lookups.h"
#include "layouts/commercial_records.h"
#include "conversions/default_accounts.h"
#include "conversions/payment_mode_classes.h"
#include "tests/test_support.h"

namespace du::test {
namespace {

using Settings = TradeSettingsC201Record;
using SettingsBytes = std::array<Byte, Settings::kLength>;

// A dossier with the default accounts as records 1 to 19 and journals "AC", "CA".
struct Classification {
  DossierFixture dossier;
  std::optional<test::StepRun> steps;  // the lookups' change, which outlives them
  // Call this once per instance: a second emplace would destroy the StepRun that the earlier
  // lookups were built on. Holding it in the struct keeps it alive after the return, and since it
  // is declared after the dossier it is destroyed first.
  LedgerLookups Lookups() {
    WriteFile(dossier.File("S-VRN_J2.ABC"), JournalBytes("AC") + JournalBytes("CA"));
    steps.emplace(dossier.Context());
    LedgerLookups lookups(*steps);
    CreateDefaultAccounts(lookups);
    return lookups;
  }
};

// The copy has no bounds check, so the input must not exceed Settings::kLength; a shorter one
// leaves the remaining bytes zero.
SettingsBytes Record(const ByteString& bytes) {
  SettingsBytes record{};
  std::copy(bytes.begin(), bytes.end(), record.begin());
  return record;
}

ByteString Slice(const SettingsBytes& record, std::size_t offset, std::size_t width) {
  return ByteString(reinterpret_cast<const char*>(record.data()) + offset, width);
}

// Each label takes 22 bytes, so six fill 132: placed at 736, they end just before the journal
// numbers at 868.
ByteString Labels(const std::vector<std::string>& labels) {
  ByteString out;
  for (const std::string& label : labels) out += Text(label, 22);
  return out;
}

// A settings record completed by the user: flags, journals, accounts and options set.
ByteString CompletedSettings(char firstFlag) {
  ByteString record(Settings::kLength, '\0');
  record.replace(0, 70, Text("Boutique de l'association", 70));
  // No classification expected in these tests yields Z, so a class left untouched would show.
  record.replace(70, 5, "ZZZZZ");
  record.replace(736, 132, Labels({"Dons manuels", "Ventes", "Buvette", "Cotisation", "Tombola", "Divers"}));
  // Every replacement has the same width as what it replaces; another width would shift all later
  // offsets. These numbers, like the account numbers below, differ from the ones the lookups give,
  // so recomputing them would be noticed.
  for (std::size_t k = 0; k < 6; ++k) record.replace(868 + 2 * k, 2, I16(static_cast<std::int16_t>(10 + k)));
  for (std::size_t e = 0; e < 12; ++e) {
    record.replace(928 + 2 * e, 2, I16(static_cast<std::int16_t>(100 + e)));
    record.replace(952 + 2 * e, 2, I16(static_cast<std::int16_t>(200 + e)));
  }
  // The third flag is O although its label is "Buvette", which a fresh classification would not
  // flag.
  record.replace(976, 6, std::string(1, firstFlag) + "NONNN");
  record.replace(1048, 1, "?");
  return record;
}

TEST(ClassifyPaymentModes, CompletesARecordOfZeroBytes) {
  Classification c;
  const LedgerLookups lookups = c.Lookups();
  SettingsBytes settings{};
  // The literal is split after \xE8 because the following "ce" would otherwise be read as more
  // hexadecimal digits.
  const ByteString tradeDossier = TradeDossierBytes("001", {"Ch\xE8que", "virement", "Esp\xE8" "ces", "Carte", ""});
  ClassifyPaymentModes(lookups, AsBytes(tradeDossier), settings);

  ByteString expected(Settings::kLength, '\0');
  expected.replace(70, 5, "CCEAA");
  // Journals: "CE" is missing, so 1; "CA" is record 2; the other kinds 1.
  expected.replace(868, 12, I16(1) + I16(2) + I16(1) + I16(1) + I16(1) + I16(1));
  // Accounts (first of each pair): 51120000 record 2, 53000000 record 4, suspense 47180000
  // record 1, 41100000 record 6, suspense, suspense.
  const std::array<std::int16_t, 6> accounts{2, 4, 1, 6, 1, 1};
  // The step of 4 bytes fills every other 16-bit slot: for k = 3, record 6 goes to 940 and the
  // suspense account, record 1, to 964. The slots between stay zero.
  for (std::size_t k = 0; k < 6; ++k) {
    expected.replace(928 + 4 * k, 2, I16(accounts[k]));
    expected.replace(952 + 4 * k, 2, I16(1));
  }
  expected.replace(976, 6, "NNNNNN");
  expected.replace(1048, 1, "N");
  EXPECT_EQ(Slice(settings, 0, Settings::kLength), expected);
}

TEST(ClassifyPaymentModes, FlagsDonationsFromTheLabelsIgnoringCase) {
  Classification c;
  const LedgerLookups lookups = c.Lookups();
  // Everything after the labels is zero, so the flags at 976 are not yet set and get computed.
  SettingsBytes settings = Record(ByteString(736, ' ') +
                                  Labels({"Dons manuels", "ABANDON DE FRAIS", "Cotisation", "DON\xC9", "d o n", ""}));
  ClassifyPaymentModes(lookups, AsBytes(TradeDossierBytes("001")), settings);
  // "ABANDON" and "DON\xC9" count because the three letters stand together, whatever surrounds
  // them; "d o n" does not, as the spaces separate them.
  EXPECT_EQ(Slice(settings, 976, 6), "OONONN");
  EXPECT_EQ(Slice(settings, 736, 132), Labels({"Dons manuels", "ABANDON DE FRAIS", "Cotisation", "DON\xC9", "d o n", ""}));
}

TEST(ClassifyPaymentModes, KeepsTheReceiptKindsOfACompletedRecord) {
  // With N first, "Dons manuels" keeps a flag its label contradicts, which shows that a filled
  // record is not classified again.
  for (const char firstFlag : {'N', 'O'}) {
    Classification c;
    const LedgerLookups lookups = c.Lookups();
    const ByteString before = CompletedSettings(firstFlag);
    SettingsBytes settings = Record(before);
    // Abbreviations and lower case are enough: "Vir." gives C and "es" gives E. The fifth label,
    // not given, falls to A.
    ClassifyPaymentModes(lookups, AsBytes(TradeDossierBytes("001", {"CHEQUE", "Vir.", "es", "Pr\xE9l\xE8vement"})),
                         settings);

    ByteString expected = before;
    expected.replace(70, 5, "CCEAA");  // classes always recomputed
    expected.replace(1048, 1, "N");    // an option that is neither O nor N
    EXPECT_EQ(Slice(settings, 0, Settings::kLength), expected) << firstFlag;
  }
}

TEST(ClassifyPaymentModes, KeepsAValidOption) {
  Classification c;
  const LedgerLookups lookups = c.Lookups();
  ByteString before = CompletedSettings('N');
  before.replace(1048, 1, "O");
  SettingsBytes settings = Record(before);
  ClassifyPaymentModes(lookups, AsBytes(TradeDossierBytes("001")), settings);
  EXPECT_EQ(Slice(settings, 1048, 1), "O");
  // Without payment labels every class becomes A, replacing the Z bytes even though the option is
  // kept.
  EXPECT_EQ(Slice(settings, 70, 5), "AAAAA");
}

TEST(ClassifyPaymentModes, MissingAccountsGiveZeroAndAFoundChequeJournalIsUsed) {
  DossierFixture dossier;  // no default accounts; journal "CE" is record 3, no "CA"
  // The lower-case "ce" comes first as record 2, so the expected 3 shows that journal codes are
  // matched by exact case.
  WriteFile(dossier.File("S-VRN_J2.ABC"), JournalBytes("AC") + JournalBytes("ce") + JournalBytes("CE"));
  test::StepRun lookupsSteps = dossier.Steps();
  const LedgerLookups lookups(lookupsSteps);
  SettingsBytes settings{};
  ClassifyPaymentModes(lookups, AsBytes(TradeDossierBytes("001")), settings);
  // The second kind falls back to 1 because "CA" is absent.
  EXPECT_EQ(Slice(settings, 868, 12), I16(3) + I16(1) + I16(1) + I16(1) + I16(1) + I16(1));
  EXPECT_EQ(Slice(settings, 928, 24), ByteString(24, '\0'));
}

}  // namespace
}  // namespace du::test
