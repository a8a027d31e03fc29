// The memory file system keeps the contract of the seam as the POSIX one does, in what the
// update relies on: a rename replaces, a removed file lives on through its handle, a lock
// excludes other handles, permission bits travel, and failures say what the system says.
#include "tests/memory_file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "base/errors.h"
#include "records/folder_copying.h"
#include "records/folder_view.h"
#include "tests/test_support.h"

namespace du {
namespace {

// Length sizes the buffer, but the string is then cut to the count ReadAt returns, so a short read
// gives a shorter string instead of trailing zeros that could pass for content.
std::string Read(File& file) {
  std::string bytes(static_cast<std::size_t>(file.Length()), '\0');
  bytes.resize(file.ReadAt(0, ByteSpan(reinterpret_cast<Byte*>(bytes.data()), bytes.size())));
  return bytes;
}

// Writes at the given offset without emptying the file first, so a caller that appends must pass
// the current length.
void Write(File& file, std::uint64_t offset, const std::string& bytes) {
  file.WriteAt(offset, ConstByteSpan(reinterpret_cast<const Byte*>(bytes.data()), bytes.size()));
}

// The message of the FileError that `operation` throws; "" when it throws none.
std::string ErrorOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const FileError& error) {
    return error.what();
  }
  return "";
}

// Runs each case on the memory file system and on the real one, in the same folder
// layout: what the update relies on must hold on both, with the same messages.
class MemoryFileSystemContract : public testing::TestWithParam<bool> {
 protected:
  // The root ends in a slash on both file systems, because Path joins a name to it with no
  // separator. The memory starts with no folders, so its root has to be made before a file can be
  // created there.
  void SetUp() override {
    if (GetParam()) {
      root_ = "/mem/";
      memory_.MakeFolders(root_);
    } else {
      disk_ = std::make_unique<test::TempFolder>();
      root_ = disk_->Path();
    }
  }
  FileSystem& Fs() { return GetParam() ? static_cast<FileSystem&>(memory_) : SystemFileSystem(); }
  std::string Path(const std::string& name) const { return root_ + name; }
  // The handle is a temporary that closes at the end of the statement, so no test starts with a
  // leftover handle on the file. Empty bytes still create the file, since opening with kReplace is
  // what makes it.
  void Make(const std::string& name, const std::string& bytes) {
    Write(*Fs().Open(Path(name), OpenMode::kReplace), 0, bytes);
  }
  std::string Content(const std::string& name) { return Read(*Fs().Open(Path(name), OpenMode::kRead)); }

  MemoryFileSystem memory_;
  // Null when the case runs on the memory file system.
  std::unique_ptr<test::TempFolder> disk_;
  std::string root_;
};

TEST_P(MemoryFileSystemContract, OpenCreatesKeepsOrEmpties) {
  FileSystem& fs = Fs();
  EXPECT_FALSE(Exists(fs, Path("A")));
  {
    const auto file = fs.Open(Path("A"), OpenMode::kCreate);
    EXPECT_EQ(file->Length(), 0u);
    // Three bytes at offset 3 make a length of 6: offsets 0 to 2 are the gap, 3 to 5 hold the
    // text.
    Write(*file, 3, "xyz");  // past the end: the gap holds zeros
    EXPECT_EQ(Read(*file), std::string("\0\0\0xyz", 6));
    std::string two(2, '\0');
    // The buffer has room for two bytes, but offset 5 is the last of the six, so one is read.
    // Starting past the end, at 9, reads none and is no error.
    EXPECT_EQ(file->ReadAt(5, ByteSpan(reinterpret_cast<Byte*>(two.data()), two.size())), 1u);
    EXPECT_EQ(file->ReadAt(9, ByteSpan(reinterpret_cast<Byte*>(two.data()), two.size())), 0u);
  }
  // Reopening with kCreate keeps the six bytes, while kReplace on the next line empties the same
  // file.
  EXPECT_EQ(fs.Open(Path("A"), OpenMode::kCreate)->Length(), 6u);
  EXPECT_EQ(fs.Open(Path("A"), OpenMode::kReplace)->Length(), 0u);
  const std::optional<FileStatus> status = fs.Status(Path("A"));
  ASSERT_TRUE(status);
  EXPECT_EQ(status->kind, FileStatus::Kind::kRegular);
  // The status taken through a handle must equal the one taken by name in full, so a caller may
  // compare the two to tell whether a name still leads to the file it has open.
  EXPECT_EQ(fs.Open(Path("A"), OpenMode::kRead)->Status(), *status);
}

