// The Windows file system behind the seam: UTF-16 names, sharing that keeps other programs
// from writing what the run holds, the lock of one run at a time, no reparse point followed,
// the flush of everything a run wrote, and errors in the system's words; the same through the
// view of a folder, which reaches every name through the folder's handle, opened once.
#ifdef _WIN32

#include <windows.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/errors.h"
#include "records/file_system.h"
#include "records/folder_copying.h"
#include "records/forwarding_file.h"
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

// The names a folder holds, sorted, as another program lists them.
std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(NativePath(folder))) {
    names.push_back(test::Utf8Of(entry.path().filename()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// The view of `folder` that a backup or a run works through.
std::unique_ptr<FolderView> ViewOf(const std::string& folder) { return SystemFolderCopying().OpenCopyingFolder(folder); }

bool IsReparsePoint(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(NativePath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Makes `link` a symbolic link to the file `target`; false where the system does not let the
// test make one it then shows (Windows asks for a right or the developer mode; Wine says it
// made one and shows nothing of that name).
bool MakeFileLink(const std::string& link, const std::string& target) {
  return ::CreateSymbolicLinkW(NativePath(link).c_str(), NativePath(target).c_str(),
                               SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) != 0 &&
         IsReparsePoint(link);
}

// Makes `link` a junction to the folder `target`, as `mklink /J` does: an empty folder given a
// mount point's reparse data. False where the system cannot (Wine refuses the request).
bool MakeJunction(const std::string& link, const std::string& target) {
  if (!::CreateDirectoryW(NativePath(link).c_str(), nullptr)) return false;
  const std::wstring substitute = L"\\??\\" + std::filesystem::absolute(NativePath(target)).wstring();
  const std::size_t nameBytes = substitute.size() * sizeof(wchar_t);
  // The reparse tag, the length of what follows, then the substitute and the printed names
  // (offsets and lengths), the substitute with its final zero, and an empty printed name.
  std::vector<char> data(16 + nameBytes + 2 * sizeof(wchar_t), 0);
  const auto put16 = [&](std::size_t at, std::size_t value) {
    const auto word = static_cast<std::uint16_t>(value);
    std::memcpy(data.data() + at, &word, sizeof word);
  };
  const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  std::memcpy(data.data(), &tag, sizeof tag);
  put16(4, data.size() - 8);
  put16(8, 0);
  put16(10, nameBytes);
  put16(12, nameBytes + sizeof(wchar_t));
  put16(14, 0);
  std::memcpy(data.data() + 16, substitute.data(), nameBytes);
  const HANDLE folder = ::CreateFileW(NativePath(link).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  DWORD returned = 0;
  const bool made = folder != INVALID_HANDLE_VALUE &&
                    ::DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, data.data(), static_cast<DWORD>(data.size()),
                                      nullptr, 0, &returned, nullptr) != 0;
  if (folder != INVALID_HANDLE_VALUE) ::CloseHandle(folder);
  if (!made || !IsReparsePoint(link)) {
    ::RemoveDirectoryW(NativePath(link).c_str());
    return false;
  }
  return true;
}

// A folder of links made on the other side of a compatibility layer (tests/windows/run_suite.sh
// makes it with Unix links when it runs the tests under Wine): FOLDERLINK leads to the folder
// "folder", which holds the file INSIDE. Empty when there is none.
std::string UnixLinksFolder() {
  const char* folder = std::getenv("DU_TEST_UNIX_LINKS");
  return folder != nullptr ? std::string(folder) + "\\" : std::string();
}

// Both ways a run reaches files: the system's names by their paths, and the view of a folder.
void ForTheSystemAndAView(const std::string& folder, const std::function<void(FileSystem&, const char*)>& check) {
  check(WindowsFileSystem(), "the system's names");
  const std::unique_ptr<FolderView> view = ViewOf(folder);
  check(*view, "a view of the folder");
}

TEST(WindowsFileSystem, NamesAreUtf8AndReachTheSystemAsUtf16) {
  TempFolder temp;
  ForTheSystemAndAView(temp.Path(), [&](FileSystem& fs, const char* way) {
    // "CLIEN_55.été" and "C983_DOS.€œ": trade-dossier codes of Windows-1252 letters.
    const std::string first = temp.Path() + "CLIEN_55.\xC3\xA9t\xC3\xA9";
    const std::string second = temp.Path() + "C983_DOS.\xE2\x82\xAC\xC5\x93";
    fs.Open(first, OpenMode::kReplace)->WriteAt(0, TextBytes("records"));
    EXPECT_TRUE(Exists(fs, first)) << way;
    // The system sees the name as UTF-16, so another program finds the same file.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(temp.Path()) / L"CLIEN_55.\u00E9t\u00E9")) << way;

    fs.Rename(first, second);
    EXPECT_EQ(fs.ListFolder(temp.Path()), std::vector<std::string>{"C983_DOS.\xE2\x82\xAC\xC5\x93"}) << way;
    EXPECT_EQ(test::ReadFile(second), "records") << way;
    fs.Remove(second);
    EXPECT_FALSE(Exists(fs, second)) << way;
  });
}

// What a name holds, without following it, and the identity of a file: the same through its
// name and through an open handle, another for another file. A name ending in dots or spaces
// is the one every program sees without them.
TEST(WindowsFileSystem, StatusTellsTheKindLengthAndIdentity) {
  TempFolder temp;
  std::filesystem::create_directory(NativePath(temp.Path() + "FOLDER"));
  test::WriteFile(temp.Path() + "A", "twelve bytes");
  test::WriteFile(temp.Path() + "B", "other");
  ForTheSystemAndAView(temp.Path(), [&](FileSystem& fs, const char* way) {
    EXPECT_EQ(fs.Status(temp.Path() + "MISSING"), std::nullopt) << way;
    EXPECT_EQ(fs.Status(temp.Path() + "FOLDER")->kind, FileStatus::Kind::kFolder) << way;
    const std::optional<FileStatus> a = fs.Status(temp.Path() + "A");
    ASSERT_TRUE(a.has_value()) << way;
    EXPECT_EQ(a->kind, FileStatus::Kind::kRegular) << way;
    EXPECT_EQ(a->length, 12U) << way;
    EXPECT_EQ(fs.Open(temp.Path() + "A", OpenMode::kRead)->Status(), *a) << way;
    EXPECT_EQ(fs.Status(temp.Path() + "A. ."), *a) << way;
    EXPECT_NE(fs.Status(temp.Path() + "B")->fileNumber, a->fileNumber) << way;
  });
}

// Rename replaces the file of the new name and may take a file that the run holds open; remove
// takes the name of a file, even one the run holds open, never a folder. Both work on the
// names of the folder alone.
TEST(WindowsFileSystem, RenamesAndRemovalsGoThroughTheFolder) {
  TempFolder temp;
  const std::string folder = temp.Path();
  ForTheSystemAndAView(folder, [&](FileSystem& fs, const char* way) {
    test::WriteFile(folder + "OLD", "old bytes");
    test::WriteFile(folder + "NEW", "new");
    {
      const std::unique_ptr<File> held = fs.Open(folder + "NEW", OpenMode::kRead);
      fs.Rename(folder + "NEW", folder + "OLD");
    }
    EXPECT_EQ(test::ReadFile(folder + "OLD"), "new") << way;
    EXPECT_FALSE(Exists(fs, folder + "NEW")) << way;
    {
      const std::unique_ptr<File> held = fs.Open(folder + "OLD", OpenMode::kRead);
      fs.Remove(folder + "OLD");
    }
    EXPECT_FALSE(std::filesystem::exists(NativePath(folder + "OLD"))) << way;

    // A folder renamed, as a backup's partial folder takes its final name.
    std::filesystem::create_directory(NativePath(folder + "S-VRN.ABC-62.partial"));
    fs.Rename(folder + "S-VRN.ABC-62.partial", folder + "S-VRN.ABC-62");
    EXPECT_TRUE(std::filesystem::is_directory(NativePath(folder + "S-VRN.ABC-62"))) << way;
    const std::string removed = FailureOf([&] { fs.Remove(folder + "S-VRN.ABC-62"); });
    EXPECT_NE(removed.find("it is a folder"), std::string::npos) << way << ": " << removed;
    std::filesystem::remove(NativePath(folder + "S-VRN.ABC-62"));

    const std::string missing = FailureOf([&] { fs.Remove(folder + "MISSING"); });
    EXPECT_TRUE(missing.starts_with("cannot delete '" + folder + "MISSING': ")) << way << ": " << missing;
    const std::string rename = FailureOf([&] { fs.Rename(folder + "A", folder + "B"); });
    EXPECT_TRUE(rename.starts_with("cannot rename '" + folder + "A' to '" + folder + "B': ")) << way << ": " << rename;
  });
}

// While the run holds a file, others may read it but not write it; a file someone else
// is writing cannot be taken by the run.
TEST(WindowsFileSystem, OtherProgramsCannotWriteWhatTheRunHolds) {
  TempFolder temp;
  const std::string path = temp.Path() + "S-VRN_NM.ABC";
  test::WriteFile(path, "header");
  ForTheSystemAndAView(temp.Path(), [&](FileSystem& fs, const char* way) {
    for (const OpenMode mode : {OpenMode::kRead, OpenMode::kCreate}) {
      const std::unique_ptr<File> held = fs.Open(path, mode);
      const HANDLE writer = OpenAsAnotherProgram(path, GENERIC_WRITE);
      const DWORD error = ::GetLastError();
      EXPECT_EQ(writer, INVALID_HANDLE_VALUE) << way << ": opened for writing while the run holds the file";
      EXPECT_EQ(error, static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << way;
      if (writer != INVALID_HANDLE_VALUE) ::CloseHandle(writer);
      const HANDLE reader = OpenAsAnotherProgram(path, GENERIC_READ);
      EXPECT_NE(reader, INVALID_HANDLE_VALUE) << way << ": a reader was kept out";
      if (reader != INVALID_HANDLE_VALUE) ::CloseHandle(reader);
    }

    const HANDLE writer = OpenAsAnotherProgram(path, GENERIC_WRITE);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    const std::string message = FailureOf([&] { fs.Open(path, OpenMode::kCreate); });
    ::CloseHandle(writer);
    EXPECT_NE(message.find("cannot open '" + path + "': it is open in another program"), std::string::npos)
        << way << ": " << message;

    // The run itself may read what it holds for writing (its backup does), and others still
    // may not write it.
    const std::unique_ptr<File> held = fs.Open(path, OpenMode::kCreate);
    std::array<Byte, 6> bytes{};
    EXPECT_EQ(fs.Open(path, OpenMode::kRead)->ReadAt(0, bytes), 6U) << way;
    const std::unique_ptr<File> reader = fs.Open(path, OpenMode::kRead);
    const HANDLE other = OpenAsAnotherProgram(path, GENERIC_WRITE);
    EXPECT_EQ(other, INVALID_HANDLE_VALUE) << way << ": opened for writing while the run holds the file";
    if (other != INVALID_HANDLE_VALUE) ::CloseHandle(other);
  });
}

TEST(WindowsFileSystem, OneRunAtATimeHoldsTheLock) {
  TempFolder temp;
  FileSystem& fs = WindowsFileSystem();
  const std::string path = temp.Path() + "S-VRN_NM.ABC";
  test::WriteFile(path, ByteString(141, '\0'));
  std::unique_ptr<File> first = fs.Open(path, OpenMode::kRead);
  const std::unique_ptr<FolderView> view = ViewOf(temp.Path());
  const std::unique_ptr<File> second = view->Open(path, OpenMode::kRead);
  EXPECT_TRUE(first->TryLockExclusive());
  EXPECT_FALSE(second->TryLockExclusive());
  // The lock keeps no one from the bytes: the holder and others read them.
  std::array<Byte, 141> bytes{};
  EXPECT_EQ(second->ReadAt(0, bytes), 141U);
  first.reset();
  EXPECT_TRUE(second->TryLockExclusive());
}

TEST(WindowsFileSystem, FoldersAreNotOpenedAsFiles) {
  TempFolder temp;
  const std::string folder = temp.Path() + "C995_CLI.001";
  std::filesystem::create_directory(NativePath(folder));
  ForTheSystemAndAView(temp.Path(), [&](FileSystem& fs, const char* way) {
    for (const OpenMode mode : {OpenMode::kRead, OpenMode::kCreate, OpenMode::kReplace}) {
      const std::string message = FailureOf([&] { fs.Open(folder, mode); });
      EXPECT_EQ(message, "cannot open '" + folder + "': it is a folder, not a regular file") << way;
    }
  });
}

// A symbolic link or a junction where a data file is: refused as a link, naming it, and
// the file or folder it leads to stays as it was.
TEST(WindowsFileSystem, ALinkWhereADataFileIsIsRefused) {
  TempFolder temp;
  const std::string target = temp.Path() + "elsewhere";
  test::WriteFile(target, "someone else's file");
  std::filesystem::create_directory(NativePath(temp.Path() + "their folder"));
  const std::string link = temp.Path() + "S-VRN_EX.ABC";
  const std::string junction = temp.Path() + "C995_CLI.001";
  std::vector<std::string> links;
  if (MakeFileLink(link, target)) links.push_back(link);
  if (MakeJunction(junction, temp.Path() + "their folder")) links.push_back(junction);
  if (links.empty()) GTEST_SKIP() << "this system does not let the test create a symbolic link or a junction";
  ForTheSystemAndAView(temp.Path(), [&](FileSystem& fs, const char* way) {
    for (const std::string& name : links) {
      EXPECT_EQ(fs.Status(name)->kind, FileStatus::Kind::kSymbolicLink) << way << ": " << name;
      for (const OpenMode mode : {OpenMode::kRead, OpenMode::kCreate, OpenMode::kReplace, OpenMode::kAppend}) {
        const std::string message = FailureOf([&] { fs.Open(name, mode); });
        EXPECT_EQ(message, "cannot open '" + name + "': it is a symbolic link, which the update never follows") << way;
      }
      EXPECT_NE(FailureOf([&] { fs.Open(name, OpenMode::kCreateNew); }), "") << way << ": created over a link";
    }
  });
  EXPECT_EQ(test::ReadFile(target), "someone else's file") << "the file behind the link was changed";
  EXPECT_EQ(NamesIn(temp.Path() + "their folder"), std::vector<std::string>{}) << "something was made behind the junction";
}

TEST(WindowsFileSystem, ErrorsNameTheOperationTheFileAndTheSystemsReason) {
  TempFolder temp;
  ForTheSystemAndAView(temp.Path(), [&](FileSystem& fs, const char* way) {
    const std::string missing = temp.Path() + "S-VRN_NM.ABC";
    const std::string message = FailureOf([&] { fs.Open(missing, OpenMode::kRead); });
    EXPECT_TRUE(message.starts_with("cannot open '" + missing + "': ")) << way << ": " << message;
    EXPECT_NE(message.find("(error 2)"), std::string::npos) << way << ": " << message;  // ERROR_FILE_NOT_FOUND
    EXPECT_GT(message.size(), ("cannot open '" + missing + "': (error 2)").size()) << way << ": no words from the system";
  });
  FileSystem& fs = WindowsFileSystem();
  const std::string missing = temp.Path() + "no folder\\S-VRN_NM.ABC";
  const std::string message = FailureOf([&] { fs.Open(missing, OpenMode::kCreate); });
  EXPECT_TRUE(message.starts_with("cannot open '" + missing + "': ")) << message;
  EXPECT_NE(message.find("(error 3)"), std::string::npos) << message;  // ERROR_PATH_NOT_FOUND
  EXPECT_FALSE(Exists(fs, missing));
  EXPECT_THROW(fs.ListFolder(temp.Path() + "no folder"), FileError);
}

// The commit's flush of everything reaches every file the run wrote: those still open
// through the run's own handle (others may not open them for writing), those closed, and
// those renamed since; removed ones are left out, and so is one that someone else removed.
TEST(WindowsFileSystem, FlushingEverythingReachesEveryFileTheRunWrote) {
  TempFolder temp;
  ForTheSystemAndAView(temp.Path(), [&](FileSystem& fs, const char* way) {
    const std::unique_ptr<File> open = fs.Open(temp.Path() + "OPEN", OpenMode::kReplace);
    open->WriteAt(0, TextBytes("still open"));
    fs.Open(temp.Path() + "CLOSED", OpenMode::kReplace)->WriteAt(0, TextBytes("closed"));
    fs.Open(temp.Path() + "MOVED.tmp", OpenMode::kReplace)->WriteAt(0, TextBytes("moved"));
    fs.Rename(temp.Path() + "MOVED.tmp", temp.Path() + "MOVED");
    fs.Open(temp.Path() + "GONE", OpenMode::kReplace)->WriteAt(0, TextBytes("gone"));
    fs.Remove(temp.Path() + "GONE");
    fs.Open(temp.Path() + "TAKEN", OpenMode::kReplace)->WriteAt(0, TextBytes("taken"));
    std::filesystem::remove(NativePath(temp.Path() + "TAKEN"));
    EXPECT_NO_THROW(fs.SyncAll(temp.Path())) << way;
    EXPECT_EQ(test::ReadFile(temp.Path() + "MOVED"), "moved") << way;
  });
}

// What a backup does with folders: made, copied into (flushed, never over an existing file,
// never through a link), told their free space, removed.
TEST(WindowsFileSystem, FoldersAndWholeFileCopiesForTheBackup) {
  TempFolder temp;
  const std::string original = temp.Path() + "C995_CLI.001";
  test::WriteFile(original, "customers");
  const std::unique_ptr<FolderView> base = ViewOf(temp.Path());
  for (FolderCopying* storage : {&SystemFolderCopying(), static_cast<FolderCopying*>(base.get())}) {
    const char* way = storage == base.get() ? "a view of the folder" : "the system's names";
    FileSystem& fs = storage == base.get() ? static_cast<FileSystem&>(*base) : WindowsFileSystem();
    const std::string folder = temp.Path() + "S-VRN.ABC-62.dossier-update-partial";
    storage->MakeFolder(folder);
    EXPECT_NE(FailureOf([&] { storage->MakeFolder(folder); }), "") << way;
    std::unique_ptr<FolderView> into = storage->OpenCopyingFolder(folder);
    EXPECT_GT(into->FreeSpace(folder), 0U) << way;
    const std::string copy = folder + "\\C995_CLI.001";
    into->ReflinkOrCopy(*fs.Open(original, OpenMode::kRead), copy);
    EXPECT_EQ(test::ReadFile(copy), "customers") << way;
    EXPECT_NE(FailureOf([&] { into->ReflinkOrCopy(*fs.Open(original, OpenMode::kRead), copy); }), "")
        << way << ": copied over an existing file";
    EXPECT_NE(FailureOf([&] { storage->RemoveFolder(folder); }), "") << way << ": removed a folder that holds a file";
    into->Remove(copy);
    into.reset();
    fs.Rename(folder, temp.Path() + "S-VRN.ABC-62");
    storage->RemoveFolder(temp.Path() + "S-VRN.ABC-62");
    EXPECT_FALSE(std::filesystem::exists(NativePath(temp.Path() + "S-VRN.ABC-62"))) << way;
  }
}

// A view links the very file that was opened, by its handle: the new name holds that file even
// when its own name was given to another file meanwhile, or, where the system links what the
// name holds by then, the link is refused and nothing is left under the new name.
TEST(WindowsFileSystem, AViewLinksOnlyTheOpenedFile) {
  TempFolder temp;
  std::filesystem::create_directory(NativePath(temp.Path() + "backup"));
  test::WriteFile(temp.Path() + "C995_CLI.001", "opened");
  test::WriteFile(temp.Path() + "C995_CLI.002", "kept");
  const std::unique_ptr<FolderView> into = ViewOf(temp.Path() + "backup");
  const std::string link = temp.Path() + "backup\\C995_CLI.001";

  const std::unique_ptr<File> kept = WindowsFileSystem().Open(temp.Path() + "C995_CLI.002", OpenMode::kRead);
  ASSERT_TRUE(into->HardLink(*kept, temp.Path() + "backup\\C995_CLI.002"));
  EXPECT_EQ(into->Status(temp.Path() + "backup\\C995_CLI.002")->fileNumber, kept->Status().fileNumber);
  EXPECT_NE(FailureOf([&] { into->HardLink(*kept, temp.Path() + "backup\\C995_CLI.002"); }), "")
      << "linked over an existing name";
  // A file that another layer opened: no link, and nothing made.
  ForwardingFile wrapped(WindowsFileSystem().Open(temp.Path() + "C995_CLI.002", OpenMode::kRead));
  EXPECT_FALSE(into->HardLink(wrapped, temp.Path() + "backup\\WRAPPED"));
  EXPECT_FALSE(std::filesystem::exists(NativePath(temp.Path() + "backup\\WRAPPED")));

  const std::unique_ptr<File> source = WindowsFileSystem().Open(temp.Path() + "C995_CLI.001", OpenMode::kRead);
  std::filesystem::rename(NativePath(temp.Path() + "C995_CLI.001"), NativePath(temp.Path() + "moved away"));
  test::WriteFile(temp.Path() + "C995_CLI.001", "planted");
  bool linked = false;
  const std::string message = FailureOf([&] { linked = into->HardLink(*source, link); });
  if (message.empty()) {
    EXPECT_TRUE(linked);
    EXPECT_EQ(test::ReadFile(link), "opened");
  } else {
    EXPECT_EQ(message, "cannot link '" + temp.Path() + "C995_CLI.001' as '" + link +
                           "': the name no longer held the file that was opened");
    EXPECT_FALSE(std::filesystem::exists(NativePath(link))) << "the planted file was linked into the backup";
  }
}

TEST(WindowsFileSystem, ReplacingEmptiesTheFileCreatingKeepsIt) {
  TempFolder temp;
  const std::string path = temp.Path() + "LGFCT_17.001";
  ForTheSystemAndAView(temp.Path(), [&](FileSystem& fs, const char* way) {
    test::WriteFile(path, "twelve bytes");
    EXPECT_EQ(fs.Open(path, OpenMode::kCreate)->Length(), 12U) << way;
    EXPECT_EQ(fs.Open(path, OpenMode::kReplace)->Length(), 0U) << way;
    std::array<Byte, 4> bytes{};
    EXPECT_EQ(fs.Open(path, OpenMode::kRead)->ReadAt(0, bytes), 0U) << way;
  });
}

// Wine keeps the path a folder had when it was opened and renames and removes the files in it
// by that path, even through a handle of the folder.
bool RunsUnderWine() {
  const HMODULE system = ::GetModuleHandleW(L"ntdll.dll");
  return system != nullptr && ::GetProcAddress(system, "wine_get_version") != nullptr;
}

// A dossier folder whose view is open, then renamed away and replaced by another folder (a
// junction to one, where the system can make it) that holds files of the same names.
struct FolderReplacedUnderAView {
  FolderReplacedUnderAView() {
    std::filesystem::create_directory(NativePath(folder));
    test::WriteFile(inside + "S-VRN_NM.ABC", "header");
    test::WriteFile(inside + "OLD", "old");
    view = ViewOf(folder);
    opened = *view->Status(folder);
    EXPECT_TRUE(::MoveFileExW(NativePath(folder).c_str(), NativePath(moved).c_str(), 0));
    std::filesystem::create_directory(NativePath(temp.Path() + "theirs"));
    if (MakeJunction(folder, temp.Path() + "theirs")) {
      other = temp.Path() + "theirs";
    } else {
      std::filesystem::create_directory(NativePath(folder));
    }
    test::WriteFile(other + "\\S-VRN_NM.ABC", "their header");
    test::WriteFile(other + "\\OLD", "their file");
    planted = test::Snapshot(other);
  }

  TempFolder temp;
  const std::string folder = temp.Path() + "S-VRN.ABC";
  const std::string inside = folder + "\\";
  const std::string moved = temp.Path() + "moved away";
  std::string other = folder;  // the folder that took the name
  std::unique_ptr<FolderView> view;
  FileStatus opened;
  std::map<std::string, ByteString> planted;
};

// Every file and folder the view creates lands in the folder first opened, nothing in the
// other, and the view's status of its folder is that folder's.
TEST(WindowsFileSystem, AViewKeepsCreatingInTheFolderItOpened) {
  FolderReplacedUnderAView dossier;
  FolderView& view = *dossier.view;
  const std::string& inside = dossier.inside;
  view.Open(inside + "NEW", OpenMode::kCreateNew)->WriteAt(0, TextBytes("new"));
  view.MakeFolder(inside + "SUB");
  view.ReflinkOrCopy(*view.Open(inside + "NEW", OpenMode::kRead), inside + "COPY");
  view.OpenFolder(dossier.folder)->Open(inside + "AGAIN", OpenMode::kCreateNew);
  view.SyncAll(dossier.folder);
  const std::vector<std::string> expected{"AGAIN", "COPY", "NEW", "OLD", "S-VRN_NM.ABC", "SUB"};
  EXPECT_EQ(NamesIn(dossier.moved), expected);
  EXPECT_EQ(test::ReadFile(dossier.moved + "\\COPY"), "new");
  EXPECT_EQ(Sorted(view.ListFolder(dossier.folder)), expected);
  const FileStatus now = *view.Status(dossier.folder);
  EXPECT_EQ(now.kind, FileStatus::Kind::kFolder);
  EXPECT_EQ(now.device, dossier.opened.device);
  EXPECT_EQ(now.fileNumber, dossier.opened.fileNumber);
  EXPECT_GT(view.FreeSpace(dossier.folder), 0U);
  EXPECT_EQ(test::Snapshot(dossier.other), dossier.planted) << "the folder that took the name was changed";
}

// Renames and removals, and a folder made there opened as a view, stay in the folder first
// opened too.
TEST(WindowsFileSystem, AViewKeepsRenamingAndRemovingInTheFolderItOpened) {
  if (RunsUnderWine()) {
    GTEST_SKIP() << "Wine renames and removes by the path the folder had when it was opened, and cannot describe a "
                    "file or folder created in it since";
  }
  FolderReplacedUnderAView dossier;
  FolderView& view = *dossier.view;
  const std::string& inside = dossier.inside;
  view.Rename(inside + "OLD", inside + "RENAMED");
  view.Remove(inside + "S-VRN_NM.ABC");
  view.MakeFolder(inside + "SUB");
  view.OpenCopyingFolder(inside + "SUB")->Open(inside + "SUB\\DEEP", OpenMode::kCreateNew);
  EXPECT_EQ(NamesIn(dossier.moved), (std::vector<std::string>{"RENAMED", "SUB"}));
  EXPECT_EQ(NamesIn(dossier.moved + "\\SUB"), std::vector<std::string>{"DEEP"});
  EXPECT_EQ(test::Snapshot(dossier.other), dossier.planted) << "the folder that took the name was changed";
}

// A view reaches the folder itself and the names directly in it, and opens a folder directly
// in it as a view of its own, only when it is a real folder: never a file, a path further
// down, or another folder's free space or listing.
TEST(WindowsFileSystem, AViewOpensOnlyTheFoldersDirectlyInIt) {
  TempFolder temp;
  const std::string base = temp.Path();
  std::filesystem::create_directories(NativePath(base + "S-VRN.ABC\\deeper"));
  test::WriteFile(base + "S-VRN.XYZ", "a file where a dossier folder would be");
  const std::unique_ptr<FolderView> view = ViewOf(base);
  const std::string dossier = base + "S-VRN.ABC";
  for (const bool copying : {false, true}) {
    const std::unique_ptr<FileSystem> opened =
        copying ? std::unique_ptr<FileSystem>(view->OpenCopyingFolder(dossier)) : view->OpenFolder(dossier);
    const FileStatus listed = *view->Status(dossier);
    const FileStatus itself = *opened->Status(dossier);
    EXPECT_EQ(itself.fileNumber, listed.fileNumber) << "the opened folder is another than the one listed";
    EXPECT_EQ(Sorted(opened->ListFolder(dossier + "\\")), std::vector<std::string>{"deeper"});
    EXPECT_NE(FailureOf([&] { opened->Open(base + "S-VRN.XYZ", OpenMode::kRead); }), "") << "reached the parent";
  }
  const std::vector<std::pair<std::string, std::function<void()>>> refused{
      {"it is not a folder", [&] { view->OpenCopyingFolder(base + "S-VRN.XYZ"); }},
      {"it is not a folder", [&] { view->OpenFolder(base + "S-VRN.XYZ"); }},
      {"cannot open the folder '" + base + "S-VRN.ABD': ", [&] { view->OpenFolder(base + "S-VRN.ABD"); }},
      {"is not in the folder", [&] { view->OpenFolder(dossier + "\\deeper"); }},
      {"is not in the folder", [&] { view->Open(dossier + "\\deeper\\FILE", OpenMode::kCreate); }},
      {"the only one this run works in", [&] { view->ListFolder(dossier); }},
      {"the only one this run works in", [&] { view->FreeSpace(dossier); }},
      // Dots alone, which the system would read as the folder itself.
      {"cannot look for '" + base + "...': ", [&] { view->Status(base + "..."); }},
  };
  for (const auto& [expected, action] : refused) {
    const std::string message = FailureOf(action);
    EXPECT_NE(message.find(expected), std::string::npos) << message;
  }
  {
    // A view never removes its own folder, even an empty one.
    const std::string deeper = dossier + "\\deeper";
    const std::unique_ptr<FolderView> inside = ViewOf(deeper);
    EXPECT_NE(FailureOf([&] { inside->RemoveFolder(deeper); }), "");
  }
  EXPECT_TRUE(std::filesystem::is_directory(NativePath(dossier + "\\deeper"))) << "a view removed its own folder";
  const std::string notAFolder = FailureOf([&] { SystemFolderCopying().OpenCopyingFolder(base + "S-VRN.XYZ"); });
  EXPECT_EQ(notAFolder, "cannot open the folder '" + base + "S-VRN.XYZ': it is not a folder");
  EXPECT_NE(FailureOf([&] { WindowsFileSystem().OpenFolder(base + "S-VRN.ABD"); }), "") << "opened a missing folder";
}

// A link where a dossier folder of the base folder is (a junction or a symbolic link, or a
// Unix link that a compatibility layer opens as its target and shows as a link only in the
// folder's entry): listed as a link, and never opened or removed as a folder of the view.
TEST(WindowsFileSystem, ALinkWhereAFolderIsIsRefused) {
  TempFolder temp;
  std::string base = temp.Path();
  std::filesystem::create_directory(NativePath(base + "folder"));
  test::WriteFile(base + "folder\\INSIDE", "theirs");
  if (!MakeJunction(base + "FOLDERLINK", base + "folder")) {
    base = UnixLinksFolder();
    if (base.empty()) GTEST_SKIP() << "this system lets the test make no link to a folder, and none was made for it";
  }
  const std::unique_ptr<FolderView> view = ViewOf(base);
  const std::string link = base + "FOLDERLINK";
  EXPECT_EQ(view->Status(link)->kind, FileStatus::Kind::kSymbolicLink);
  const std::vector<std::function<void()>> attempts{
      [&] { view->OpenFolder(link); },
      [&] { view->OpenCopyingFolder(link); },
      [&] { view->RemoveFolder(link); },
  };
  for (const auto& attempt : attempts) {
    const std::string message = FailureOf(attempt);
    EXPECT_NE(message.find("'" + link + "': it is a symbolic link, which the update never follows"), std::string::npos)
        << message;
  }
  EXPECT_EQ(NamesIn(base + "folder"), std::vector<std::string>{"INSIDE"});
  EXPECT_TRUE(std::filesystem::exists(NativePath(link)));
}

}  // namespace
}  // namespace du

#endif
