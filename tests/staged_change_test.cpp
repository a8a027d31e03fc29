// The staged change the steps work on, and the commit journal that makes its result the
// dossier's files.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include "run/commit_journal.h"
#include "run/staged_change.h"
#include "base/errors.h"
#include "records/forwarding_file.h"
#include "run/shadow_files.h"
#include "records/record_copy.h"
#include "records/record_file.h"
#include "base/sha256.h"
#include "tests/crash_scenarios.h"
#include "tests/test_support.h"

namespace du {
namespace {

using test::ByteString;
using test::DossierFixture;
using test::FileExists;
using test::ReadFile;
using test::Snapshot;
using test::WriteFile;
using test::TextBytes;
using OperationKind = CommitOperation::Kind;

ByteString ReadAll(File& file) {
  ByteString bytes(static_cast<std::size_t>(file.Length()), '\0');
  file.ReadAt(0, ByteSpan(reinterpret_cast<Byte*>(bytes.data()), bytes.size()));
  return bytes;
}

ByteString ReadThrough(StagedChange& change, const std::string& path) {
  return ReadAll(change.ReadRecords(path, 1).Raw());
}

// Record `number` replaced by `text`, a literal that outlives the change.
RecordChange Put(std::int64_t number, std::string_view text) {
  return {number, ConstByteSpan(reinterpret_cast<const Byte*>(text.data()), text.size())};
}

// The run's own files all on the disk from the start, as they are when they do not fit in memory.
constexpr MemoryBudget kAllOnDisk{0, 0};

StagedChange ChangeOf(FileSystem& disk, const DossierFixture& f, unsigned threads = 1, MemoryBudget memory = {}) {
  return StagedChange(disk, f.Folder(), threads, CommitCopies::kWhole, nullptr, memory);
}

#ifndef _WIN32  // Windows files take the permissions of their folder
unsigned ModeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

#endif

TEST(StagedChange, OriginalFilesStayAsTheyAreWhileTheRunSeesItsOwnChanges) {
  DossierFixture f;
  WriteFile(f.File("KEEP.ABC"), "keep");
  WriteFile(f.File("EDIT.ABC"), "0123456789");
  WriteFile(f.File("GONE.ABC"), "gone");
#ifndef _WIN32
  ::chmod(f.File("EDIT.ABC").c_str(), 0640);
#endif
  const auto before = Snapshot(f.Folder());
  {
    StagedChange change = ChangeOf(SystemFileSystem(), f, 1, kAllOnDisk);
    const std::array edit{Put(2, "ab")};
    change.ReplaceRecords(f.File("EDIT.ABC"), 2, edit);
    change.Remove(f.File("GONE.ABC"));
    const std::array added{Put(1, "new")};
    change.ReplaceRecords(f.File("NEW.ABC"), 3, added);

    EXPECT_EQ(ReadThrough(change, f.File("EDIT.ABC")), "01ab456789");
    EXPECT_EQ(ReadThrough(change, f.File("NEW.ABC")), "new");
    EXPECT_EQ(ReadThrough(change, f.File("KEEP.ABC")), "keep");
    EXPECT_FALSE(change.Exists(f.File("GONE.ABC")));
    EXPECT_EQ(change.LengthOf(f.File("GONE.ABC")), std::nullopt);
    EXPECT_THROW(change.Remove(f.File("GONE.ABC")), FileError);

    // On disk, only shadow files beside the originals, which the copy keeps the permissions of.
    for (const auto& [name, bytes] : before) EXPECT_EQ(ReadFile(f.File(name)), bytes) << name;
#ifndef _WIN32
    EXPECT_EQ(ModeOf(f.File("EDIT.ABC") + std::string(kShadowSuffix)), 0640u);
#endif
    EXPECT_EQ(Snapshot(f.Folder()).size(), before.size() + 2);
  }
  // A run that never committed takes its shadows away with it.
  EXPECT_EQ(Snapshot(f.Folder()), before);
}

// Windows cannot remove a file while it is open, so this holds on POSIX systems only.
#ifndef _WIN32
TEST(StagedChange, AReaderSeesItsFileAsTheRunChangesItAndKeepsItsBytesOnceRemoved) {
  DossierFixture f;
  WriteFile(f.File("A.ABC"), "aaaa");
  StagedChange change = ChangeOf(SystemFileSystem(), f);
  RecordFile reader = change.ReadRecords(f.File("A.ABC"), 2);
  const std::array grow{Put(3, "bb")};
  change.ReplaceRecords(f.File("A.ABC"), 2, grow);
  EXPECT_EQ(ReadAll(reader.Raw()), "aaaabb") << "a reader sees the change, as on one file";
  EXPECT_THROW(reader.Raw().WriteAt(0, TextBytes("x")), FileError) << "records are read, never written, by a step";

  // A removed file of the run's own is gone from disk at once; open handles keep its bytes.
  change.Remove(f.File("A.ABC"));
  EXPECT_FALSE(FileExists(f.File("A.ABC") + std::string(kShadowSuffix)));
  EXPECT_EQ(ReadAll(reader.Raw()), "aaaabb");
  EXPECT_EQ(ReadFile(f.File("A.ABC")), "aaaa");
  // A name outside the folder is never changed.
  EXPECT_THROW(change.ReplaceRecords(f.Base() + "outside", 2, grow), std::logic_error);

  EXPECT_EQ(change.TakeOperations(), (std::vector<CommitOperation>{{OperationKind::kDelete, "A.ABC"}}));
}

#endif

TEST(StagedChange, CommitOperationsMakeTheRunsViewTheFolderAndCanBeRepeated) {
  DossierFixture f;
  WriteFile(f.File("OLD.ABC"), "old");
  WriteFile(f.File("IN_PLACE.ABC"), "12345");
  std::vector<CommitOperation> operations;
  {
    StagedChange change = ChangeOf(SystemFileSystem(), f);
    const std::array inPlace{Put(1, "abcde")};
    change.ReplaceRecords(f.File("IN_PLACE.ABC"), 5, inPlace);
    const std::array second{Put(2, "new")};
    change.ReplaceRecords(f.File("NEW.ABC"), 3, second);
    change.ReadRecords(f.File("SHORT_LIVED.ABC"), 3);
    change.Remove(f.File("SHORT_LIVED.ABC"));
    change.Remove(f.File("OLD.ABC"));
    operations = change.TakeOperations();
  }
  EXPECT_EQ(operations, (std::vector<CommitOperation>{
                            {OperationKind::kReplace, "IN_PLACE.ABC"}, {OperationKind::kReplace, "NEW.ABC"}, {OperationKind::kDelete, "OLD.ABC"}}));
  for (int pass = 0; pass < 2; ++pass) {
    ApplyCommitOperations(SystemFileSystem(), f.Folder(), operations);
    EXPECT_EQ(Snapshot(f.Folder()), (std::map<std::string, ByteString>{
                                        {"IN_PLACE.ABC", "abcde"}, {"NEW.ABC", ByteString(3, '\0') + "new"}}));
  }
}

// Records every time a shadow file that exists is emptied or has another file renamed over
// it: the file system then writes its bytes out at once, although the run may replace or
// delete it again before the commit.
class ShadowReuseWatch : public test::ForwardingFileSystem {
 public:
  std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override {
    if (mode == OpenMode::kReplace && IsShadow(path) && Exists(*this, path)) reused.push_back("emptied " + path);
    return ForwardingFileSystem::Open(path, mode);
  }
  void Rename(const std::string& from, const std::string& to) override {
    if (IsShadow(to) && Exists(*this, to)) reused.push_back("renamed over " + to);
    ForwardingFileSystem::Rename(from, to);
  }
  std::vector<std::string> reused;

