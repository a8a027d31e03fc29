// What the POSIX file system tells of a name that is not a regular file when it is asked to
// open it: each kind of name in its own words.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/errors.h"
#include "records/file_system.h"
#include "tests/test_support.h"

namespace du::test {
namespace {

// Makes a socket named `path` (closed again, its name left).
void MakeSocketAt(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof(address.sun_path));
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0) << std::strerror(errno);
  ::close(fd);
}

TEST(FileKindText, OpeningANameThatIsNoRegularFileSaysWhatItIs) {
  const TempFolder temp;
  const std::string folder = temp.Path() + "folder";
  std::filesystem::create_directory(folder);
  const std::string link = temp.Path() + "link";
  std::filesystem::create_symlink(folder, link);
  const std::string fifo = temp.Path() + "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string socket = temp.Path() + "socket";
  MakeSocketAt(socket);
  struct Case {
    std::string path;
    std::string reason;
  };
  for (const Case& c : std::vector<Case>{{folder, "it is a folder, not a regular file"},
                                         {link, "it is a symbolic link, which the update never follows"},
                                         {fifo, "it is a FIFO, not a regular file"},
                                         {socket, "it is a socket, not a regular file"},
                                         {"/dev/null", "it is a device, not a regular file"}}) {
    SCOPED_TRACE(c.path);
    try {
      SystemFileSystem().Open(c.path, OpenMode::kRead);
      ADD_FAILURE() << "opened";
    } catch (const FileError& error) {
      EXPECT_EQ(std::string(error.what()), "cannot open '" + c.path + "': " + c.reason);
    }
  }
}

}  // namespace
}  // namespace du::test
