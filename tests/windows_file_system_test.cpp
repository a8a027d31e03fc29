// The Windows file system behind the seam: UTF-16 names, sharing that keeps other programs
// from writing what the run holds, the lock of one run at a time, no reparse point followed,
// the flush of everything a run wrote, and errors in the system's words.
#ifdef _WIN32

#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "base/errors.h"
#include "records/file_system.h"
#include "records/folder_copying.h"
#include "test_support.h"

namespace du {
namespace {

using test::ByteString;
using test::NativePath;
using test::TempFolder;
using test::TextBytes;

// Opens a file as another program would, asking for `access` and sharing everything.
HANDLE OpenAsAnotherProgram(const std::string& path, DWORD access) {
  return ::CreateFileW(NativePath(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The message of the FileError that `action` throws, or "" when it throws none.
template <typename Action>
std::string FailureOf(Action action) {
  try {
    action();
  } catch (const FileError& error) {
    return error.what();
  }
  return "";
}

TEST(WindowsFileSystem, NamesAreUtf8AndReachTheSystemAsUtf16) {
  TempFolder temp;
  FileSystem& fs = WindowsFileSystem();
  // "CLIEN_55.été" and "C983_DOS.€œ": trade-dossier codes of Windows-1252 letters.
  const std::string first = temp.Path() + "CLIEN_55.\xC3\xA9t\xC3\xA9";
  const std::string second = temp.Path() + "C983_DOS.\xE2\x82\xAC\xC5\x93";
  fs.Open(first, OpenMode::kReplace)->WriteAt(0, TextBytes("records"));
  EXPECT_TRUE(Exists(fs, first));
  // The system sees the name as UTF-16, so another program finds the same file.
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(temp.Path()) / L"CLIEN_55.\u00E9t\u00E9"));

  fs.Rename(first, second);
  std::vector<std::string> names = fs.ListFolder(temp.Path());
  EXPECT_EQ(names, std::vector<std::string>{"C983_DOS.\xE2\x82\xAC\xC5\x93"});
  EXPECT_EQ(test::ReadFile(second), "records");
  fs.Remove(second);
  EXPECT_FALSE(Exists(fs, second));
}

// What a name holds, without following it, and the identity of a file: the same through its
// name and through an open handle, another for another file.
TEST(WindowsFileSystem, StatusTellsTheKindLengthAndIdentity) {
  TempFolder temp;
  FileSystem& fs = WindowsFileSystem();
  EXPECT_EQ(fs.Status(temp.Path() + "MISSING"), std::nullopt);
  std::filesystem::create_directory(NativePath(temp.Path() + "FOLDER"));
  EXPECT_EQ(fs.Status(temp.Path() + "FOLDER")->kind, FileStatus::Kind::kFolder);
  test::WriteFile(temp.Path() + "A", "twelve bytes");
  test::WriteFile(temp.Path() + "B", "other");
  const std::optional<FileStatus> a = fs.Status(temp.Path() + "A");
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->kind, FileStatus::Kind::kRegular);
  EXPECT_EQ(a->length, 12U);
  EXPECT_EQ(fs.Open(temp.Path() + "A", OpenMode::kRead)->Status(), *a);
  EXPECT_NE(fs.Status(temp.Path() + "B")->fileNumber, a->fileNumber);
}

TEST(WindowsFileSystem, RenameReplacesTheFileOfTheNewName) {
  TempFolder temp;
  FileSystem& fs = WindowsFileSystem();
  test::WriteFile(temp.Path() + "OLD", "old bytes");
  test::WriteFile(temp.Path() + "NEW", "new");
  fs.Rename(temp.Path() + "NEW", temp.Path() + "OLD");
  EXPECT_EQ(test::ReadFile(temp.Path() + "OLD"), "new");
  EXPECT_FALSE(Exists(fs, temp.Path() + "NEW"));
}

// While the run holds a file, others may read it but not write it; a file someone else
// is writing cannot be taken by the run.
TEST(WindowsFileSystem, OtherProgramsCannotWriteWhatTheRunHolds) {
  TempFolder temp;
  FileSystem& fs = WindowsFileSystem();
  const std::string path = temp.Path() + "S-VRN_NM.ABC";
  test::WriteFile(path, "header");
  for (const OpenMode mode : {OpenMode::kRead, OpenMode::kCreate}) {
    const std::unique_ptr<File> held = fs.Open(path, mode);
    const HANDLE writer = OpenAsAnotherProgram(path, GENERIC_WRITE);
    const DWORD error = ::GetLastError();
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE) << "opened for writing while the run holds the file";
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    if (writer != INVALID_HANDLE_VALUE) ::CloseHandle(writer);
    const HANDLE reader = OpenAsAnotherProgram(path, GENERIC_READ);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE) << "a reader was kept out";
    if (reader != INVALID_HANDLE_VALUE) ::CloseHandle(reader);
  }

