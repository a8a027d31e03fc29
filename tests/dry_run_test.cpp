// The dry run of the check, its pages moving to a scratch file past a small memory budget,
// and the scratch files themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <random>

#include "base/errors.h"
#include "tests/memory_file_system.h"
#include "records/scratch_file.h"
#include "run/dry_run_file_system.h"
#include "tests/test_support.h"

namespace du {
namespace {

using test::ByteString;

constexpr std::size_t kPage = DryRunPages::kPageBytes;

ConstByteSpan Bytes(const ByteString& text) { return {reinterpret_cast<const Byte*>(text.data()), text.size()}; }

ByteString ReadRange(File& file, std::uint64_t offset, std::size_t length) {
  ByteString bytes(length, '\0');
  EXPECT_EQ(file.ReadAt(offset, ByteSpan(reinterpret_cast<Byte*>(bytes.data()), bytes.size())), length);
  return bytes;
}

ByteString ReadAll(FileSystem& fs, const std::string& path) {
  const auto file = fs.Open(path, OpenMode::kRead);
  return ReadRange(*file, 0, static_cast<std::size_t>(file->Length()));
}

// Bytes that differ from one write to the next, so that a page read from the wrong place shows.
ByteString Pattern(std::size_t length, unsigned seed) {
  ByteString bytes(length, '\0');
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((i * 31 + seed * 7 + i / kPage) % 251);
  return bytes;
}

// Scratch files in memory, counted, that can be made to fail as a full disk does.
struct MemoryScratch {
  MemoryFileSystem fs;
  int opened = 0;
  bool full = false;

  class ScratchFile final : public ForwardingFile {
   public:
    ScratchFile(std::unique_ptr<File> file, const bool& full) : ForwardingFile(std::move(file)), full_(full) {}
    void WriteAt(std::uint64_t offset, ConstByteSpan src) override {
      if (full_) throw FileError(op::kWriteScratch, "/scratch/", "No space left on device");
      ForwardingFile::WriteAt(offset, src);
    }

   private:
    const bool& full_;
  };

  DryRunPages::OpenScratch Opener() {
    return [this] {
      return std::make_unique<ScratchFile>(fs.Open("/scratch-" + std::to_string(++opened), OpenMode::kReplace), full);
    };
  }
};

// The dry run with room for two pages in memory, against the same operations on a file
// system in memory: every read, length and listing agrees while pages move to the scratch
// file, are rewritten there, renamed with their file and freed for others.
TEST(DryRun, StaysExactWhenItsPagesMoveToTheScratchFile) {
  MemoryFileSystem expected;
  MemoryFileSystem beneath;
  for (MemoryFileSystem* fs : {&expected, &beneath}) {
    fs->MakeFolders("/d");
    fs->Open("/d/OLD", OpenMode::kReplace)->WriteAt(0, Bytes(Pattern(3 * kPage + 100, 1)));
  }
  MemoryScratch scratch;
  DryRunFileSystem dry(beneath, 2 * kPage, scratch.Opener());
  const auto agree = [&](const std::string& path) {
    ASSERT_EQ(ReadAll(dry, path), ReadAll(expected, path)) << path;
    EXPECT_EQ(dry.Status(path)->length, expected.Status(path)->length) << path;
  };

  // Both: a file written whole over several pages, then in part across page boundaries.
  for (FileSystem* fs : std::initializer_list<FileSystem*>{&expected, &dry}) {
    fs->Open("/d/GONE", OpenMode::kReplace)->WriteAt(0, Bytes(Pattern(3 * kPage, 9)));
    const auto file = fs->Open("/d/NEW", OpenMode::kReplace);
    file->WriteAt(0, Bytes(Pattern(5 * kPage + 17, 2)));
    file->WriteAt(kPage - 3, Bytes(Pattern(kPage + 6, 3)));  // into pages gone to the scratch file
    file->WriteAt(7 * kPage + 5, Bytes(Pattern(9, 4)));     // beyond the end: a gap of zeros
    const auto old = fs->Open("/d/OLD", OpenMode::kCreate);
    old->WriteAt(2 * kPage - 1, Bytes(Pattern(2, 5)));  // a file beneath, copied only where written
  }
  EXPECT_EQ(scratch.opened, 1);
  agree("/d/NEW");
  agree("/d/OLD");
  EXPECT_EQ(ReadAll(beneath, "/d/OLD"), Pattern(3 * kPage + 100, 1)) << "the file beneath is never written";

  agree("/d/GONE");

  // Renamed over the file beneath, then a new file takes the places in the scratch file that
  // a removed one freed.
  for (FileSystem* fs : std::initializer_list<FileSystem*>{&expected, &dry}) {
    fs->Remove("/d/GONE");
    fs->Rename("/d/NEW", "/d/OLD");
    fs->Open("/d/THIRD", OpenMode::kReplace)->WriteAt(kPage / 2, Bytes(Pattern(4 * kPage, 6)));
  }
  agree("/d/OLD");
  agree("/d/THIRD");
  EXPECT_FALSE(dry.Status("/d/NEW"));

  // Random edits of both files, read back after each.
  std::mt19937 random(7);
  for (unsigned round = 0; round < 40; ++round) {
    const std::string path = round % 2 == 0 ? "/d/OLD" : "/d/THIRD";
    const std::uint64_t at = random() % (8 * kPage);
    const ByteString bytes = Pattern(1 + random() % (2 * kPage), 10 + round);
    expected.Open(path, OpenMode::kCreate)->WriteAt(at, Bytes(bytes));
    dry.Open(path, OpenMode::kCreate)->WriteAt(at, Bytes(bytes));
    agree(path);
  }
  std::vector<std::string> names = dry.ListFolder("/d/");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"OLD", "THIRD"}));
  EXPECT_EQ(scratch.opened, 1) << "one scratch file for the whole dry run";
}