 private:
  static bool IsShadow(const std::string& path) { return path.ends_with(kShadowSuffix); }
};

TEST(StagedChange, ShadowFilesAreReplacedByNewFilesNeverEmptiedOrRenamedOver) {
  for (const test::CrashScenario& scenario : test::SampleScenarios(20)) {
    test::TempFolder base;
    scenario.write(base.Path());
    ShadowReuseWatch watch;
    test::RunInProcess(watch, base.Path());
    EXPECT_TRUE(watch.reused.empty()) << scenario.name << ": " << watch.reused.size() << " times, first "
                                      << watch.reused.front();
  }
}

// Counts the bytes written to each file on disk.
class WriteCounter : public test::ForwardingFileSystem {
 public:
  std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override {
    return std::make_unique<CountedFile>(ForwardingFileSystem::Open(path, mode), written[path], writeBacks[path]);
  }
  std::map<std::string, std::uint64_t> written;
  std::map<std::string, int> writeBacks;  // write-backs started early

 private:
  class CountedFile final : public ForwardingFile {
   public:
    CountedFile(std::unique_ptr<File> file, std::uint64_t& written, int& writeBacks)
        : ForwardingFile(std::move(file)), written_(written), writeBacks_(writeBacks) {}
    void WriteAt(std::uint64_t offset, ConstByteSpan src) override {
      ForwardingFile::WriteAt(offset, src);
      written_ += src.size();
    }
    void StartWriteBack() override {
      ForwardingFile::StartWriteBack();
      ++writeBacks_;
    }