  const HANDLE writer = OpenAsAnotherProgram(path, GENERIC_WRITE);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  const std::string message = FailureOf([&] { fs.Open(path, OpenMode::kCreate); });
  ::CloseHandle(writer);
  EXPECT_NE(message.find("cannot open '" + path + "': it is open in another program"), std::string::npos) << message;

  // The run itself may read what it holds for writing (its backup does), and others still
  // may not write it.
  const std::unique_ptr<File> held = fs.Open(path, OpenMode::kCreate);
  std::array<Byte, 6> bytes{};
  EXPECT_EQ(fs.Open(path, OpenMode::kRead)->ReadAt(0, bytes), 6U);
  const std::unique_ptr<File> reader = fs.Open(path, OpenMode::kRead);
  const HANDLE other = OpenAsAnotherProgram(path, GENERIC_WRITE);
  EXPECT_EQ(other, INVALID_HANDLE_VALUE) << "opened for writing while the run holds the file";
  if (other != INVALID_HANDLE_VALUE) ::CloseHandle(other);
}

TEST(WindowsFileSystem, OneRunAtATimeHoldsTheLock) {
  TempFolder temp;
  FileSystem& fs = WindowsFileSystem();
  const std::string path = temp.Path() + "S-VRN_NM.ABC";
  test::WriteFile(path, ByteString(141, '\0'));
  std::unique_ptr<File> first = fs.Open(path, OpenMode::kRead);
  const std::unique_ptr<File> second = fs.Open(path, OpenMode::kRead);
  EXPECT_TRUE(first->TryLockExclusive());
  EXPECT_FALSE(second->TryLockExclusive());
  // The lock keeps no one from the bytes: the holder and others read them.
  std::array<Byte, 141> bytes{};
  EXPECT_EQ(second->ReadAt(0, bytes), 141U);
  first.reset();
  EXPECT_TRUE(second->TryLockExclusive());
}

TEST(WindowsFileSystem, FoldersAndReparsePointsAreNotOpened) {
  TempFolder temp;
  FileSystem& fs = WindowsFileSystem();
  const std::string folder = temp.Path() + "C995_CLI.001";
  std::filesystem::create_directory(NativePath(folder));
  for (const OpenMode mode : {OpenMode::kRead, OpenMode::kCreate, OpenMode::kReplace}) {
    const std::string message = FailureOf([&] { fs.Open(folder, mode); });
    EXPECT_NE(message.find("it is a folder"), std::string::npos) << message;
  }

  const std::string target = temp.Path() + "elsewhere";
  const std::string link = temp.Path() + "S-VRN_EX.ABC";
  test::WriteFile(target, "someone else's file");
  // Creating a link needs a right or the developer mode on Windows; Wine says it made one
  // but shows nothing of that name.
  const bool made = ::CreateSymbolicLinkW(NativePath(link).c_str(), NativePath(target).c_str(),
                                          SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) != 0;
  const DWORD attributes = ::GetFileAttributesW(NativePath(link).c_str());
  if (!made || attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    GTEST_SKIP() << "this system does not let the test create a symbolic link";
  }
  for (const OpenMode mode : {OpenMode::kRead, OpenMode::kCreate, OpenMode::kReplace}) {
    const std::string message = FailureOf([&] { fs.Open(link, mode); });
    EXPECT_NE(message.find("reparse point"), std::string::npos) << message;
  }
  EXPECT_EQ(test::ReadFile(target), "someone else's file") << "the file behind the link was changed";
}

