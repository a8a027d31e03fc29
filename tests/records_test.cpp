// Record bytes, record files, the copy engine and atomic publication.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <stdexcept>
#include <vector>

#include "base/bytes.h"
#include "conversions/catalogue.h"
#include "base/errors.h"
#include "records/folder_copying.h"
#include "records/folder_view.h"
#include "tests/memory_file_system.h"
#include "records/forwarding_file.h"
#include "run/shadow_files.h"
#include "records/published_file.h"
#include "records/record_copy.h"
#include "records/record_file.h"
#include "records/unflushed_files.h"
#include "base/run_in_parallel.h"
#include "base/windows1252.h"
#include "tests/test_support.h"

namespace du {
namespace {

using test::ByteString;
using test::DossierFixture;
using test::ReadFile;
using test::WriteFile;

// Offsets are byte positions, so the 32-bit value sits directly behind the 16-bit one at byte 2.
// The low byte comes first: -2 is 0xFFFE and is stored as FE FF, and -100 is 0xFFFFFF9C and is
// stored as 9C FF FF FF.
TEST(RecordBytes, IntegersAreLittleEndianTwosComplement) {
  std::array<Byte, 6> r{};
  PutI16(r, 0, -2);
  PutI32(r, 2, -100);
  EXPECT_EQ(r, (std::array<Byte, 6>{0xFE, 0xFF, 0x9C, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(GetI16(r, 0), -2);
  EXPECT_EQ(GetI32(r, 2), -100);
  // 171 fits in one byte, but both bytes must be written: otherwise the FF left by -2 would stay
  // in byte 1 and the value would read as negative.
  PutI16(r, 0, 171);
  EXPECT_EQ(r[0], 0xAB);
  EXPECT_EQ(r[1], 0x00);
}

TEST(RecordBytes, TextsArePaddedWithSpacesCutAndKeepZeroBytes) {
  std::array<Byte, 5> r{};
  PutText(r, 0, 5, "Caf\xE9");
  EXPECT_EQ(GetText(r, 0, 5), "Caf\xE9 ");
  // A text longer than its field is cut, "Cotisation" to "Cot", and bytes outside the field stay
  // as they were: the \xE9 and the space of the previous call still follow.
  PutText(r, 0, 3, "Cotisation");
  EXPECT_EQ(GetText(r, 0, 5), "Cot\xE9 ");
  // The length is given explicitly because a plain literal would end at its zero byte. The zero
  // counts as text, so only two bytes of padding follow.
  PutText(r, 0, 5, std::string_view("A\0B", 3));
  EXPECT_EQ(GetText(r, 0, 5), std::string("A\0B  ", 5));
}

// 0x80 and 0x9C have characters of their own in Windows-1252, unlike in Latin-1. 0x81 and 0x9D
// have none, so they become the code points U+0081 and U+009D, two UTF-8 bytes each, instead of
// failing or being dropped.
TEST(Windows1252, DecodesToUtf8WithLatin1ForUndefinedBytes) {
  EXPECT_EQ(Windows1252ToUtf8("001"), "001");
  EXPECT_EQ(Windows1252ToUtf8("\xE9\x80\x9C"), "\xC3\xA9\xE2\x82\xAC\xC5\x93");  // é € œ
  EXPECT_EQ(Windows1252ToUtf8("\x81\x9D"), "\xC2\x81\xC2\x9D");
}

TEST(Windows1252, UnsafeCodesAreRefused) {
  // A code becomes part of a file name, so a separator of either system is refused on both, and so
  // is a zero byte, at which a C path would end. The third code needs its explicit length to keep
  // what follows the zero.
  for (const std::string_view code : {std::string_view("A/C"), std::string_view("A\\C"), std::string_view("A\0C", 3)}) {
    EXPECT_THROW(CheckSafeCode(code, "code"), DossierError) << code;
  }
  EXPECT_NO_THROW(CheckSafeCode("\xE9t\xE9", "code"));
  EXPECT_NO_THROW(CheckSafeCode("..", "code"));  // stays a part of a name inside the folder
  // On Windows a ":" names a drive or a stream of the file; elsewhere it is a plain character.
#ifdef _WIN32
  EXPECT_THROW(CheckSafeCode("A:C", "code"), DossierError);
#else
  EXPECT_NO_THROW(CheckSafeCode("A:C", "code"));
#endif
}

TEST(Catalogue, NamesOfEveryScope) {
  DossierFixture f("ABC");
  const StepScope tradeDossier = DossierFixture::TradeDossier("\xE9" "01");
  EXPECT_EQ(FileName(f.Steps(), stem::BANQUE_6), f.Folder() + "BANQUE_6.ABC");
  EXPECT_EQ(FileName(f.Steps(), stem::ECR13, 12), f.Folder() + "ECR13-12.ABC");
  EXPECT_EQ(FileName(f.Steps(), stem::S_VRN1, 3), f.Folder() + "S-VRN13.ABC");
  EXPECT_EQ(FileName(f.Steps(), stem::CLIEN_55, tradeDossier), f.Folder() + "CLIEN_55.\xC3\xA9" "01");
  EXPECT_EQ(FileName(f.Steps(), stem::ECR13, StepScope::OfExercise(7, {})), f.Folder() + "ECR13-7.ABC");
  EXPECT_EQ(FileName(f.Steps(), stem::BANQUE_6, tradeDossier), f.Folder() + "BANQUE_6.ABC");
  // A file of another scope than the step's is a fault of the caller, never a name.
  EXPECT_THROW(FileName(f.Steps(), stem::ECR13), std::logic_error);
  EXPECT_THROW(FileName(f.Steps(), stem::CLIEN_55), std::logic_error);
  EXPECT_THROW(FileName(f.Steps(), stem::ECR13, tradeDossier), std::logic_error);
  EXPECT_THROW(FileName(f.Steps(), stem::CLIEN_55, StepScope::OfExercise(7, {})), std::logic_error);
}

TEST(RecordFile, ReadsPastTheEndAsZeroAndWritesExtend) {
  DossierFixture f;
  const std::string path = f.File("X.ABC");
  WriteFile(path, "ABCDEFG");  // one record of 5 and a partial one
  RecordFile file(f.Context().fs, path, 5);
  EXPECT_EQ(file.Count(), 1);
  std::array<Byte, 5> r{};
  // Records are numbered from 1, so record 2 covers bytes 5 to 9. The file holds only two of them,
  // and the rest of the buffer is set to zero.
  file.Read(2, r);
  EXPECT_EQ(r, (std::array<Byte, 5>{'F', 'G', 0, 0, 0}));
  // The buffer still holds "FG" from the previous read, so a read wholly past the end must clear
  // it and not just leave it alone.
  file.Read(9, r);
  EXPECT_EQ(r, (std::array<Byte, 5>{}));
  // Record 3 starts at byte 10, three bytes past the end of the file, and that gap must read as
  // zeros. The file is read back while the record file is still open, so the write must already
  // have reached it.
  file.Write(3, AsBytes("12345"));
  EXPECT_EQ(ReadFile(path), std::string("ABCDEFG\0\0\0" "12345", 15));
}

TEST(RecordFile, MissingFileIsCreatedEmptyAndFolderFailsNamingTheFile) {
  DossierFixture f;
  RecordFile created(f.Context().fs, f.File("NEW.ABC"), 10);
  EXPECT_EQ(created.Count(), 0);
  EXPECT_TRUE(test::FileExists(f.File("NEW.ABC")));
  // A try block is used in place of EXPECT_THROW because the message is checked too: it must name
  // the path. Only the file is created on opening, not its folder.
  try {
    RecordFile missing(f.Context().fs, f.File("nofolder/X.ABC"), 10);
    FAIL() << "opened a file in a missing folder";
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find("nofolder/X.ABC"), std::string::npos) << e.what();
  }
}

TEST(RecordFile, SixteenBitCountsStopAbove32767) {
  DossierFixture f;
  const std::string path = f.File("BIG.ABC");
  // 32768 records of one byte are one more than a signed 16-bit count can hold. Opening such a
  // file succeeds; asking for the narrow count is what throws.
  WriteFile(path, ByteString(32768, 'x'));
  {
    RecordFile file(f.Context().fs, path, 1);
    EXPECT_THROW(file.Count16(), DossierError);
  }
  // The limit applies to records, not bytes: the same 32768 bytes read in records of two give
  // 16384, which fits.
  RecordFile exact(f.Context().fs, path, 2);  // 16384 records
  EXPECT_EQ(exact.Count16(), 16384);
}

// Doubles each byte: "AB" -> "AABB".
void Double(ConstByteSpan in, ByteSpan out) {
  // The output record must be twice as long as the input record, which the lengths 2 and 4, or 1
  // and 2, passed to CopyRecords ensure.
  for (std::size_t i = 0; i < in.size(); ++i) out[2 * i] = out[2 * i + 1] = in[i];
}

// Converts through a staged change of the fixture's folder, put in place at once: made there
// and then (`deferred` false), or taken on and made when the change is put in place.
std::int64_t ConvertNow(DossierFixture& f, RecordCopy copy, const RecordMapper& map, bool deferred = false) {
  copy.mapsRecordsOnly = deferred;
  test::StepRun steps = f.Steps();
  return steps.Change().Convert(copy, map);
}

TEST(CopyRecords, MapsWholeRecordsDropsPartialOneAndKeepsLongerNewFileTail) {
  struct Case {
    const char* name;
    ByteString oldBytes;  // "" with oldMissing
    bool oldMissing;
    ByteString newBytes;  // before
    bool newMissing;
    ByteString expected;
    std::int64_t converted;
  };
  const Case cases[] = {
      {"plain copy", "ABCD", false, "", true, "AABBCCDD", 2},
      {"partial last record dropped", "ABC", false, "", true, "AABB", 1},
      {"longer new file keeps its later records", "AB", false, "xxxxyyyyzz", false, "AABByyyyzz", 1},
      {"shorter new file is overwritten", "ABCD", false, "zz", false, "AABBCCDD", 2},
      {"missing old file leaves new file", "", true, "keep", false, "keep", 0},
      {"missing old file creates empty new file", "", true, "", true, "", 0},
      {"empty old file", "", false, "", true, "", 0},
  };
  for (const bool deferred : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (deferred ? ", made at the end" : ", made at once"));
      DossierFixture f;
      const std::string oldPath = f.File("OLD.ABC");
      const std::string newPath = f.File("NEW.ABC");
      if (!c.oldMissing) WriteFile(oldPath, c.oldBytes);
      if (!c.newMissing) WriteFile(newPath, c.newBytes);
      const std::int64_t n = ConvertNow(f, {oldPath, 2, newPath, 4}, Double, deferred);
      EXPECT_EQ(n, c.converted);
      EXPECT_EQ(ReadFile(newPath), c.expected);
      EXPECT_EQ(test::FileExists(oldPath), !c.oldMissing) << "a conversion never deletes the old file";
      EXPECT_EQ(test::Snapshot(f.Folder()).size(), c.oldMissing ? 1u : 2u) << "no file of the run's left";
    }
  }
}

TEST(CopyRecords, RewritesInPlaceKeepingATrailingPartialRecord) {
  DossierFixture f;
  const std::string path = f.File("J.ABC");
  WriteFile(path, "abcdefg");
  ConvertNow(f, {path, 3, path, 3}, [](ConstByteSpan in, ByteSpan out) {
    for (std::size_t i = 0; i < in.size(); ++i) out[i] = static_cast<Byte>(in[i] - 0x20);
  });
  EXPECT_EQ(ReadFile(path), "ABCDEFg");
}

TEST(CopyRecords, StreamsFilesLargerThanOneBlock) {
  DossierFixture f;
  const std::string oldPath = f.File("OLD.ABC");
  ByteString old;
  for (int i = 0; i < 700000; ++i) old += static_cast<char>('a' + i % 26) + std::string("12");
  WriteFile(oldPath, old);
  const std::string newPath = f.File("NEW.ABC");
  EXPECT_EQ(ConvertNow(f, {oldPath, 3, newPath, 4},
                       [](ConstByteSpan in, ByteSpan out) {
                         out[0] = in[0];
                         out[1] = '-';
                         out[2] = in[1];
                         out[3] = in[2];
                       }),
            700000);
  const ByteString result = ReadFile(newPath);
  ASSERT_EQ(result.size(), 2800000u);
  EXPECT_EQ(result.substr(0, 8), "a-12b-12");
  EXPECT_EQ(result.substr(result.size() - 4), std::string(1, static_cast<char>('a' + 699999 % 26)) + "-12");
}

TEST(CopyRecords, SixteenBitCopyRefusesBeforeWritingAnything) {
  DossierFixture f;
  const std::string oldPath = f.File("OLD.ABC");
  WriteFile(oldPath, ByteString(32768, 'x'));
  for (const bool deferred : {false, true}) {
    EXPECT_THROW(ConvertNow(f, {oldPath, 1, f.File("NEW.ABC"), 2, CountWidth::k16}, Double, deferred), DossierError);
    EXPECT_EQ(test::Snapshot(f.Folder()).size(), 1u) << "nothing written beside the old file";
  }
}

TEST(RunInParallel, RunsEveryPieceOnceAndHandsBackTheFirstFailure) {
  for (const unsigned threads : {1U, 2U, 8U}) {
    // The counters are atomic because pieces run on several threads at once. The vector gets its
    // size on construction, as atomics cannot be moved to grow it.
    std::vector<std::atomic<int>> runs(100);
    RunInParallel(runs.size(), threads, [&](std::size_t i) { ++runs[i]; });
    for (std::size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i], 1) << "piece " << i << ", " << threads << " threads";

    std::atomic<int> started{0};
    EXPECT_THROW(RunInParallel(1000, threads,
                               [&](std::size_t i) {
                                 ++started;
                                 if (i == 3) throw std::runtime_error("piece 3 failed");
                                 // The pause gives the failure of piece 3 time to be noticed
                                 // before the other threads can work through all 1000 pieces.
                                 std::this_thread::sleep_for(std::chrono::microseconds(100));
                               }),
                 std::runtime_error);
    EXPECT_LT(started, 1000) << "pieces kept starting after a failure, " << threads << " threads";
  }
  RunInParallel(0, 4, [](std::size_t) { FAIL() << "no piece to run"; });
}

TEST(PublishedFile, IsInvisibleUntilPublishedAndLeftoversAreRemoved) {
  DossierFixture f;
  const std::string path = f.File("BANQUE_6.ABC");
  WriteFile(path, "old");
  {
    // Writes go to a temporary file, so a reader of the path sees "old" until Publish. Leaving the
    // block without it discards the new bytes.
    PublishedFile out(f.Context().fs, path);
    out.Out().WriteAt(0, AsBytes("new"));
    EXPECT_EQ(ReadFile(path), "old");
  }  // abandoned: the temporary file goes, the old file stays
  EXPECT_EQ(test::Snapshot(f.Folder()).size(), 1u);
  {
    PublishedFile out(f.Context().fs, path);
    out.Out().WriteAt(0, AsBytes("new"));
    out.Publish();
  }
  EXPECT_EQ(ReadFile(path), "new");
  // This stands for a run that stopped halfway: its temporary file has no object left to delete
  // it, so the next run removes it by its suffix.
  WriteFile(path + std::string(kTemporarySuffix), "half");
  RemoveLeftoversOfInterruptedRun(f.Context().fs, f.Folder(), "ABC");
  EXPECT_EQ(test::Snapshot(f.Folder()).size(), 1u);
}

// A wrapper that changes one operation passes every other one on, Capabilities included.
TEST(FileSystemWrapper, ForwardsWhatItDoesNotOverride) {
  class CountingRemovals final : public FileSystemWrapper {
   public:
    using FileSystemWrapper::FileSystemWrapper;
    void Remove(const std::string& path) override {
      ++removals;
      // The call names the base class because an unqualified one would call this override again
      // without end.
      FileSystemWrapper::Remove(path);
    }
    int removals = 0;
  };
  test::TempFolder temp;
  CountingRemovals fs(SystemFileSystem());
  WriteFile(temp.Path() + "GONE.ABC", "x");
  WriteFile(temp.Path() + "KEPT.ABC", "kept");
  fs.Remove(temp.Path() + "GONE.ABC");
  EXPECT_EQ(fs.removals, 1);
  EXPECT_EQ(fs.Capabilities(), SystemFileSystem().Capabilities());
  EXPECT_EQ(fs.ListFolder(temp.Path()), std::vector<std::string>{"KEPT.ABC"});
  EXPECT_EQ(fs.Status(temp.Path() + "KEPT.ABC")->length, 4U);
  EXPECT_FALSE(Exists(fs, temp.Path() + "GONE.ABC"));
  EXPECT_TRUE(Exists(fs, temp.Path()));  // a folder exists too
}

// The system's file system does what its capabilities say of renames over an open file: the
// rename replaces it, and the open file still reads what it held; or the rename fails and
// both files stay as they were.
// A rename to a free name only: a taken name is left as it is, and so is the file to rename.
TEST(SystemFileSystem, RenamesIfFreeOnlyWhereTheNameIsFree) {
  DossierFixture f;
  std::unique_ptr<FileSystem> folder = SystemFileSystem().OpenFolder(f.Folder());
  test::WriteFile(f.File("A.ABC"), "a");
  test::WriteFile(f.File("TAKEN.ABC"), "someone's");
  EXPECT_FALSE(folder->RenameIfFree(f.File("A.ABC"), f.File("TAKEN.ABC")));
  EXPECT_EQ(ReadFile(f.File("TAKEN.ABC")), "someone's");
  EXPECT_EQ(ReadFile(f.File("A.ABC")), "a");
  EXPECT_TRUE(folder->RenameIfFree(f.File("A.ABC"), f.File("FREE.ABC")));
  EXPECT_EQ(ReadFile(f.File("FREE.ABC")), "a");
  EXPECT_FALSE(test::FileExists(f.File("A.ABC")));
}

TEST(SystemFileSystem, RenamesOverAnOpenFileAsItsCapabilitiesSay) {
  test::TempFolder temp;
  FileSystem& fs = SystemFileSystem();
  WriteFile(temp.Path() + "S-VRN_NM.ABC", "old");
  WriteFile(temp.Path() + "S-VRN_NM.ABC.tmp", "new");
  const std::unique_ptr<File> open = fs.Open(temp.Path() + "S-VRN_NM.ABC", OpenMode::kRead);
  if (fs.Capabilities().renameReplacesOpenFiles) {
    fs.Rename(temp.Path() + "S-VRN_NM.ABC.tmp", temp.Path() + "S-VRN_NM.ABC");
    EXPECT_EQ(ReadFile(temp.Path() + "S-VRN_NM.ABC"), "new");
  } else {
    EXPECT_THROW(fs.Rename(temp.Path() + "S-VRN_NM.ABC.tmp", temp.Path() + "S-VRN_NM.ABC"), FileError);
    EXPECT_EQ(ReadFile(temp.Path() + "S-VRN_NM.ABC"), "old");
  }
  ByteString held(3, '\0');
  EXPECT_EQ(open->ReadAt(0, ByteSpan(reinterpret_cast<Byte*>(held.data()), held.size())), 3U);
  EXPECT_EQ(held, "old");
}

#ifndef _WIN32
// POSIX files may be used from several threads, folders flushed, and a backup's copies share
// blocks where the volume can; where it cannot (here, most likely), the copy is whole, and
// either way it is the original's bytes, apart from it, and never written over an existing
// name or through a link planted there.
TEST(SystemFileSystem, PosixCopiesForTheBackupShareBlocksOrAreWhole) {
  EXPECT_EQ(PosixFileSystem().Capabilities(),
            (FileSystemCapabilities{.threadSafe = true, .renameReplacesOpenFiles = true, .flushesFolders = true, .sharesBlocks = true}));
  test::TempFolder temp;
  const std::unique_ptr<FolderView> folder = SystemFolderCopying().OpenCopyingFolder(temp.Path());
  const std::string original = temp.Path() + "C995_CLI.001";
  WriteFile(original, "customers");
  const auto source = [&] { return SystemFileSystem().Open(original, OpenMode::kRead); };
  folder->ReflinkOrCopy(*source(), temp.Path() + "copy");
  WriteFile(original, "changed");
  EXPECT_EQ(ReadFile(temp.Path() + "copy"), "customers");
  EXPECT_THROW(folder->ReflinkOrCopy(*source(), temp.Path() + "copy"), FileError) << "copied over an existing file";
  WriteFile(temp.Path() + "target", "kept");
  std::filesystem::create_symlink(temp.Path() + "target", temp.Path() + "link");
  EXPECT_THROW(folder->ReflinkOrCopy(*source(), temp.Path() + "link"), FileError) << "copied through a link";
  EXPECT_EQ(ReadFile(temp.Path() + "target"), "kept");
  EXPECT_THROW(folder->ReflinkOrCopy(*source(), temp.Path() + "sub/copy"), FileError) << "copied outside the folder";
}

// A backup's link names the very file that was opened, even once its name holds another
// file; never over an existing name or outside the folder. The memory links its own files
// the same way; a file it does not hold is none it can link.
TEST(SystemFileSystem, LinksForTheBackupNameTheOpenedFile) {
  test::TempFolder temp;
  MemoryFileSystem memory;
  memory.MakeFolders(temp.Path());
  for (FolderCopying* storage : {&SystemFolderCopying(), static_cast<FolderCopying*>(&memory)}) {
    FileSystem& files = storage == &memory ? static_cast<FileSystem&>(memory) : SystemFileSystem();
    SCOPED_TRACE(storage == &memory ? "memory" : "system");
    const std::unique_ptr<FolderView> folder = storage->OpenCopyingFolder(temp.Path());
    const std::string original = temp.Path() + "C995_CLI.001";
    folder->Open(original, OpenMode::kCreateNew)->WriteAt(0, ConstByteSpan(reinterpret_cast<const Byte*>("customers"), 9));
    const std::unique_ptr<File> opened = files.Open(original, OpenMode::kRead);
    files.Rename(original, temp.Path() + "moved");
    folder->Open(original, OpenMode::kCreateNew);  // another file under the name
    ASSERT_TRUE(folder->HardLink(*opened, temp.Path() + "link"));
    const std::optional<FileStatus> linked = files.Status(temp.Path() + "link");
    EXPECT_EQ(std::pair(linked->device, linked->fileNumber), std::pair(opened->Status().device, opened->Status().fileNumber));
    EXPECT_THROW(folder->HardLink(*opened, temp.Path() + "moved"), FileError) << "linked over an existing name";
    EXPECT_THROW(folder->HardLink(*opened, temp.Path() + "sub/link"), FileError) << "linked outside the folder";
    for (const std::string name : {"C995_CLI.001", "moved", "link"}) files.Remove(temp.Path() + name);
  }
  const std::unique_ptr<File> elsewhere = memory.Open(temp.Path() + "in-memory", OpenMode::kCreateNew);
  EXPECT_FALSE(SystemFolderCopying().OpenCopyingFolder(temp.Path())->HardLink(*elsewhere, temp.Path() + "link"));
  EXPECT_FALSE(std::filesystem::exists(temp.Path() + "link"));
}
#endif

// An open file that counts its flushes.
class FlushCountingFile final : public UnflushedFiles::OpenFile {
 public:
  void Flush() override { ++flushes; }
  int flushes = 0;
};

// Where the system flushes one file at a time, the flush before a run's journal must reach
// every byte that run wrote, whatever was flushed meanwhile.
TEST(UnflushedFiles, AFlushBeforeTheJournalTakesEveryWriteOfTheRunSinceItsLastFlush) {
  std::vector<std::string> flushedClosed;
  const auto flushClosed = [&](const std::string& path) { flushedClosed.push_back(path); };

  // Dossier B's file is open and written when a flush takes it along (another dossier's, on
  // one shared list); B writes again: B's own flush must flush it again.
  {
    UnflushedFiles shared;
    FlushCountingFile b;
    shared.Opened("B/C201_CDM.001", &b);
    shared.Wrote("B/C201_CDM.001");
    shared.FlushAll(flushClosed);
    ASSERT_EQ(b.flushes, 1);
    shared.Wrote("B/C201_CDM.001");
    shared.FlushAll(flushClosed);
    EXPECT_EQ(b.flushes, 2) << "a write after a flush was left out of the next flush";
    shared.FlushAll(flushClosed);
    EXPECT_EQ(b.flushes, 2) << "nothing was written since the last flush";
  }

  // Each run on its own list: A's flush never touches B's files, and B's flush takes its
  // files open or closed, under their last names, and none it removed.
  UnflushedFiles runA;
  UnflushedFiles runB;
  FlushCountingFile a;
  FlushCountingFile b;
  runA.Opened("A/x", &a);
  runB.Opened("B/y", &b);
  runA.Wrote("A/x");
  runB.Wrote("B/y");
  runB.Wrote("B/closed.dossier-update-new");
  runB.Renamed("B/closed.dossier-update-new", "B/closed");
  runB.Wrote("B/gone");
  runB.Removed("B/gone");
  runA.FlushAll(flushClosed);
  EXPECT_EQ(a.flushes, 1);
  EXPECT_EQ(b.flushes, 0);
  EXPECT_TRUE(flushedClosed.empty());
  runB.FlushAll(flushClosed);
  EXPECT_EQ(a.flushes, 1);
  EXPECT_EQ(b.flushes, 1);
  EXPECT_EQ(flushedClosed, std::vector<std::string>{"B/closed"});
  runB.Closed("B/y", &b);
  EXPECT_FALSE(runB.IsOpen("B/y"));
  EXPECT_TRUE(runA.IsOpen("A/x"));
}

}  // namespace
}  // namespace du