   private:
    std::uint64_t& written_;
    int& writeBacks_;
  };
};

// Appends `tail` to every record.
RecordMapper Append(std::string tail) {
  return [tail](ConstByteSpan oldRecord, ByteSpan newRecord) {
    std::copy(oldRecord.begin(), oldRecord.end(), newRecord.begin());
    std::copy(tail.begin(), tail.end(), newRecord.begin() + static_cast<std::ptrdiff_t>(oldRecord.size()));
  };
}

#ifndef _WIN32
// A conversion from a name that holds a link or a FIFO fails there and then, naming it: it is
// never put off until the commit.
TEST(StagedChange, ACopyFromAnEntryThatIsNoRegularFileFailsAtOnce) {
  for (const bool link : {true, false}) {
    SCOPED_TRACE(link ? "a link" : "a FIFO");
    DossierFixture f;
    WriteFile(f.File("TARGET.ABC"), "a1a2");
    if (link) {
      ASSERT_EQ(::symlink("TARGET.ABC", f.File("OLD.ABC").c_str()), 0);
    } else {
      ASSERT_EQ(::mkfifo(f.File("OLD.ABC").c_str(), 0600), 0);
    }
    StagedChange change = ChangeOf(SystemFileSystem(), f);
    try {
      change.Convert({f.File("OLD.ABC"), 2, f.File("NEW.ABC"), 3, CountWidth::k32, true}, Append("n"));
      ADD_FAILURE() << "the copy was taken on";
    } catch (const FileError& error) {
      EXPECT_NE(std::string(error.what()).find("OLD.ABC"), std::string::npos) << error.what();
    }
  }
}

#endif

TEST(StagedChange, CopiesOfRecordsAreWrittenOnlyWhenTheirResultIsNeeded) {
  DossierFixture f;
  WriteFile(f.File("A.ABC"), "a1a2a3x");  // three records of 2 bytes and a partial one
  WriteFile(f.File("KEPT.ABC"), "k1");
  WriteFile(f.File("P.ABC"), "p1p2");
  WriteCounter disk;
  const auto copy = [&](StagedChange& change, const std::string& from, std::size_t length, const std::string& to,
                        std::string tail) {
    return change.Convert({f.File(from), length, f.File(to), length + tail.size(), CountWidth::k32, true}, Append(tail));
  };
  const auto put = [&](StagedChange& change, const std::string& name, std::size_t length, std::string_view record) {
    const std::array changes{Put(1, record)};
    change.ReplaceRecords(f.File(name), length, changes);
  };
  const auto shadow = [&](const std::string& name) { return f.File(name) + std::string(kShadowSuffix); };
  {
    StagedChange change = ChangeOf(disk, f, 1, kAllOnDisk);
    // A chain of copies from an original, each old file deleted, writes only its last file.
    EXPECT_EQ(copy(change, "A.ABC", 2, "B.ABC", "b"), 3);
    change.Remove(f.File("A.ABC"));
    EXPECT_EQ(copy(change, "B.ABC", 3, "C.ABC", "c"), 3);
    change.Remove(f.File("B.ABC"));
    // The original changes after the copy was taken: the copy keeps the records it had.
    EXPECT_EQ(copy(change, "KEPT.ABC", 2, "D.ABC", "d"), 1);
    put(change, "KEPT.ABC", 2, "K!");
    // A copy read is made first; a copy deleted is never made.
    EXPECT_EQ(copy(change, "KEPT.ABC", 2, "E.ABC", "e"), 1);
    EXPECT_EQ(copy(change, "KEPT.ABC", 2, "G.ABC", "g"), 1);
    change.Remove(f.File("G.ABC"));
    EXPECT_EQ(disk.written[shadow("B.ABC")] + disk.written[shadow("C.ABC")] + disk.written[shadow("G.ABC")], 0U);

    EXPECT_EQ(ReadThrough(change, f.File("C.ABC")), "a1bca2bca3bc");
    EXPECT_EQ(ReadThrough(change, f.File("E.ABC")), "K!e");
    EXPECT_EQ(disk.written[shadow("C.ABC")], 12U);
    EXPECT_EQ(disk.written[shadow("D.ABC")], 0U);

    // Copies from the run's own files read them as they were when the copy was taken:
    // "C.ABC" is changed in place, "E.ABC" deleted and made again.
    EXPECT_EQ(copy(change, "C.ABC", 4, "H.ABC", "h"), 3);
    EXPECT_EQ(copy(change, "E.ABC", 3, "I.ABC", "i"), 1);
    put(change, "C.ABC", 1, "C");
    change.Remove(f.File("E.ABC"));
    put(change, "E.ABC", 3, "new");
    // An edit in place of an original is a deferred copy too, and chains with the next one.
    const auto upper = [](ConstByteSpan oldRecord, ByteSpan record) {
      record[0] = static_cast<Byte>(std::toupper(oldRecord[0]));
      record[1] = oldRecord[1];
    };
    EXPECT_EQ(change.Convert({f.File("P.ABC"), 2, f.File("P.ABC"), 2, CountWidth::k16, true}, upper), 2);
    EXPECT_EQ(copy(change, "P.ABC", 2, "Q.ABC", "q"), 2);
    EXPECT_EQ(disk.written[shadow("P.ABC")] + disk.written[shadow("Q.ABC")], 0U);
    const auto operations = change.TakeOperations();
    // The copies made for the commit start their write-back; one made earlier for a reader
    // does not (an intermediate file may be deleted before it is written out).
    EXPECT_EQ(disk.writeBacks[shadow("D.ABC")], 1);
    EXPECT_EQ(disk.writeBacks[shadow("Q.ABC")], 1);
    EXPECT_EQ(disk.writeBacks[shadow("C.ABC")], 0);
    ApplyCommitOperations(SystemFileSystem(), f.Folder(), operations);
  }
  EXPECT_EQ(Snapshot(f.Folder()), (std::map<std::string, ByteString>{{"C.ABC", "C1bca2bca3bc"},
                                                                      {"D.ABC", "k1d"},
                                                                      {"E.ABC", "new"},
                                                                      {"H.ABC", "a1bcha2bcha3bch"},
                                                                      {"I.ABC", "K!ei"},
                                                                      {"KEPT.ABC", "K!"},
                                                                      {"P.ABC", "P1P2"},
                                                                      {"Q.ABC", "P1qP2q"}}));
}

// Fails to open one file for writing into it (which the scheduler does only when it makes a
// pending copy; the file is created empty before). Safe for threads: it only forwards.
class FailingDisk : public test::ForwardingFileSystem {
 public:
  explicit FailingDisk(std::string failing) : failing_(std::move(failing)) {}
  std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override {
    if (path == failing_ && mode != OpenMode::kRead) throw FileError(op::kOpen, path, "Input/output error");
    return ForwardingFileSystem::Open(path, mode);
  }