TEST(WindowsFileSystem, ErrorsNameTheOperationTheFileAndTheSystemsReason) {
  TempFolder temp;
  FileSystem& fs = WindowsFileSystem();
  const std::string missing = temp.Path() + "no folder\\S-VRN_NM.ABC";
  const std::string message = FailureOf([&] { fs.Open(missing, OpenMode::kCreate); });
  EXPECT_TRUE(message.starts_with("cannot open '" + missing + "': ")) << message;
  EXPECT_NE(message.find("(error 3)"), std::string::npos) << message;  // ERROR_PATH_NOT_FOUND
  EXPECT_GT(message.size(), ("cannot open '" + missing + "': (error 3)").size()) << "no words from the system";

  const std::string rename = FailureOf([&] { fs.Rename(temp.Path() + "A", temp.Path() + "B"); });
  EXPECT_TRUE(rename.starts_with("cannot rename '" + temp.Path() + "A' to '" + temp.Path() + "B': ")) << rename;
  EXPECT_FALSE(Exists(fs, missing));
  EXPECT_THROW(fs.ListFolder(temp.Path() + "no folder"), FileError);
}

// The commit's flush of everything reaches every file the run wrote: those still open
// through the run's own handle (others may not open them for writing), those closed, and
// those renamed since; removed ones are left out.
TEST(WindowsFileSystem, FlushingEverythingReachesEveryFileTheRunWrote) {
  TempFolder temp;
  FileSystem& fs = WindowsFileSystem();
  const std::unique_ptr<File> open = fs.Open(temp.Path() + "OPEN", OpenMode::kReplace);
  open->WriteAt(0, TextBytes("still open"));
  fs.Open(temp.Path() + "CLOSED", OpenMode::kReplace)->WriteAt(0, TextBytes("closed"));
  fs.Open(temp.Path() + "MOVED.tmp", OpenMode::kReplace)->WriteAt(0, TextBytes("moved"));
  fs.Rename(temp.Path() + "MOVED.tmp", temp.Path() + "MOVED");
  fs.Open(temp.Path() + "GONE", OpenMode::kReplace)->WriteAt(0, TextBytes("gone"));
  fs.Remove(temp.Path() + "GONE");
  EXPECT_NO_THROW(fs.SyncAll(temp.Path()));
  EXPECT_EQ(test::ReadFile(temp.Path() + "MOVED"), "moved");
}

// What a backup does with folders: made, copied into by the system's own copy (flushed,
// never over an existing file, never through a link), told their free space, removed.
TEST(WindowsFileSystem, FoldersAndWholeFileCopiesForTheBackup) {
  TempFolder temp;
  FileSystem& fs = WindowsFileSystem();
  FolderCopying& storage = SystemFolderCopying();
  const std::string folder = temp.Path() + "S-VRN.ABC-62.dossier-update-partial\\";
  storage.MakeFolder(folder);
  EXPECT_NE(FailureOf([&] { storage.MakeFolder(folder); }), "");
  EXPECT_GT(storage.FreeSpace(folder), 0U);
  const std::string original = temp.Path() + "C995_CLI.001";
  test::WriteFile(original, "customers");
  std::unique_ptr<FolderView> into = storage.OpenCopyingFolder(folder);
  into->ReflinkOrCopy(*fs.Open(original, OpenMode::kRead), folder + "C995_CLI.001");
  EXPECT_EQ(test::ReadFile(folder + "C995_CLI.001"), "customers");
  EXPECT_NE(FailureOf([&] { into->ReflinkOrCopy(*fs.Open(original, OpenMode::kRead), folder + "C995_CLI.001"); }), "")
      << "copied over an existing file";
  EXPECT_NE(FailureOf([&] { storage.RemoveFolder(folder); }), "") << "removed a folder that holds a file";
  into.reset();
  fs.Remove(folder + "C995_CLI.001");
  fs.Rename(folder, temp.Path() + "S-VRN.ABC-62\\");
  storage.RemoveFolder(temp.Path() + "S-VRN.ABC-62\\");
  EXPECT_FALSE(Exists(fs, temp.Path() + "S-VRN.ABC-62"));
}

TEST(WindowsFileSystem, ReplacingEmptiesTheFileCreatingKeepsIt) {
  TempFolder temp;
  FileSystem& fs = WindowsFileSystem();
  const std::string path = temp.Path() + "LGFCT_17.001";
  test::WriteFile(path, "twelve bytes");
  EXPECT_EQ(fs.Open(path, OpenMode::kCreate)->Length(), 12U);
  EXPECT_EQ(fs.Open(path, OpenMode::kReplace)->Length(), 0U);
  std::array<Byte, 4> bytes{};
  EXPECT_EQ(fs.Open(path, OpenMode::kRead)->ReadAt(0, bytes), 0U);
}

}  // namespace
}  // namespace du

#endif
