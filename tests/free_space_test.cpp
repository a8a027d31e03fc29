// The free space the check asks for is enough: on a file system that holds the dossier and
// exactly that much more, the update completes. Each small file system is a tmpfs of that size,
// mounted for the test (root only).
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/test_support.h"

namespace du::test {
namespace {

// A tmpfs of `bytes` mounted on a fresh folder, unmounted at the end.
class SmallDisk {
 public:
  explicit SmallDisk(std::uint64_t bytes, std::uint64_t inodes = 0) {
    std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (inodes > 0) options += ",nr_inodes=" + std::to_string(inodes);
    if (::mount("tmpfs", folder_.Path().c_str(), "tmpfs", 0, options.c_str()) == 0) {
      mounted_ = true;
    } else {
      reason_ = std::strerror(errno);
    }
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(folder_.Path().c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& Reason() const { return reason_; }
  const std::string& Path() const { return folder_.Path(); }

 private:
  TempFolder folder_;
  bool mounted_ = false;
  std::string reason_;
};

// The space a folder's files take, in whole pages as tmpfs counts them.
std::uint64_t SpaceOf(const std::string& folder) {
  std::uint64_t total = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) total += (entry.file_size() + 4095) / 4096 * 4096;
  }
  return total;
}

std::uint64_t NeededSpace(const std::string& checkJson) {
  const std::string key = "\"needed\": ";
  const std::size_t at = checkJson.find(key);
  if (at == std::string::npos) throw std::runtime_error("no space needed in the check's report: " + checkJson);
  return std::stoull(checkJson.substr(at + key.size()));
}

TEST(FreeSpace, AnUpdateHasAllTheSpaceTheCheckAsksFor) {
  if (!RunningAsRoot()) GTEST_SKIP() << "mounting a small file system needs root";
  for (const int version : {0, 62, 150}) {
    SCOPED_TRACE("version " + std::to_string(version));
    const TempFolder source;
    ASSERT_EQ(RunProgram(DU_SAMPLE_EXE, {"--out", source.Path(), "--data-version", std::to_string(version), "--records",
                                         "300", "--trade-dossiers", "3"})
                  .exitStatus,
              0);
    const RunResult measured = RunProgram(DU_UPDATE_EXE, {"--check", "--json", "ABC", source.Path()});
    const std::uint64_t needed = NeededSpace(measured.output);
    const std::uint64_t dossier = SpaceOf(source.Path());

    // A disk that holds the dossier and exactly what the check asks for.
    const SmallDisk disk(dossier + needed);
    if (!disk.Mounted()) GTEST_SKIP() << "this system does not let the test mount a tmpfs: " << disk.Reason();
    std::filesystem::copy(source.Path() + "S-VRN.ABC", disk.Path() + "S-VRN.ABC", std::filesystem::copy_options::recursive);
    const RunResult check = RunProgram(DU_UPDATE_EXE, {"--check", "ABC", disk.Path()});
    EXPECT_EQ(check.output.find("free space"), std::string::npos) << check.output;
    const RunResult run = RunUpdate("ABC", disk.Path());
    EXPECT_EQ(run.exitStatus, 0) << "the check asked for " << needed << " bytes: " << run.errorOutput;

    // With less than that, the check says the update would be refused, and the update refuses
    // in the same words before it writes anything, the dossier as it was.
    const SmallDisk smaller(dossier + needed / 2);
    ASSERT_TRUE(smaller.Mounted());
    std::filesystem::copy(source.Path() + "S-VRN.ABC", smaller.Path() + "S-VRN.ABC", std::filesystem::copy_options::recursive);
    const auto before = SnapshotTree(smaller.Path());
    const RunResult short_ = RunProgram(DU_UPDATE_EXE, {"--check", "ABC", smaller.Path()});
    EXPECT_EQ(short_.exitStatus, 1) << short_.output;
    const std::string refusal = "of free space for its new files, and the disk of the dossier has";
    EXPECT_NE(short_.output.find(refusal), std::string::npos) << short_.output;
    const RunResult refused = RunUpdate("ABC", smaller.Path());
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_NE(refused.errorOutput.find(refusal), std::string::npos) << refused.errorOutput;
    EXPECT_EQ(refused.errorOutput.find(".dossier-update-new"), std::string::npos) << refused.errorOutput;
    EXPECT_EQ(SnapshotTree(smaller.Path()), before);
  }
}

// Where the file system counts its files, too few left for those the update makes is a
// refusal too, foretold by the check, before anything changes.
TEST(FreeSpace, TooFewFreeInodesAreARefusalTheCheckForetells) {
  if (!RunningAsRoot()) GTEST_SKIP() << "mounting a small file system needs root";
  const SmallDisk disk(std::uint64_t{20} << 20, 70);
  if (!disk.Mounted()) GTEST_SKIP() << "this system does not let the test mount a tmpfs: " << disk.Reason();
  ASSERT_EQ(RunProgram(DU_SAMPLE_EXE, {"--out", disk.Path()}).exitStatus, 0);
  const auto before = SnapshotTree(disk.Path());
  // A small disk is not measured for the check's estimate of time: the measure could fill it.
  EXPECT_FALSE(SystemFileSystem().MeasureWriting(disk.Path() + "S-VRN.ABC/").has_value());
  const std::string refusal = "(too few free inodes)";
  const RunResult check = RunProgram(DU_UPDATE_EXE, {"--check", "ABC", disk.Path()});
  EXPECT_EQ(check.exitStatus, 1) << check.output;
  EXPECT_NE(check.output.find(refusal), std::string::npos) << check.output;
  const RunResult run = RunUpdate("ABC", disk.Path());
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.errorOutput.find(refusal), std::string::npos) << run.errorOutput;
  EXPECT_EQ(SnapshotTree(disk.Path()), before);
}

// A backup folder that cannot take a backup is refused once, before any dossier changes, by
// the check and by the batch alike; one that can take only some of a batch's backups takes
// those that fit, the backups made at once reserving their space.
TEST(FreeSpace, TheBackupFolderIsCheckedOnceAndBackupsMadeAtOnceReserveTheirSpace) {
  const TempFolder base;
  for (const std::string code : {"ABC", "DEF", "GHI", "JKL"}) {
    const TempFolder one;
    ASSERT_EQ(RunProgram(DU_SAMPLE_EXE, {"--out", one.Path(), "--code", code, "--records", "400"}).exitStatus, 0);
    std::filesystem::copy(one.Path() + "S-VRN." + code, base.Path() + "S-VRN." + code, std::filesystem::copy_options::recursive);
  }
  const auto before = SnapshotTree(base.Path());
  const std::string missing = base.Path() + "no-such-folder";
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--check", "--all", base.Path(), "--backup", missing},
        std::vector<std::string>{"--check", "--backup", missing, "ABC", base.Path()},
        std::vector<std::string>{"--no-window", "--all", base.Path(), "--backup", missing},
        std::vector<std::string>{"--no-window", "--backup", missing, "ABC", base.Path()}}) {
    const RunResult run = RunProgram(DU_UPDATE_EXE, arguments);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.errorOutput, "dossier-update: no backup can be made in '" + missing +
                                   "/': cannot open the folder '" + missing +
                                   "/': No such file or directory (create the folder, or give one that exists); nothing was "
                                   "changed\n")
        << "one refusal, with what to do";
    EXPECT_EQ(SnapshotTree(base.Path()), before);
  }

  if (!RunningAsRoot()) GTEST_SKIP() << "mounting a small file system needs root";
  // Room for one backup of about 2 MiB, not two.
  const SmallDisk disk(std::uint64_t{3} << 20);
  if (!disk.Mounted()) GTEST_SKIP() << "this system does not let the test mount a tmpfs: " << disk.Reason();
  // The check says so beforehand: the backups after the first find their space taken.
  const RunResult checked = RunProgram(DU_UPDATE_EXE, {"--check", "--all", base.Path(), "--jobs", "2", "--backup", disk.Path()});
  EXPECT_EQ(checked.exitStatus, 1) << checked.output;
  std::size_t refusals = 0;
  for (std::size_t at = 0; (at = checked.output.find("the backups of the dossiers before it take the space", at)) != std::string::npos;
       ++at) {
    ++refusals;
  }
  EXPECT_EQ(refusals, 3U) << checked.output;
  const RunResult run = RunProgram(DU_UPDATE_EXE, {"--no-window", "--all", base.Path(), "--jobs", "2", "--backup", disk.Path()});
  EXPECT_EQ(run.exitStatus, 1);
  std::size_t updated = 0;
  for (const std::string code : {"ABC", "DEF", "GHI", "JKL"}) {
    if (run.output.find(code + ": updated") != std::string::npos) {
      ++updated;
    } else {
      EXPECT_NE(run.errorOutput.find("dossier-update: " + code + ": no backup of the dossier"), std::string::npos)
          << run.errorOutput;
    }
  }
  EXPECT_EQ(updated, 1U) << run.output << run.errorOutput;
  EXPECT_EQ(run.errorOutput.find("No space left"), std::string::npos) << "a backup ran out of space: " << run.errorOutput;

  // What is left there takes no further backup, as the check says beforehand.
  std::string code;
  for (const std::string c : {"ABC", "DEF", "GHI", "JKL"}) {
    if (run.output.find(c + ": updated") == std::string::npos) code = c;
  }
  const RunResult check = RunProgram(DU_UPDATE_EXE, {"--check", "--backup", disk.Path(), code, base.Path()});
  EXPECT_EQ(check.exitStatus, 1) << check.output;
  EXPECT_NE(check.output.find("no backup of the dossier"), std::string::npos) << check.output;
  EXPECT_EQ(RunProgram(DU_UPDATE_EXE, {"--check", "--backup", base.Path(), code, base.Path()}).exitStatus, 0)
      << "where the backup fits, the check says ok";
}

}  // namespace
}  // namespace du::test