TEST_P(MemoryFileSystemContract, ANewFileIsItsCreatorsAloneAndTakesPermissionsCopiedToIt) {
  FileSystem& fs = Fs();
  Make("OLD", "old");
  Make("NEW", "new");
  const auto mode = [&](const std::string& name) {
    // The mask keeps the permission bits together with the set-id and sticky bits, so an
    // unexpected one of those would fail the comparison too.
    return GetParam() ? memory_.Permissions(Path(name))
                      : static_cast<unsigned>(std::filesystem::status(Path(name)).permissions()) & 07777;
  };
  EXPECT_EQ(mode("NEW"), 0600u);
  if (GetParam()) {
    memory_.SetPermissions(Path("OLD"), 0640);
  } else {
    std::filesystem::permissions(Path("OLD"), static_cast<std::filesystem::perms>(0640));
  }
  fs.CopyPermissions(Path("OLD"), Path("NEW"));
  EXPECT_EQ(mode("NEW"), 0640u);
  // From a folder: its read and write bits only.
  fs.CopyPermissions(root_, Path("NEW"));
  // The memory's root has 0755, which leaves 0644 after the mask; the temporary folder has 0700,
  // which leaves 0600. Both differ from the 0640 set before, so a copy that did nothing would be
  // noticed.
  EXPECT_EQ(mode("NEW"), (GetParam() ? 0755u : 0700u) & 0666u);
}

TEST_P(MemoryFileSystemContract, RenameReplacesAtomicallyAndKeepsTheFilesIdentity) {
  FileSystem& fs = Fs();
  Make("NEW", "new");
  Make("OLD", "old");
  const FileStatus before = *fs.Status(Path("NEW"));
  // Opened before the rename, so this handle belongs to the file about to lose its name. Keeping
  // it open also keeps that file's number in use for the comparison below.
  const auto old = fs.Open(Path("OLD"), OpenMode::kRead);
  fs.Rename(Path("NEW"), Path("OLD"));
  EXPECT_FALSE(Exists(fs, Path("NEW")));
  EXPECT_EQ(Content("OLD"), "new");
  const FileStatus after = *fs.Status(Path("OLD"));
  EXPECT_EQ(after.fileNumber, before.fileNumber);
  EXPECT_EQ(after.modified, before.modified);
  // The replaced file lives on through its handle, under no name.
  EXPECT_EQ(Read(*old), "old");
  EXPECT_NE(old->Status().fileNumber, after.fileNumber);
  // Each created file is another one, even with the same bytes.
  Make("COPY", "new");
  EXPECT_NE(fs.Status(Path("COPY"))->fileNumber, after.fileNumber);
}

TEST_P(MemoryFileSystemContract, ARemovedFileStaysReadableAndWritableThroughItsHandle) {
  FileSystem& fs = Fs();
  Make("A", "bytes");
  // kCreate rather than kRead, because the test also writes through this handle; it leaves the
  // existing bytes alone.
  const auto file = fs.Open(Path("A"), OpenMode::kCreate);
  fs.Remove(Path("A"));
  EXPECT_FALSE(Exists(fs, Path("A")));
  EXPECT_EQ(Read(*file), "bytes");
  Write(*file, 5, "!");
  EXPECT_EQ(Read(*file), "bytes!");
  EXPECT_EQ(file->Length(), 6u);
  // A file that lives on through a handle alone must not show up in its folder's listing.
  EXPECT_EQ(fs.ListFolder(root_), std::vector<std::string>{});
}

TEST_P(MemoryFileSystemContract, ALockExcludesOtherHandlesUntilItsHandleCloses) {
  FileSystem& fs = Fs();
  Make("A", "");
  Make("B", "");
  auto first = fs.Open(Path("A"), OpenMode::kCreate);
  // Both handles are in one process, so the refusal below shows that the lock belongs to the
  // handle. A lock owned by the process would be granted to the second one as well.
  const auto second = fs.Open(Path("A"), OpenMode::kRead);
  EXPECT_TRUE(first->TryLockExclusive());
  EXPECT_TRUE(first->TryLockExclusive());  // again by its holder
  EXPECT_FALSE(second->TryLockExclusive());
  EXPECT_TRUE(fs.Open(Path("B"), OpenMode::kRead)->TryLockExclusive());  // another file
  // Closing the handle is what gives the lock up; no unlock call is made.
  first.reset();
  EXPECT_TRUE(second->TryLockExclusive());
}

