// Every failure a person can meet is told in French when the locale asks for it: the failing
// runs of the programs, and the messages of failures that only a broken disk brings, hold no
// English sentence once the names and paths they quote are taken out.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "base/messages.h"
#include "base/system_reason.h"
#include "run/backup_manifest.h"
#include "run/commit_journal.h"
#include "tests/crash_scenarios.h"
#include "tests/fault_injection.h"
#include "tests/test_support.h"

namespace du::test {
namespace {

namespace fs = std::filesystem;

// Words of the English messages that no French sentence holds (not "a", "as", "but", "case",
// "code" or "version", which French has too).
const std::set<std::string, std::less<>> kEnglishWords = {
    "again", "already", "and", "another", "any", "appended", "are", "at", "backup", "backup's", "be", "been",
    "being", "belongs", "by", "cannot", "changed", "copy", "could", "create", "damaged", "delete", "device",
    "differs", "directory", "does", "dossier's", "empty", "ends", "error", "exactly", "file", "files", "find",
    "flush", "folder", "folder's", "folders", "follows", "for", "free", "from", "give", "given", "has", "header",
    "held", "holds", "in", "into", "is", "it", "its", "keeps", "left", "line", "link", "list", "lists", "lock",
    "look", "made", "manifest", "match", "missing", "must", "name", "named", "names", "needs", "never", "no", "not",
    "nothing", "of", "one", "only", "open", "or", "other", "permissions", "read", "record", "records", "refusing",
    "regular", "remove", "removed", "rename", "replaced", "restore", "restored", "run", "set", "short", "so",
    "space", "such", "symbolic", "take", "than", "that", "the", "then", "this", "to", "too", "try", "update",
    "updated", "was", "were", "when", "which", "while", "whose", "with", "would", "write", "wrong"};

// Bytes from 0x80 up count as letters, so a UTF-8 word such as "résultat", whose "é" is the two
// bytes 0xC3 0xA9, stays one word instead of falling into "r" and "sultat", pieces that could
// match an English word by chance.
bool IsWordByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b >= 0x80;
}

// Works on ASCII alone, whatever the locale, and passes the bytes of a UTF-8 sequence through
// unchanged. That is enough here, as the words looked up are plain ASCII.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The text without what it quotes: « ... » as French quotes, '...' as English does (a quote
// that follows a letter is an apostrophe: "dossier's", "d'ouvrir"), and any word holding a
// folder separator (a path the message gives unquoted).
std::string WithoutQuotes(std::string_view text) {
  // The first pass cuts out the quotes, the second drops the words that hold a separator. The
  // order matters: a quoted path with spaces, cut into words first, would lose its quote marks
  // along with some of its words and leave the others behind as text.
  std::string left;
  for (std::size_t at = 0; at < text.size();) {
    if (text.substr(at).starts_with("\xC2\xAB")) {
      const std::size_t end = text.find("\xC2\xBB", at);
      // Both French quote marks take two bytes in UTF-8, hence the + 2. A quote that is not closed
      // swallows the rest of the text.
      at = end == std::string_view::npos ? text.size() : end + 2;
      // The space keeps the words on the two sides of the quote from running together into one
      // that the list would not know.
      left += ' ';
      continue;
    }
    // A quote mark opens a quote at the start of the text or after a byte that is no part of a
    // word. In "the backup's file '/k/C201_CDM.001'" the mark after "backup" is therefore kept,
    // and the one after the space opens a quote.
    if (text[at] == '\'' && (at == 0 || !IsWordByte(text[at - 1]))) {
      // The closing mark is one that no word byte follows, so an apostrophe inside a quoted name,
      // as in '/b/l'an/x', does not end the quote early.
      std::size_t end = at + 1;
      while (end < text.size() && !(text[end] == '\'' && (end + 1 == text.size() || !IsWordByte(text[end + 1])))) ++end;
      // Without a closing mark, end is the size of the text and at goes one past it, which the
      // loop's "<" test takes as the end.
      at = end + 1;
      left += ' ';
      continue;
    }
    left += text[at++];
  }
  std::string words;
  for (std::size_t at = 0; at < left.size();) {
    const std::size_t end = std::min(left.find_first_of(" \n\t", at), left.size());
    const std::string_view word = std::string_view(left).substr(at, end - at);
    // Splitting comes before this test, so a path goes as a whole while its neighbours stay:
    // "sauvegarde : /tmp/the/folder/ faite" keeps "sauvegarde", ":" and "faite", and "the" and
    // "folder" are not reported.
    if (word.find_first_of("/\\") == std::string_view::npos) words.append(word);
    words += ' ';
    at = end + 1;
  }
  return words;
}

// The English words of a text, outside what it quotes: each word (letters and digits, with
// the apostrophes and hyphens inside it) is looked up whole, then each of its parts between
// apostrophes; a word with a hyphen is a name ("dossier-update", "--backup", "S-VRN").
std::set<std::string> EnglishWordsIn(std::string_view text) {
  const std::string left = WithoutQuotes(text);
  std::set<std::string> found;
  for (std::size_t at = 0; at < left.size();) {
    // A hyphen may start a word, so that "--backup" is read as one word and skipped below as a
    // name. Were the hyphens passed over, "backup" would be reported.
    if (!IsWordByte(left[at]) && left[at] != '-') {
      ++at;
      continue;
    }
    std::size_t end = at;
    // An apostrophe belongs to the word when a word byte follows it. One at the end of a word
    // stops the scan, and the next turn of the outer loop steps over it.
    while (end < left.size() && (IsWordByte(left[end]) || left[end] == '-' ||
                                 (left[end] == '\'' && end + 1 < left.size() && IsWordByte(left[end + 1])))) {
      ++end;
    }
    std::string word;
    for (std::size_t i = at; i < end; ++i) word += LowerAscii(left[i]);
    at = end;
    if (word.find('-') != std::string::npos) continue;
    if (kEnglishWords.contains(word)) found.insert(word);
    // For "backup's" the whole word is found above, then the parts "backup" and "s" are looked up
    // and "backup" is added. For "d'ouvrir" the parts are "d" and "ouvrir", and neither is in the
    // list.
    for (std::size_t part = 0; part < word.size();) {
      const std::size_t stop = std::min(word.find('\'', part), word.size());
      const std::string piece = word.substr(part, stop - part);
      // A word without an apostrophe has itself as its one part and was already looked up, so it
      // is passed over here.
      if (piece != word && kEnglishWords.contains(piece)) found.insert(piece);
      part = stop + 1;
    }
  }
  return found;
}

// The set gives its words in sorted order without duplicates, so the result can be compared with a
// fixed text; an empty set gives "", which the tests take as "no English found".
std::string EnglishList(const std::set<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : ", ") + word;
  return text;
}