 private:
  std::string failing_;
};

TEST(StagedChange, CopiesMadeAtOnceAtTheCommitAreWholeOrTheRunFailsNamingTheFile) {
  DossierFixture f;
  std::map<std::string, ByteString> originals;
  for (int i = 0; i < 12; ++i) {
    const std::string name = "F" + std::to_string(i) + ".ABC";
    originals[name] = ByteString(static_cast<std::size_t>(3 * (i + 1) * 1000), static_cast<char>('a' + i));
    WriteFile(f.File(name), originals[name]);
  }
  const auto copyAll = [&](StagedChange& change) {
    for (int i = 0; i < 12; ++i) {
      const std::string n = std::to_string(i);
      change.Convert({f.File("F" + n + ".ABC"), 3, f.File("G" + n + ".ABC"), 4, CountWidth::k32, true}, Append("!"));
      change.Remove(f.File("F" + n + ".ABC"));
    }
  };
  {
    FailingDisk disk(f.File("G7.ABC") + std::string(kShadowSuffix));
    StagedChange change = ChangeOf(disk, f, 4);
    copyAll(change);
    try {
      change.TakeOperations();
      ADD_FAILURE() << "the failing copy went unnoticed";
    } catch (const FileError& error) {
      EXPECT_NE(std::string(error.what()).find("G7.ABC"), std::string::npos) << error.what();
    }
  }
  EXPECT_EQ(Snapshot(f.Folder()), originals) << "a failed run leaves the originals and nothing else";

  FailingDisk disk("");
  {
    StagedChange change = ChangeOf(disk, f, 4);
    copyAll(change);
    ApplyCommitOperations(SystemFileSystem(), f.Folder(), change.TakeOperations());
  }
  const auto after = Snapshot(f.Folder());
  ASSERT_EQ(after.size(), 12U);
  for (int i = 0; i < 12; ++i) {
    const std::string letter(1, static_cast<char>('a' + i));
    ByteString expected;
    for (int r = 0; r < (i + 1) * 1000; ++r) expected += letter + letter + letter + "!";
    EXPECT_EQ(after.at("G" + std::to_string(i) + ".ABC"), expected) << i;
  }
}

// The run's own files stay in memory while they fit: one deleted before the commit never
// reaches the disk, one that grows past its share moves there at once, and the commit
// writes the others once each.
TEST(StagedChange, FilesOfTheRunStayInMemoryUntilTheCommitWhileTheyFit) {
  DossierFixture f;
  WriteFile(f.File("A.ABC"), "a1a2");
  const auto shadow = [&](const std::string& name) { return f.File(name) + std::string(kShadowSuffix); };
  const auto put = [&](StagedChange& change, const std::string& name, std::size_t length, std::string_view record) {
    const std::array changes{Put(1, record)};
    change.ReplaceRecords(f.File(name), length, changes);
  };
  const auto before = Snapshot(f.Folder());
  for (const bool commit : {false, true}) {
    WriteCounter disk;
    {
      StagedChange change = ChangeOf(disk, f, 1, MemoryBudget{8, 12});
      // An intermediate file: written, copied from by a copy put off until the commit, deleted.
      put(change, "MID.ABC", 3, "m1x");
      EXPECT_EQ(change.Convert({f.File("MID.ABC"), 3, f.File("OUT.ABC"), 4, CountWidth::k32, true}, Append("!")), 1);
      change.Remove(f.File("MID.ABC"));
      EXPECT_EQ(ReadThrough(change, f.File("OUT.ABC")), "m1x!");
      // Past its own share (8 bytes): on the disk from then on, whole.
      put(change, "BIG.ABC", 10, "0123456789");
      EXPECT_EQ(disk.written[shadow("BIG.ABC")], 10U);
      // Within its share, but past what all may hold together (12 bytes, 4 of them taken).
      put(change, "SMALL.ABC", 6, "abcdef");
      put(change, "MORE.ABC", 4, "wxyz");
      EXPECT_EQ(disk.written[shadow("SMALL.ABC")], 0U);
      EXPECT_EQ(disk.written[shadow("MORE.ABC")], 4U);
      change.Remove(f.File("BIG.ABC"));
      EXPECT_EQ(ReadThrough(change, f.File("SMALL.ABC")), "abcdef");
      // On the disk: the originals and the file that moved there, nothing else.
      auto onDisk = before;
      onDisk[std::string("MORE.ABC") + std::string(kShadowSuffix)] = "wxyz";
      EXPECT_EQ(Snapshot(f.Folder()), onDisk);
      // A file that moved to the disk is changed there, as it stands.
      put(change, "MORE.ABC", 2, "WX");
      EXPECT_EQ(ReadThrough(change, f.File("MORE.ABC")), "WXyz");
      if (commit) {
        ApplyCommitOperations(SystemFileSystem(), f.Folder(), change.TakeOperations());
        EXPECT_EQ(disk.written[shadow("MID.ABC")], 0U);
        EXPECT_EQ(disk.written[shadow("SMALL.ABC")], 6U);
        EXPECT_EQ(disk.written[shadow("OUT.ABC")], 4U);
      }
    }
    if (!commit) {
      EXPECT_EQ(Snapshot(f.Folder()), before) << "a run that did not commit leaves nothing of its own";
      continue;
    }
    EXPECT_EQ(Snapshot(f.Folder()), (std::map<std::string, ByteString>{{"A.ABC", "a1a2"},
                                                                      {"MORE.ABC", "WXyz"},
                                                                      {"OUT.ABC", "m1x!"},
                                                                      {"SMALL.ABC", "abcdef"}}));
  }
}

// A file that another program puts under the name of one of the run's files before the
// commit writes it (a copy made at the commit, a file held in memory) ends the run: the run
// never writes through a file it did not create.
TEST(StagedChange, AFilePutUnderTheNameOfAFileOfTheRunEndsTheRun) {
  for (const bool copy : {true, false}) {
    DossierFixture f;
    WriteFile(f.File("A.ABC"), "a1a2");
    const auto before = Snapshot(f.Folder());
    const std::string planted = f.File("B.ABC") + std::string(kShadowSuffix);
    {
      StagedChange change = ChangeOf(SystemFileSystem(), f);
      if (copy) {
        EXPECT_EQ(change.Convert({f.File("A.ABC"), 2, f.File("B.ABC"), 3, CountWidth::k32, true}, Append("!")), 2);
      } else {
        const std::array added{Put(1, "b1")};
        change.ReplaceRecords(f.File("B.ABC"), 2, added);
      }
      WriteFile(planted, "someone else's bytes");
      try {
        change.TakeOperations();
        ADD_FAILURE() << "the run wrote through a file it did not create";
      } catch (const FileError& error) {
        EXPECT_NE(std::string(error.what()).find(planted), std::string::npos) << error.what();
      }
    }
    EXPECT_EQ(Snapshot(f.Folder()), before) << (copy ? "copy" : "file in memory");
  }
}

TEST(CommitJournal, RoundTripsAnyFileNameAndRefusesDamage) {
  CommitJournal journal;
  journal.header.fill(0x41);
  journal.header[139] = 0x96;
  journal.files = {{"S-VRN_EX.ABC", FileStatus{FileStatus::Kind::kRegular, 2574, -1234567890123, 2049, 7}},
                   {"C983_DOS.ABC", std::nullopt},
                   {"RECOU_17.\xE9t\xE9.dossier-update-new", FileStatus{FileStatus::Kind::kRegular, 0, 1, 1, ~0ULL}}};
  journal.operations = {{OperationKind::kReplace, "RECOU_17.\xE9t\xE9"},
                        {OperationKind::kReplace, "ODD.\n 7 end 0\n"},
                        {OperationKind::kDelete, "C983_REC.001"}};
  const std::string bytes = EncodeCommitJournal(journal);
  EXPECT_EQ(DecodeCommitJournal(bytes), journal);

  // Any changed byte, a cut and a name that leaves the folder are refused.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::string damaged = bytes;
    damaged[i] = static_cast<char>(damaged[i] ^ 0x01);
    EXPECT_FALSE(DecodeCommitJournal(damaged).has_value()) << "byte " << i;
  }
  EXPECT_FALSE(DecodeCommitJournal(bytes.substr(0, bytes.size() - 1)).has_value());
  EXPECT_FALSE(DecodeCommitJournal("").has_value());
  for (const char* name : {"../S-VRN.XYZ/FILE", "", ".."}) {
    CommitJournal outside = journal;
    outside.operations = {{OperationKind::kDelete, name}};
    EXPECT_FALSE(DecodeCommitJournal(EncodeCommitJournal(outside)).has_value()) << name;
  }
  CommitJournal zeroByte = journal;
  zeroByte.operations = {{OperationKind::kDelete, std::string("A\0B", 3)}};
  EXPECT_FALSE(DecodeCommitJournal(EncodeCommitJournal(zeroByte)).has_value());
}

TEST(CommitJournal, ChecksumIsSha256) {
  // The standard known answers: whole messages, and a million bytes added in uneven pieces.
  EXPECT_EQ(ToHex(Sha256Of("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(ToHex(Sha256Of("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(ToHex(Sha256Of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  Sha256 hash;
  const std::string piece(999, 'a');
  for (std::size_t added = 0; added < 1000000;) {
    const std::size_t take = std::min<std::size_t>(piece.size() - added % 7, 1000000 - added);
    hash.Add(ConstByteSpan(reinterpret_cast<const Byte*>(piece.data()), take));
    added += take;
  }
  EXPECT_EQ(ToHex(hash.Finish()), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

}  // namespace
}  // namespace du