TEST_P(MemoryFileSystemContract, ListsAFoldersNames) {
  FileSystem& fs = Fs();
  Make("B", "");
  Make("A", "");
  std::vector<std::string> names = fs.ListFolder(root_);
  // The order of a listing is not part of the contract, so the names are sorted before they are
  // compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
  if (GetParam()) {
    memory_.MakeFolder(Path("SUB"));
    // MakeFolder gives its owner alone access, unlike MakeFolders, whose root showed 0755 in the
    // permissions test.
    EXPECT_EQ(memory_.Permissions(Path("SUB")), 0700u);
    EXPECT_EQ(fs.Status(Path("SUB"))->kind, FileStatus::Kind::kFolder);
    memory_.RemoveFolder(Path("SUB"));
    EXPECT_FALSE(Exists(fs, Path("SUB")));
  }
}

// Failures name the operation, the file and the system's reason, in the same words.
TEST_P(MemoryFileSystemContract, FailuresSayWhatThePosixFileSystemSays) {
  FileSystem& fs = Fs();
  Make("FILE", "x");
  struct Case {
    const char* what;
    std::function<void()> operation;
    std::string message;
  };
  const std::string missing = Path("MISSING");
  const std::string inMissing = Path("NOFOLDER/A");
  const Case cases[] = {
      {"open a missing file", [&] { fs.Open(missing, OpenMode::kRead); },
       "cannot open '" + missing + "': No such file or directory"},
      {"create in a missing folder", [&] { fs.Open(inMissing, OpenMode::kCreate); },
       "cannot open '" + inMissing + "': No such file or directory"},
      {"open a folder", [&] { fs.Open(root_, OpenMode::kRead); },
       "cannot open '" + root_ + "': it is a folder, not a regular file"},
      {"open below a file", [&] { fs.Open(Path("FILE/A"), OpenMode::kCreate); },
       "cannot open '" + Path("FILE/A") + "': Not a directory"},
      {"delete a missing file", [&] { fs.Remove(missing); },
       "cannot delete '" + missing + "': No such file or directory"},
      {"rename a missing file", [&] { fs.Rename(missing, Path("FILE")); },
       "cannot rename '" + missing + "' to '" + Path("FILE") + "': No such file or directory"},
      {"copy the permissions of a missing file", [&] { fs.CopyPermissions(missing, Path("FILE")); },
       "cannot read the permissions of '" + missing + "': No such file or directory"},
      {"copy permissions to a missing file", [&] { fs.CopyPermissions(Path("FILE"), missing); },
       "cannot set the permissions of '" + missing + "': No such file or directory"},
      {"list a missing folder", [&] { fs.ListFolder(missing); },
       "cannot list the folder '" + missing + "': No such file or directory"},
      {"flush a missing folder", [&] { fs.SyncFolder(missing); },
       "cannot open the folder '" + missing + "': No such file or directory"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.operation), c.message) << c.what;
  EXPECT_FALSE(fs.Status(missing));
  EXPECT_FALSE(fs.Status(inMissing));
  EXPECT_FALSE(fs.Status(Path("FILE/A")));
}

// A view of one folder reaches the folder and its own entries, by their usual paths, and
// refuses every other path before doing anything.
TEST_P(MemoryFileSystemContract, AFolderViewReachesItsFolderAlone) {
  Make("OUTSIDE", "o");
  const std::string folder = Path("D/");
  if (GetParam()) {
    memory_.MakeFolder(Path("D"));
    memory_.MakeFolder(Path("D/SUB"));
  } else {
    std::filesystem::create_directories(Path("D/SUB"));
  }
  const std::unique_ptr<FileSystem> view = Fs().OpenFolder(folder);
  Write(*view->Open(folder + "A", OpenMode::kReplace), 0, "a");
  view->Rename(folder + "A", folder + "B");
  view->CopyPermissions(Path("D"), folder + "B");
  view->SyncFolder(folder);
  std::vector<std::string> names = view->ListFolder(Path("D"));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"B", "SUB"}));
  EXPECT_EQ(view->Status(folder)->kind, FileStatus::Kind::kFolder);
  EXPECT_EQ(Content("D/B"), "a");
  view->Remove(folder + "B");
  EXPECT_FALSE(Exists(Fs(), Path("D/B")));

  const std::string refused = "', the only one this run works in";
  const struct {
    std::string path;
    std::function<void(const std::string&)> operation;
    std::string verb;
  } cases[] = {
      {Path("OUTSIDE"), [&](const std::string& p) { view->Open(p, OpenMode::kRead); }, "open"},
      {folder + "../OUTSIDE", [&](const std::string& p) { view->Remove(p); }, "delete"},
      {folder + "SUB/X", [&](const std::string& p) { view->Open(p, OpenMode::kCreate); }, "open"},
      {Path("OUTSIDE"), [&](const std::string& p) { view->Rename(folder + "SUB", p); },
       "rename '" + folder + "SUB' to"},
      {Path(""), [&](const std::string& p) { view->ListFolder(p); }, "list the folder"},
      {Path("OUTSIDE"), [&](const std::string& p) { view->Status(p); }, "look for"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf([&] { c.operation(c.path); }),
              "cannot " + c.verb + " '" + c.path + "': it is not in the folder '" + folder + refused)
        << c.path;
  }
  EXPECT_EQ(Content("OUTSIDE"), "o");
}