// The detector itself: today's English messages are found, French ones pass with their
// quoted names and the system's own words.
// Sizes are written as a French reader writes them: a decimal comma and Kio, Mio, Gio; and an
// update that would go well is "sans problème", not "ok".
TEST(FrenchMessages, SizesTakeTheFrenchUnits) {
  const EnvironmentVariable language("LANGUAGE", "fr");
  const TempFolder base;
  ASSERT_EQ(RunProgram(DU_SAMPLE_EXE, {"--out", base.Path(), "--records", "40"}).exitStatus, 0);
  // --check reports on the dossier, and its output is where the sizes and the verdict are read.
  const RunResult check = RunProgram(DU_UPDATE_EXE, {"--check", "ABC", base.Path()});
  // Either unit will do, because the size depends on what the sample program writes.
  EXPECT_TRUE(check.output.find(" Kio") != std::string::npos || check.output.find(" Mio") != std::string::npos) << check.output;
  for (const std::string english : {"KiB", "MiB", "GiB", ": ok"}) EXPECT_EQ(check.output.find(english), std::string::npos) << check.output;
  // The verdict is looked for when the check ended with 0; a check that ends otherwise has no such
  // line to show.
  if (check.exitStatus == 0) {
    EXPECT_NE(check.output.find("résultat : sans problème"), std::string::npos) << check.output;
  }
}

