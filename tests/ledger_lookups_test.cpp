// The general-account and journal lookups and the default chart of accounts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversions/account_lookups.h"
#include "conversions/default_accounts.h"
#include "base/errors.h"
#include "tests/test_support.h"

namespace du::test {
namespace {

// A 51-byte general-account record.
ByteString Account(std::int32_t number, std::string_view name = "Compte") {
  // The widths 4 + 30 + 3 + 3 + 8 + 2 + 1 add up to 51. The 7 and the "K" at the end differ from
  // what DefaultAccount puts there, so a comparison of bytes tells a record of the test from one
  // made by CreateDefaultAccounts.
  return I32(number) + Text(name, 30) + Text("AB", 3) + Text("CD", 3) + Text("", 8) + I16(7) + "K";
}

struct Ledger {
  DossierFixture dossier;
  std::string AccountsPath() { return dossier.File("S-VRN_G2.ABC"); }
  std::string JournalsPath() { return dossier.File("S-VRN_J2.ABC"); }
};

// The record that CreateDefaultAccounts writes for one row.
ByteString DefaultAccount(std::int32_t number, std::string_view name, std::string_view debit,
                          std::string_view credit) {
  // Same 51-byte layout as Account, but the 16-bit field is 0 and the last byte is \x02.
  return I32(number) + Text(name, 30) + Text(debit, 3) + Text(credit, 3) + Text("", 8) + I16(0) + "\x02";
}

// ------------------------------------------------------------------ lookups

TEST(LedgerLookups, FindsAccountsAndJournalsByRecordNumber) {
  Ledger ledger;
  // The three bytes after the fourth record are no whole record: 4 * 51 + 3 bytes still count as 4
  // accounts.
  WriteFile(ledger.AccountsPath(), Account(41100000) + Account(0) + Account(53000000) + Account(41100000) + "xyz");
  WriteFile(ledger.JournalsPath(), JournalBytes("AC") + JournalBytes("CE") + JournalBytes("C ") + JournalBytes("ce"));
  test::StepRun lookupsSteps = ledger.dossier.Steps();
  const LedgerLookups lookups(lookupsSteps);

  EXPECT_EQ(lookups.AccountCount(), 4);
  EXPECT_EQ(lookups.JournalCount(), 4);
  EXPECT_EQ(lookups.AccountIndex(41100000), 1);  // the lower of two records
  EXPECT_EQ(lookups.AccountIndex(53000000), 3);
  EXPECT_EQ(lookups.AccountIndex(12000000), 0);
  EXPECT_EQ(lookups.AccountIndex(0), 0);          // free records are never found
  // The sign counts: a negative number does not find the account with the same digits.
  EXPECT_EQ(lookups.AccountIndex(-41100000), 0);
  // Record numbers start at 1 and 0 means not found, so the result of a failed AccountIndex can be
  // passed on here and gives account number 0.
  EXPECT_EQ(lookups.AccountNumberAt(0), 0);
  EXPECT_EQ(lookups.AccountNumberAt(3), 53000000);
  EXPECT_EQ(lookups.AccountNumberAt(9), 0);       // past the end

  EXPECT_EQ(lookups.JournalIndex("CE"), 2);
  EXPECT_EQ(lookups.JournalIndex("ce"), 4);       // case counts
  EXPECT_EQ(lookups.JournalIndex("C"), 3);        // made 2 characters with a space
  EXPECT_EQ(lookups.JournalIndex("CEX"), 2);      // cut to 2 characters
  EXPECT_EQ(lookups.JournalIndex(""), 0);
  // Cut to two characters this is a blank code, the same as "" filled with spaces, and no journal
  // here has it.
  EXPECT_EQ(lookups.JournalIndex("   "), 0);
  EXPECT_EQ(lookups.JournalIndex("ZZ"), 0);
}

TEST(LedgerLookups, CreatesMissingFilesEmpty) {
  Ledger ledger;
  {
    // The inner block ends the lookups, then their steps, before the files are read back below.
    test::StepRun lookupsSteps = ledger.dossier.Steps();
    const LedgerLookups lookups(lookupsSteps);
    EXPECT_EQ(lookups.AccountCount(), 0);
    EXPECT_EQ(lookups.JournalCount(), 0);
    EXPECT_EQ(lookups.AccountIndex(41100000), 0);
  }
  EXPECT_EQ(ReadFile(ledger.AccountsPath()), "");
  EXPECT_EQ(ReadFile(ledger.JournalsPath()), "");
}

TEST(LedgerLookups, AddsIntoFreeRecordsFirstAndPublishesOnce) {
  Ledger ledger;
  // Records 2 and 4 have account number 0, which marks them as free.
  const ByteString original = Account(41100000) + Account(0) + Account(53000000) + Account(0);
  WriteFile(ledger.AccountsPath(), original);
  {
    test::StepRun lookupsSteps = ledger.dossier.Steps();
    LedgerLookups lookups(lookupsSteps);

    GeneralAccountBytes added{};
    // Every call overwrites this one buffer, so AddAccountIfMissing must keep its own copy of the
    // record. If it kept a reference, the accounts published below would all be the last one
    // added.
    const auto add = [&](std::int32_t number) {
      const ByteString bytes = Account(number, "Ajout");
      std::copy(bytes.begin(), bytes.end(), added.begin());
      lookups.AddAccountIfMissing(added);
    };
    add(12000000);  // record 2
    add(53000000);  // already there
    add(12900000);  // record 4
    add(89000000);  // record 5: the file grows
    // Four records, two of them filled in place, one account skipped and one appended: 5. The
    // added accounts can be found at once, before they are published.
    EXPECT_EQ(lookups.AccountCount(), 5);
    EXPECT_EQ(lookups.AccountIndex(12900000), 4);
    EXPECT_EQ(lookups.AccountNumberAt(5), 89000000);
    // The file still has its 4 * 51 = 204 bytes although the lookups already count five accounts.
    EXPECT_EQ(lookupsSteps.Change().LengthOf(ledger.AccountsPath()), original.size())
        << "nothing is written before publication";

    // Adding alone changes only what the lookups hold; this one call writes the three added
    // accounts together.
    lookups.PublishAddedAccounts();
  }
  // Account 53000000 keeps its old name: adding a number that exists does not replace its record.
  EXPECT_EQ(ReadFile(ledger.AccountsPath()), Account(41100000) + Account(12000000, "Ajout") + Account(53000000) +
                                                 Account(12900000, "Ajout") + Account(89000000, "Ajout"));
  // The two files are the accounts and the journals, the latter created empty when the lookups
  // were opened.
  EXPECT_EQ(Snapshot(ledger.dossier.Folder()).size(), 2u) << "no temporary file is left";
}

// The general-account file is the source of the plan's row "default accounts", whose 16-bit
// count plan_rows_test.cpp tests; the journal file is only read beside it.
TEST(LedgerLookups, CountsAbove32767EndTheRunBeforeTheFileIsWritten) {
  {
    Ledger ledger;  // a journal file that holds more than a 16-bit count
    // 32768 is one more than a signed 16-bit count can hold, so opening the lookups already fails.
    WriteFile(ledger.JournalsPath(), Repeat(JournalBytes("AC"), 32768));
    EXPECT_THROW(LedgerLookups(ledger.dossier.Steps()), DossierError);
  }
  {
    Ledger ledger;  // a full file: the first account that would make record 32768 ends the run
    // No record is free and account 1 is not in the default chart, so the first default account,
    // 47180000, would need record 32768.
    const ByteString full = Repeat(Account(1), 32767);
    WriteFile(ledger.AccountsPath(), full);
    {
      test::StepRun lookupsSteps = ledger.dossier.Steps();
      LedgerLookups lookups(lookupsSteps);
      EXPECT_EQ(lookups.AccountCount(), 32767);
      EXPECT_THROW(CreateDefaultAccounts(lookups), DossierError);
    }
    // The refusal comes before publication, so not even a part of the default accounts reaches the
    // file.
    EXPECT_EQ(ReadFile(ledger.AccountsPath()), full);
    EXPECT_EQ(Snapshot(ledger.dossier.Folder()).size(), 2u);
  }
}

// ------------------------------------------------------------------ the default chart

const ByteString kDefaultChart =
    DefaultAccount(47180000, "Compte d'attente", "", "") +
    DefaultAccount(51120000, "Ch\xE8ques \xE0 encaisser", "CF", "DU") +
    DefaultAccount(51200000, "Banques", "CF", "DU") +
    DefaultAccount(53000000, "Caisse", "CF", "DU") +
    DefaultAccount(40100000, "Fournisseurs", "BV", "DX") +
    DefaultAccount(41100000, "Clients", "BX", "DW") +
    DefaultAccount(44571000, "TVA normale collect\xE9" "e", "DY", "DY") +
    DefaultAccount(44571100, "TVA r\xE9" "duite collect\xE9" "e", "DY", "DY") +
    DefaultAccount(44571200, "TVA super-r\xE9" "duite collect\xE9" "e", "DY", "DY") +
    DefaultAccount(44566000, "TVA d\xE9" "duite sur ABS", "DY", "DY") +
    DefaultAccount(75400000, "Collectes, dons manuels", "XA1", "XA1") +
    DefaultAccount(75600000, "Cotisations", "XA2", "XA2") +
    DefaultAccount(12000000, "R\xE9sultat de l'exercice (Exc\xE9" "d)", "DI", "DI") +
    DefaultAccount(12900000, "R\xE9sultat de l'exercice (Perte)", "DI", "DI") +
    DefaultAccount(75880000, "Prd. divers de gest. courante", "FQ", "FQ") +
    DefaultAccount(65880000, "Charges diverses gest. courant", "GE", "GE") +
    DefaultAccount(89000000, "Bilan d'ouverture", "", "") +
    DefaultAccount(89100000, "Bilan de cl\xF4ture", "", "") +
    DefaultAccount(68110000, "Dot. aux amt. des immobilisat.", "GA", "GA");

TEST(DefaultAccounts, FillAnEmptyFileInRowOrderAndAreAddedOnce) {
  Ledger ledger;
  {
    test::StepRun lookupsSteps = ledger.dossier.Steps();
    LedgerLookups lookups(lookupsSteps);
    CreateDefaultAccounts(lookups);
    // One record for each of the 19 rows of kDefaultChart. The test never calls
    // PublishAddedAccounts, yet the file is complete afterwards: CreateDefaultAccounts publishes
    // what it adds.
    EXPECT_EQ(lookups.AccountCount(), 19);
    CreateDefaultAccounts(lookups);  // the same run again adds nothing
  }
  EXPECT_EQ(ReadFile(ledger.AccountsPath()), kDefaultChart);
  {
    // New lookups read the accounts back from the file, so this checks for duplicates against
    // published records, where the second call above checked against accounts added in the same
    // run.
    test::StepRun againSteps = ledger.dossier.Steps();
    LedgerLookups again(againSteps);
    CreateDefaultAccounts(again);
  }
  EXPECT_EQ(ReadFile(ledger.AccountsPath()), kDefaultChart);
}

TEST(DefaultAccounts, KeepExistingAccountsAndFillFreeRecordsFirst) {
  Ledger ledger;
  // This has the number of the default row "Clients" but another name, so the result shows which
  // of the two was kept.
  const ByteString own = Account(41100000, "Adh\xE9rents");
  WriteFile(ledger.AccountsPath(), Account(0) + own + Account(0));
  {
    test::StepRun lookupsSteps = ledger.dossier.Steps();
    LedgerLookups lookups(lookupsSteps);
    CreateDefaultAccounts(lookups);
  }

  // Rows are numbered from 71 to 89 and each is 51 bytes long. Row 76, for example, starts at (76
  // - 71) * 51 = 255, which is account 41100000.
  const auto row = [](int n) { return kDefaultChart.substr(static_cast<std::size_t>(n - 71) * 51, 51); };
  // The first two rows take free records 1 and 3 around the existing account. The others follow at
  // the end in row order, without row 76, whose number is already there: 3 + 16 = 19 records.
  ByteString expected = row(71) + own + row(72);
  for (int n = 73; n <= 89; ++n) {
    if (n != 76) expected += row(n);
  }
  EXPECT_EQ(ReadFile(ledger.AccountsPath()), expected);
}

TEST(DefaultAccounts, ShortNumbersSelectTheirRow) {
  // A short number is a row's account number without its final zeros: 445712 gives 44571200. Zero,
  // a negative number or one that fits no row gives the first row, 47180000. So 41 falls back,
  // since 41000000 is not in the chart and a mere prefix of 41100000 is not enough.
  const std::vector<std::pair<std::int32_t, std::int32_t>> numbers{
      {411, 41100000}, {445712, 44571200}, {5112, 51120000}, {53, 53000000}, {6811, 68110000},
      {4718, 47180000}, {0, 47180000},     {-411, 47180000}, {41, 47180000}};
  for (const auto& [shortNumber, number] : numbers) {
    EXPECT_EQ(DefaultAccountNumber(shortNumber), number) << shortNumber;
  }
}

}  // namespace
}  // namespace du::test