// The memory speaks as the POSIX file system does; Windows has its own words and permissions.
#ifdef _WIN32
const auto kBackends = testing::Values(true);
#else
const auto kBackends = testing::Bool();
#endif
INSTANTIATE_TEST_SUITE_P(Backends, MemoryFileSystemContract, kBackends,
                         [](const testing::TestParamInfo<bool>& backend) { return backend.param ? "Memory" : "Disk"; });

#ifndef _WIN32
// The folder a view opened stays the one it works in: renamed, and a link to another folder
// put in its place, every operation still reaches the entries of the folder first opened.
TEST(FolderView, StaysInTheFolderItOpenedWhenItsNameIsSwappedForALink) {
  namespace fs = std::filesystem;
  const test::TempFolder base;
  const std::string dossier = base.Path() + "S-VRN.ABC/";
  fs::create_directories(dossier);
  fs::create_directories(base.Path() + "ELSEWHERE");
  std::ofstream(dossier + "KEEP") << "k";
  std::ofstream(base.Path() + "ELSEWHERE/KEEP") << "e";
  const std::unique_ptr<FileSystem> view = SystemFileSystem().OpenFolder(dossier);

  fs::rename(base.Path() + "S-VRN.ABC", base.Path() + "MOVED");
  fs::create_directory_symlink(base.Path() + "ELSEWHERE", base.Path() + "S-VRN.ABC");

  Write(*view->Open(dossier + "NEW", OpenMode::kReplace), 0, "n");
  view->CopyPermissions(dossier, dossier + "NEW");
  view->Rename(dossier + "NEW", dossier + "RENAMED");
  view->Remove(dossier + "KEEP");
  view->SyncFolder(dossier);
  std::vector<std::string> names = view->ListFolder(dossier);
  EXPECT_EQ(names, std::vector<std::string>{"RENAMED"});
  EXPECT_TRUE(fs::exists(base.Path() + "MOVED/RENAMED"));
  EXPECT_FALSE(fs::exists(base.Path() + "MOVED/KEEP"));
  EXPECT_EQ(test::Snapshot(base.Path() + "ELSEWHERE"), (std::map<std::string, test::ByteString>{{"KEEP", "e"}}));
}

// Two folders of a base folder swap their names in one step (what a restore does where the
// system can); neither is followed as a link, and nothing outside the view is reached.
TEST(FolderView, SwapsTwoNamesInOneStepWhereTheSystemCan) {
  namespace fs = std::filesystem;
  const test::TempFolder base;
  fs::create_directories(base.Path() + "S-VRN.ABC");
  fs::create_directories(base.Path() + "RESTORED");
  std::ofstream(base.Path() + "S-VRN.ABC/OLD") << "o";
  std::ofstream(base.Path() + "RESTORED/NEW") << "n";
  const std::unique_ptr<FolderView> view = SystemFolderCopying().OpenCopyingFolder(base.Path());
  EXPECT_THROW(view->ExchangeNames(base.Path() + "RESTORED", "/elsewhere"), FileError);
  if (!view->ExchangeNames(base.Path() + "RESTORED", base.Path() + "S-VRN.ABC")) {
    GTEST_SKIP() << "this file system cannot swap two names in one step";
  }
  EXPECT_TRUE(fs::exists(base.Path() + "S-VRN.ABC/NEW"));
  EXPECT_TRUE(fs::exists(base.Path() + "RESTORED/OLD"));
  EXPECT_THROW(view->ExchangeNames(base.Path() + "RESTORED", base.Path() + "MISSING"), FileError);
}
#endif