TEST(FrenchMessages, TheEnglishWordsAreFoundOutsideQuotesOnly) {
  struct Case {
    std::string text;
    std::string english;
  };
  // The expected words are in alphabetical order, as EnglishList gives them. The literal
  // "\xC3\xA9" "chec" is in two pieces because "c" is a hexadecimal digit, and the escape would
  // otherwise take it in.
  const std::vector<Case> cases = {
      {"dossier-update: cannot open '/b/S-VRN.ABC/S-VRN_NM.ABC': Aucun fichier ou dossier de ce type", "cannot, open"},
      {"GGG : \xC3\xA9" "chec : no backup of the dossier '/b/S-VRN.GGG/' could be made", "backup, be, could, made, no, of, the"},
      {"the backup's file '/k/C201_CDM.001' is missing", "backup, backup's, file, is, missing, the"},
      {"dossier-update: impossible d'ouvrir \xC2\xAB /b/the file is \xC2\xBB : Aucun fichier ou dossier de ce type", ""},
      {"Essayez \xC2\xAB dossier-update --help \xC2\xBB.", ""},
      {"refus du code de dossier \xC2\xAB A/C \xC2\xBB : ne doit pas contenir \xC2\xAB / \xC2\xBB", ""},
      {"sauvegarde : /tmp/the/folder/ faite", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(EnglishList(EnglishWordsIn(c.text)), c.english) << c.text;
}

// A failing run of a program, and what it changes in the test's folders.
struct FailingRun {
  std::string what;
  // Run when the test reaches it and not when the list is built, so the folders of one case are
  // gone before the next begins.
  std::function<RunResult()> run;
};

// A sample dossier "ABC" of `version` in `base`.
void WriteFrenchSample(const std::string& base, int version, const std::vector<std::string>& more = {}) {
  std::vector<std::string> arguments{"--out", base, "--data-version", std::to_string(version), "--records", "3"};
  arguments.insert(arguments.end(), more.begin(), more.end());
  // ASSERT needs a function that returns void, and a failure leaves this helper alone: the caller
  // goes on with whatever is in the folder, in a test already marked as failed.
  ASSERT_EQ(RunProgram(DU_SAMPLE_EXE, arguments).exitStatus, 0);
}

RunResult UpdateSampleAfter(int version, const std::function<void(const std::string& folder)>& change) {
  const TempFolder base;
  WriteFrenchSample(base.Path(), version, {"--trade-dossiers", "2"});
  change(base.Path() + "S-VRN.ABC/");
  // The program has ended and its output is held in the result before base goes out of scope, so
  // the folder lives as long as the run needs it.
  return RunUpdate("ABC", base.Path());
}

// A backup of a sample dossier, taken by an update: its folder (with the final "/"); the
// base folder holds the updated dossier.
std::string FrenchBackupOf(const std::string& base, const std::string& backups) {
  // Version 62 gives the update something to convert, and the backup holds the files as they were
  // before it.
  WriteFrenchSample(base, 62);
  if (RunProgram(DU_UPDATE_EXE, {"--no-window", "--backup", backups, "ABC", base}).exitStatus != 0) return "";
  // The first entry is returned, in whatever order the system lists them, so the backups folder
  // has to be empty before the call.
  for (const auto& entry : fs::directory_iterator(backups)) return entry.path().string() + "/";
  return "";
}

RunResult RestoreAfter(const std::function<void(const std::string& backup, const std::string& base)>& change) {
  const TempFolder base;
  const TempFolder backups;
  const std::string backup = FrenchBackupOf(base.Path(), backups.Path());
  // The status -1 alone would pass for a failing run. The text is what fails the test: "no",
  // "backup", "was" and "made" are all in the list of English words.
  if (backup.empty()) return {-1, "no backup was made", "", 0};
  change(backup, base.Path());
  return RunProgram(DU_UPDATE_EXE, {"--restore", backup, base.Path()});
}

// The index (from 0) of the first change that an update of `dossier` makes and that
// `wanted` picks.
std::int64_t FirstMutationOfAnUpdate(const PreparedDossier& dossier, const std::function<bool(const Mutation&)>& wanted) {
  const TempFolder counted(ScratchParent());
  dossier.CopyTo(counted.Path());
  // No fault is injected here: the run goes to its end on a copy, and its log gives the place at
  // which a later run, on another copy of the same dossier, is made to fail. That holds as long as
  // both runs make the same changes in the same order.
  FaultInjectingFileSystem counting;
  RunInProcess(counting, counted.Path());
  const std::vector<Mutation>& log = counting.Log();
  const auto found = std::find_if(log.begin(), log.end(), wanted);
  EXPECT_NE(found, log.end()) << "the update made no such change";
  // Counted from 0, while InjectAt counts from 1: for a change at index 5, InjectAt(6) hits that
  // change and InjectAt(7) the one after it. If nothing was found this is the length of the log,
  // and the test has failed above.
  return found - log.begin();
}

std::vector<FailingRun> FailingRuns() {
  std::vector<FailingRun> runs = {
      {"no dossier given", [] { return RunProgram(DU_UPDATE_EXE, {}); }},
      {"an unknown option", [] { return RunProgram(DU_UPDATE_EXE, {"--bogus", "ABC", "/d/"}); }},
      {"a code of two characters", [] { return RunProgram(DU_UPDATE_EXE, {"--no-window", "AB", "/d/"}); }},
      {"no base folder", [] { return RunProgram(DU_UPDATE_EXE, {"--no-window", "ABC"}); }},
      {"--jobs without --all", [] { return RunProgram(DU_UPDATE_EXE, {"--jobs", "2", "ABC", "/d/"}); }},
      {"a dossier code that leads out of its folder",
       [] {
         const TempFolder base;
         // Makes the very folder that the code "A/C" spells, "C" inside "S-VRN.A", so that the run
         // cannot fail merely because the folder is missing.
         fs::create_directories(base.Path() + "S-VRN.A/C/");
         return RunUpdate("A/C", base.Path());
       }},
      {"a trade-dossier code that leads out of its folder",
       [] {
         return UpdateSampleAfter(0, [](const std::string& folder) {
           ByteString tradeDossiers = ReadFile(folder + "C983_DOS.ABC");
           // The records are 542 bytes long and the code is the last three of them: 542 + 539 =
           // 1081 is where the code of the second record starts, and it ends with byte 1083, the
           // last of the two records.
           tradeDossiers.replace(542 + 539, 3, "0/2");
           WriteFile(folder + "C983_DOS.ABC", tradeDossiers);
         });
       }},
      {"a missing base folder",
       [] {
         const TempFolder base;
         return RunUpdate("ABC", base.Path() + "missing/");
       }},
      {"a header cut short beside converted files",
       [] {
         return UpdateSampleAfter(150, [](const std::string& folder) {
           // Three bytes are too few to hold the version, which the tests read at offset 139 of
           // the header.
           WriteFile(folder + "S-VRN_NM.ABC", ReadFile(folder + "S-VRN_NM.ABC").substr(0, 3));
         });
       }},
      {"a header missing beside converted files",
       [] { return UpdateSampleAfter(150, [](const std::string& folder) { fs::remove(folder + "S-VRN_NM.ABC"); }); }},
      {"a data file in another letter case",
       [] {
         return UpdateSampleAfter(62, [](const std::string& folder) { fs::rename(folder + "C995_CLI.001", folder + "c995_cli.001"); });
       }},
      {"a symbolic link where a data file should be",
       [] {
         return UpdateSampleAfter(62, [](const std::string& folder) {
           // The data is moved out of the dossier and stays readable through the link, so what the
           // run meets is a link and not a missing file.
           fs::rename(folder + "C995_CLI.001", folder + "../elsewhere");
           fs::create_symlink(folder + "../elsewhere", folder + "C995_CLI.001");
         });
       }},
      {"a FIFO where the header should be",
       [] {
         return UpdateSampleAfter(62, [](const std::string& folder) {
           // The header has to go first, as mkfifo fails on a name that exists.
           fs::remove(folder + "S-VRN_NM.ABC");
           ::mkfifo((folder + "S-VRN_NM.ABC").c_str(), 0600);
         });
       }},
      {"a folder where a data file goes",
       [] { return UpdateSampleAfter(0, [](const std::string& folder) { fs::create_directory(folder + "BANQUE_6.ABC"); }); }},
      {"a dossier locked by another run",
       [] {
         const TempFolder base;
         WriteFrenchSample(base.Path(), 0);
         // A flock lock belongs to this opening of the file, so the program, which opens the
         // header itself, finds it taken. O_CLOEXEC keeps the descriptor out of the started
         // program, and LOCK_NB keeps the test from waiting.
         const int header = ::open((base.Path() + "S-VRN.ABC/S-VRN_NM.ABC").c_str(), O_RDWR | O_CLOEXEC);
         ::flock(header, LOCK_EX | LOCK_NB);
         // The result is kept in a variable because the lock must last until the program has
         // ended; closing the descriptor then releases it.
         RunResult run = RunUpdate("ABC", base.Path());
         ::close(header);
         return run;
       }},
      {"a backup folder that is a file",
       [] {
         const TempFolder base;
         WriteFrenchSample(base.Path(), 0);
         WriteFile(base.Path() + "backups", "");
         return RunProgram(DU_UPDATE_EXE, {"--no-window", "--backup", base.Path() + "backups", "ABC", base.Path()});
       }},
      {"a backup folder that is missing",
       [] {
         const TempFolder base;
         WriteFrenchSample(base.Path(), 0);
         return RunProgram(DU_UPDATE_EXE, {"--no-window", "--backup", base.Path() + "missing/", "ABC", base.Path()});
       }},
      {"a report path that is a folder",
       [] {
         const TempFolder base;
         WriteFrenchSample(base.Path(), 62);
         fs::create_directory(base.Path() + "report");
         return RunProgram(DU_UPDATE_EXE, {"--all", base.Path(), "--report", base.Path() + "report"});
       }},
      {"a report in a missing folder",
       [] {
         const TempFolder base;
         WriteFrenchSample(base.Path(), 62);
         return RunProgram(DU_UPDATE_EXE, {"--all", base.Path(), "--report", base.Path() + "missing/r.json"});
       }},
      {"a log that is a FIFO",
       [] {
         const TempFolder base;
         WriteFrenchSample(base.Path(), 62);
         ::mkfifo((base.Path() + "update.log").c_str(), 0600);
         // Nothing reads this FIFO, and a plain open for writing would wait for a reader.
         return RunProgram(DU_UPDATE_EXE, {"--no-window", "--log", base.Path() + "update.log", "ABC", base.Path()});
       }},
      {"every dossier of a folder that holds none",
       [] {
         const TempFolder base;
         return RunProgram(DU_UPDATE_EXE, {"--all", base.Path()});
       }},
      {"every dossier of a dossier folder",
       [] {
         const TempFolder base;
         WriteFrenchSample(base.Path(), 62);
         return RunProgram(DU_UPDATE_EXE, {"--all", base.Path() + "S-VRN.ABC/"});
       }},
      {"a symbolic link among the dossier folders",
       [] {
         const TempFolder base;
         const TempFolder elsewhere;
         WriteFrenchSample(base.Path(), 62);
         // The link leads to a folder that exists, so it is not a dangling link that the run
         // meets.
         fs::create_directory_symlink(elsewhere.Path(), base.Path() + "S-VRN.SH_");
         return RunProgram(DU_UPDATE_EXE, {"--all", base.Path()});
       }},
      {"a failing dossier among others",
       [] {
         const TempFolder base;
         WriteFrenchSample(base.Path(), 62);
         fs::create_directory(base.Path() + "S-VRN.XYZ/");
         // A folder stands where the header of XYZ should be, while ABC beside it can be updated:
         // the messages of a run with both outcomes are read.
         fs::create_directory(base.Path() + "S-VRN.XYZ/S-VRN_NM.XYZ");
         return RunProgram(DU_UPDATE_EXE, {"--all", base.Path()});
       }},
      {"a restore of a backup with a byte changed",
       [] {
         return RestoreAfter([](const std::string& backup, const std::string&) {
           ByteString bytes = ReadFile(backup + "C201_CDM.001");
           // Flips the lowest bit of the middle byte, so 0x41 would become 0x40. The size stays
           // the same, and the contents alone tell the difference; the next case changes the size
           // instead.
           bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 1);
           WriteFile(backup + "C201_CDM.001", bytes);
         });
       }},
      {"a restore of a backup with a file longer",
       [] {
         return RestoreAfter([](const std::string& backup, const std::string&) {
           WriteFile(backup + "C201_CDM.001", ReadFile(backup + "C201_CDM.001") + "x");
         });
       }},
      {"a restore of a backup with a file missing",
       [] { return RestoreAfter([](const std::string& backup, const std::string&) { fs::remove(backup + "C201_CDM.001"); }); }},
      {"a restore of a backup whose manifest is damaged",
       [] {
         return RestoreAfter([](const std::string& backup, const std::string&) {
           const std::string manifest = backup + std::string(kBackupManifestName);
           WriteFile(manifest, ReadFile(manifest) + "x");
         });
       }},
      {"a restore of a backup whose manifest lists a path",
       [] {
         return RestoreAfter([](const std::string& backup, const std::string&) {
           const std::string manifest = backup + std::string(kBackupManifestName);
           // The added line names a file outside the backup folder, "../outside".
           WriteFile(manifest, ReadFile(manifest) + "0 " + std::string(64, '0') + " ../outside\n");
         });
       }},
      {"a restore into a dossier being updated",
       [] {
         const TempFolder base;
         const TempFolder backups;
         const std::string backup = FrenchBackupOf(base.Path(), backups.Path());
         // The lock is taken after the backup, since FrenchBackupOf runs an update of this same
         // dossier and would find it locked.
         const int header = ::open((base.Path() + "S-VRN.ABC/S-VRN_NM.ABC").c_str(), O_RDWR | O_CLOEXEC);
         ::flock(header, LOCK_EX | LOCK_NB);
         RunResult run = RunProgram(DU_UPDATE_EXE, {"--restore", backup, base.Path()});
         ::close(header);
         return run;
       }},
      {"a restore into a link",
       [] {
         const TempFolder base;
         const TempFolder backups;
         const TempFolder elsewhere;
         const std::string backup = FrenchBackupOf(base.Path(), backups.Path());
         // The dossier is moved whole and linked back under its old name, so its files can still
         // be reached and the link itself is what differs. A rename works within one file system,
         // so both folders must be on the same one.
         fs::rename(base.Path() + "S-VRN.ABC", elsewhere.Path() + "S-VRN.ABC");
         fs::create_directory_symlink(elsewhere.Path() + "S-VRN.ABC", base.Path() + "S-VRN.ABC");
         return RunProgram(DU_UPDATE_EXE, {"--restore", backup, base.Path()});
       }},
      {"a restore of a backup whose manifest has no title",
       [] {
         return RestoreAfter([](const std::string& backup, const std::string&) {
           const std::string manifest = backup + std::string(kBackupManifestName);
           const ByteString text = ReadFile(manifest);
           // Cuts up to the first line break but keeps the break, so the manifest now starts with
           // an empty line where its title was.
           WriteFile(manifest, text.substr(text.find('\n')));
         });
       }},
      {"a restore without a base folder from a manifest that names no folder",
       [] {
         const TempFolder base;
         const TempFolder backups;
         const std::string backup = FrenchBackupOf(base.Path(), backups.Path());
         const std::string manifest = backup + std::string(kBackupManifestName);
         const ByteString text = ReadFile(manifest);
         const std::size_t from = text.find(" from ");
         // Replaces the rest of the first line after " from " by a bare name: "T from
         // /b/S-VRN.ABC/" would become "T from S-VRN.ABC". As the command gives no base folder
         // either, nothing tells where to restore to.
         WriteFile(manifest, text.substr(0, from) + " from S-VRN.ABC" + text.substr(text.find('\n')));
         return RunProgram(DU_UPDATE_EXE, {"--restore", backup});
       }},
      {"a journal of an interrupted update beside other data",
       [] {
         const PreparedDossier dossier(SampleScenarios(3).front());
         // The rename that gives the journal its final name; from then on a later run can find it.
         const std::int64_t journal = FirstMutationOfAnUpdate(dossier, [](const Mutation& m) {
           return m.kind == "rename" && m.path.ends_with(kCommitJournalSuffix);
         });
         const TempFolder base;
         dossier.CopyTo(base.Path());
         FaultInjectingFileSystem crashing;
         // One for the count from 1 and one more to reach the change after the rename, so that the
         // journal is in place when the run stops.
         crashing.InjectAt(journal + 2, Fault::kCrash);
         try {
           RunInProcess(crashing, base.Path());
         } catch (const SimulatedCrash&) {
         }
         // Gives the header another version after the crash, so that the journal left in the
         // folder no longer goes with the data beside it.
         WriteFile(PreparedDossier::FolderIn(base.Path()) + "S-VRN_NM.ABC", HeaderBytesWithVersion(150));
         return RunUpdate("ABC", base.Path());
       }},
  };
#ifndef _WIN32
  // Mounting a file system takes root's rights, so the case is left out of the list for other
  // users.
  if (RunningAsRoot()) {
    runs.push_back({"a backup folder on a disk without the space", [] {
                      const TempFolder base;
                      const TempFolder small;
                      // The backup has to need more than the 64 KiB of the small disk for the run
                      // to fail, hence more records than the other cases have.
                      WriteFrenchSample(base.Path(), 0, {"--records", "40"});
                      if (::mount("tmpfs", small.Path().c_str(), "tmpfs", 0, "size=64k") != 0) {
                        return RunResult{1, "(this system does not let the test mount a small disk)", "", 0};
                      }
                      // The disk must be unmounted before small goes out of scope, as a folder
                      // that is a mount point cannot be removed.
                      RunResult run = RunProgram(DU_UPDATE_EXE, {"--no-window", "--backup", small.Path(), "ABC", base.Path()});
                      ::umount(small.Path().c_str());
                      return run;
                    }});
  }
#endif
  return runs;
}

// LANGUAGE=fr for the programs a test starts, and the messages of this process in French
// too, for the failures that only a file system made to fail can bring; back to plain "C"
// afterwards.
class FrenchInThisProcess {
 public:
  // The members below are built before this body runs, so both variables are already set when the
  // messages are initialised.
  FrenchInThisProcess() { InitMessages(nullptr); }
  // The locale belongs to the whole process, so without this the tests that run later would get
  // French messages too.
  ~FrenchInThisProcess() {
    std::setlocale(LC_MESSAGES, "C");
    std::setlocale(LC_CTYPE, "C");
  }
  FrenchInThisProcess(const FrenchInThisProcess&) = delete;
  FrenchInThisProcess& operator=(const FrenchInThisProcess&) = delete;

 private:
  // LC_ALL overrides the other locale variables, so the result does not hang on the settings of
  // whoever runs the test. It is not plain "C" because gettext ignores LANGUAGE in that locale.
  EnvironmentVariable all_{"LC_ALL", "C.UTF-8"};
  EnvironmentVariable language_{"LANGUAGE", "fr"};
};

// The message of an update that meets a full disk at its first write, in this process.
std::string DiskFullMessage() {
  const PreparedDossier dossier(SampleScenarios(3).front());
  const std::int64_t write = FirstMutationOfAnUpdate(dossier, [](const Mutation& m) { return m.kind == "write"; });
  const TempFolder base(ScratchParent());
  dossier.CopyTo(base.Path());
  FaultInjectingFileSystem filling;
  // The index counts from 0 and InjectAt from 1, so + 1 makes that very write fail.
  filling.InjectAt(write + 1, Fault::kDiskFull);
  try {
    RunInProcess(filling, base.Path());
  } catch (const DossierError& error) {
    return error.what();
  }
  // No error was thrown. The caller must check for this, as an empty text holds no English word
  // either.
  return "";
}

TEST(FrenchMessages, NoFailureIsToldInEnglish) {
#ifndef DU_TEST_FRENCH
  GTEST_SKIP() << "built without message catalogues: English only";
#else
  // The programs started from here run under the same LC_ALL and LANGUAGE.
  const FrenchInThisProcess french;
  // Asked once the French locale is set. The messages end with the system's own reason, and a C
  // library that gives it in English would fail the cases below through no text of the programs.
  if (SystemReason(ENOENT) == "No such file or directory") GTEST_SKIP() << "the C library has no French messages here";
  for (const FailingRun& failing : FailingRuns()) {
    SCOPED_TRACE(failing.what);
    const RunResult run = failing.run();
    // A run that succeeds may say nothing and would pass the language check without testing a
    // message. EXPECT lets the loop go on, so one run of the test shows the other failures too.
    EXPECT_NE(run.exitStatus, 0) << "the run did not fail\n" << run.output << run.errorOutput;
    // Both streams are read, since some runs, such as those with --all, report on standard output
    // as well as on standard error.
    const std::string said = run.errorOutput + run.output;
    EXPECT_EQ(EnglishList(EnglishWordsIn(said)), "") << said;
  }
  const std::string full = DiskFullMessage();
  EXPECT_NE(full, "") << "the full disk did not fail the update";
  EXPECT_EQ(EnglishList(EnglishWordsIn(full)), "") << full;
#endif
}

}  // namespace
}  // namespace du::test