// A scratch file that cannot take more bytes ends the dry run's write with the scratch
// file's error, naming its folder; pages still in memory stay readable.
TEST(DryRun, AFullScratchFolderFailsTheWriteNamingIt) {
  MemoryFileSystem beneath;
  beneath.MakeFolders("/d");
  MemoryScratch scratch;
  scratch.full = true;
  DryRunFileSystem dry(beneath, 2 * kPage, scratch.Opener());
  const auto file = dry.Open("/d/NEW", OpenMode::kReplace);
  file->WriteAt(0, Bytes(Pattern(2 * kPage, 1)));
  try {
    file->WriteAt(2 * kPage, Bytes(Pattern(1, 2)));
    FAIL() << "the third page needs the scratch file";
  } catch (const FileError& error) {
    EXPECT_STREQ(error.what(), "cannot write a scratch file in '/scratch/': No space left on device");
  }
  EXPECT_EQ(ReadAll(dry, "/d/NEW").substr(0, 2 * kPage), Pattern(2 * kPage, 1));
}

#ifndef _WIN32
// Sets $TMPDIR for the life of the object.
class TemporaryFolderSetting {
 public:
  explicit TemporaryFolderSetting(const std::string& folder) {
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  ~TemporaryFolderSetting() {
    if (old_) {
      ::setenv("TMPDIR", old_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  TemporaryFolderSetting(const TemporaryFolderSetting&) = delete;
  TemporaryFolderSetting& operator=(const TemporaryFolderSetting&) = delete;

 private:
  std::optional<std::string> old_;
};

TEST(ScratchFile, HoldsItsBytesUnderNoNameInTheTemporaryFolder) {
  const test::TempFolder folder;
  const TemporaryFolderSetting setting(folder.Path());
  EXPECT_EQ(ScratchFolder(), folder.Path());
  const auto scratch = OpenScratchFile();
  const ByteString bytes = Pattern(3 * kPage, 1);
  scratch->WriteAt(kPage, Bytes(bytes));
  EXPECT_EQ(scratch->Length(), 4 * kPage);
  EXPECT_EQ(ReadRange(*scratch, kPage, bytes.size()), bytes);
  EXPECT_EQ(scratch->Path(), folder.Path());
  EXPECT_TRUE(PosixFileSystem().ListFolder(folder.Path()).empty()) << "nobody can open it by a name";
}

TEST(ScratchFile, AMissingTemporaryFolderIsAnErrorNamingIt) {
  const test::TempFolder folder;
  const TemporaryFolderSetting setting(folder.Path() + "missing");
  try {
    OpenScratchFile();
    FAIL() << "no folder, no scratch file";
  } catch (const FileError& error) {
    EXPECT_EQ(error.File(), folder.Path() + "missing");
    EXPECT_STREQ(error.what(), ("cannot create a scratch file in '" + folder.Path() + "missing': No such file or directory").c_str());
  }
}
#endif

}  // namespace
}  // namespace du