// What only the memory holds: links and FIFOs planted by a test, copies of a whole state,
// and files used from several threads at once.
TEST(MemoryFileSystem, PlantedLinksAndFifosAreNeverOpened) {
  MemoryFileSystem fs;
  fs.MakeFolders("/d/");
  fs.WriteFile("/d/TARGET", "t");
  fs.MakeSymbolicLink("TARGET", "/d/LINK");
  fs.MakeFifo("/d/FIFO");
  // Status describes the link itself, not the regular file it points to; otherwise a caller could
  // not tell the two apart before opening.
  EXPECT_EQ(fs.Status("/d/LINK")->kind, FileStatus::Kind::kSymbolicLink);
  EXPECT_EQ(fs.Status("/d/FIFO")->kind, FileStatus::Kind::kOther);
  EXPECT_EQ(ErrorOf([&] { fs.Open("/d/LINK", OpenMode::kRead); }),
            "cannot open '/d/LINK': it is a symbolic link, which the update never follows");
  EXPECT_EQ(ErrorOf([&] { fs.Open("/d/FIFO", OpenMode::kCreate); }),
            "cannot open '/d/FIFO': it is a FIFO, not a regular file");
  fs.MakeSymbolicLink("/d", "/folder");  // a link on the way is followed
  // The path resolves through the link to /d/TARGET. A link is refused as the last part of a path,
  // not as a folder on the way.
  EXPECT_EQ(fs.ReadFile("/folder/TARGET"), "t");
}

TEST(MemoryFileSystem, ACopyIsIndependentAndKeepsHardLinksAndIdentities) {
  MemoryFileSystem fs;
  fs.MakeFolders("/d/");
  fs.WriteFile("/d/A", "a");
  fs.Link("/d/A", "/d/B");
  const MemoryFileSystem copy(fs);
  MemoryFileSystem& changed = const_cast<MemoryFileSystem&>(copy);
  // WriteFile changes the existing file's content rather than giving the name a new file; with a
  // new file, "/d/A" would keep its old "a".
  changed.WriteFile("/d/B", "b");
  EXPECT_EQ(changed.ReadFile("/d/A"), "b");  // still one file under two names
  EXPECT_EQ(fs.ReadFile("/d/A"), "a");
  EXPECT_EQ(changed.Status("/d/A")->fileNumber, fs.Status("/d/A")->fileNumber);
}

TEST(MemoryFileSystem, LoadsAndSavesAFolderOfTheDisk) {
  const test::TempFolder disk;
  std::filesystem::create_directories(disk.Path() + "in/sub");
  test::WriteFile(disk.Path() + "in/A", "a");
  test::WriteFile(disk.Path() + "in/sub/B", "bb");
  // 0640 differs from the 0600 a new file gets, so the checks below fail if loading or saving
  // drops the permissions.
  std::filesystem::permissions(disk.Path() + "in/A", static_cast<std::filesystem::perms>(0640));
  MemoryFileSystem fs;
  // The target folders were not made beforehand: Load creates them, and puts the content of "in"
  // directly below "/m/x/".
  fs.Load(disk.Path() + "in", "/m/x/");
  EXPECT_EQ(fs.ReadFile("/m/x/sub/B"), "bb");
  EXPECT_EQ(fs.Permissions("/m/x/A"), 0640u);
  fs.Save("/m/x/", disk.Path() + "out");
  EXPECT_EQ(test::SnapshotTree(disk.Path() + "out"), test::SnapshotTree(disk.Path() + "in"));
  EXPECT_EQ(static_cast<unsigned>(std::filesystem::status(disk.Path() + "out/A").permissions()) & 07777, 0640u);
}

TEST(MemoryFileSystem, FilesMayBeUsedFromSeveralThreadsAtOnce) {
  MemoryFileSystem fs;
  fs.MakeFolders("/d/");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The index is captured by value because the loop goes on changing it while the threads run;
    // the file system is shared by reference, which is the point of the test.
    threads.emplace_back([&fs, t] {
      const std::string name = "/d/F" + std::to_string(t);
      const auto file = fs.Open(name, OpenMode::kReplace);
      // Length and the write are two separate calls, so this appends correctly because no other
      // thread uses the same file. Two threads on one file could read the same length and
      // overwrite each other's byte.
      for (int i = 0; i < 1000; ++i) Write(*file, file->Length(), "x");
      // The rename runs while the handle is still open and changes the folder that all four
      // threads share.
      fs.Rename(name, name + ".done");
    });
  }
  for (std::thread& thread : threads) thread.join();
  // Four names and not eight: every rename took the old name away, and none was lost to another
  // thread's change of the folder.
  EXPECT_EQ(fs.ListFolder("/d/").size(), 4u);
  for (int t = 0; t < 4; ++t) EXPECT_EQ(fs.ReadFile("/d/F" + std::to_string(t) + ".done"), std::string(1000, 'x'));
}

}  // namespace
}  // namespace du
