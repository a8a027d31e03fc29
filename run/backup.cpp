#include "run/backup.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <memory>
#include <vector>

#include "base/errors.h"
#include "base/path_syntax.h"
#include "base/sha256.h"

namespace du {
namespace {

constexpr std::size_t kBlock = 1 << 20;
// The space a file takes is counted in blocks of this size, as most file systems allocate it.
constexpr std::uint64_t kSpaceBlock = 4096;

struct BackedUpFile {
  std::string name;
  std::uint64_t size = 0;
  Sha256Digest digest{};
};

// "20261216-190312", local time.
std::string Timestamp(std::chrono::system_clock::time_point now) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
#ifdef _WIN32
  ::localtime_s(&local, &seconds);
#else
  ::localtime_r(&seconds, &local);
#endif
  std::array<char, 32> text{};
  std::strftime(text.data(), text.size(), "%Y%m%d-%H%M%S", &local);
  return text.data();
}

// A name as the manifest writes it: a backslash and a line break escaped, so that every name
// is one line whatever bytes it holds.
std::string ManifestName(std::string_view name) {
  std::string out;
  for (const char c : name) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

// Reads a whole file, hashing it, and hands each block to `sink` (when given).
template <typename Sink>
BackedUpFile ReadWhole(File& file, const std::string& name, Sink sink) {
  BackedUpFile result;
  result.name = name;
  Sha256 hash;
  std::vector<Byte> block(kBlock);
  for (std::uint64_t offset = 0;;) {
    const std::size_t got = file.ReadAt(offset, block);
    if (got == 0) break;
    const ConstByteSpan bytes(block.data(), got);
    hash.Add(bytes);
    sink(offset, bytes);
    offset += got;
    result.size = offset;
  }
  result.digest = hash.Finish();
  return result;
}

// The copy (shared blocks or a whole flushed copy, as the storage can), then the original's
// size and checksum, which the copy is checked against.
BackedUpFile CopyFile(FileSystem& fs, FolderCopying& storage, const std::string& from, const std::string& to,
                      const std::string& name) {
  storage.ReflinkOrCopy(from, to);
  const std::unique_ptr<File> source = fs.Open(from, OpenMode::kRead);
  return ReadWhole(*source, name, [](std::uint64_t, ConstByteSpan) {});
}

// Whatever a backup that failed had made goes again (best effort: the failure is what counts).
void RemovePartialBackup(FileSystem& fs, FolderCopying& storage, const std::string& folder) {
  try {
    for (const std::string& name : fs.ListFolder(folder)) fs.Remove(folder + name);
    storage.RemoveFolder(folder);
  } catch (const std::exception&) {
  }
}

std::string MakeBackup(FileSystem& fs, FolderCopying& storage, const std::string& dossierFolder, const std::string& code,
                       std::int16_t version, const std::string& backupFolder, const std::string& partial, std::chrono::system_clock::time_point now) {
  std::vector<std::string> names = fs.ListFolder(dossierFolder);
  std::sort(names.begin(), names.end());
  if (std::find(names.begin(), names.end(), kBackupManifestName) != names.end()) {
    throw DossierError("the dossier folder holds a file named '" + std::string(kBackupManifestName) +
                       "', as a backup's manifest is: remove it from the dossier folder first");
  }
  std::vector<BackedUpFile> files;
  for (const std::string& name : names) {
    const std::string from = dossierFolder + name;
    const std::string to = partial + name;
    BackedUpFile file = CopyFile(fs, storage, from, to, name);
    fs.CopyPermissions(from, to);
    files.push_back(std::move(file));
  }

  std::string manifest = "# dossier-update backup of dossier " + code + " at data version " + std::to_string(version) +
                         ", taken " + Timestamp(now) + " from " + dossierFolder + "\n# size sha256 name\n";
  for (const BackedUpFile& file : files) {
    manifest += std::to_string(file.size) + " " + ToHex(file.digest) + " " + ManifestName(file.name) + "\n";
  }
  {
    const std::unique_ptr<File> out = fs.Open(partial + std::string(kBackupManifestName), OpenMode::kReplace);
    out->WriteAt(0, ConstByteSpan(reinterpret_cast<const Byte*>(manifest.data()), manifest.size()));
    out->Sync();
  }

  // Every copy read back against its original's size and checksum.
  for (const BackedUpFile& file : files) {
    const std::unique_ptr<File> copy = fs.Open(partial + file.name, OpenMode::kRead);
    const BackedUpFile read = ReadWhole(*copy, file.name, [](std::uint64_t, ConstByteSpan) {});
    if (read.size != file.size || read.digest != file.digest) {
      throw DossierError("the copy of '" + dossierFolder + file.name + "' in '" + partial + "' does not match the original");
    }
  }
  // The folder itself stays its creator's alone: the copies inside keep their own permissions.
  fs.SyncFolder(partial);

  // The final name, never one that is taken.
  const std::string stem = backupFolder + "S-VRN." + code + "-" + std::to_string(version) + "-" + Timestamp(now);
  std::string final = stem;
  for (int n = 2; Exists(fs, final); ++n) final = stem + "-" + std::to_string(n);
  fs.Rename(partial, final);
  fs.SyncFolder(backupFolder);
  return final + kFolderSeparator;
}

}  // namespace

std::string BackUpDossier(FileSystem& fs, FolderCopying& storage, const std::string& dossierFolder, const std::string& code,
                          std::int16_t version, std::string backupFolder, std::chrono::system_clock::time_point now) {
  if (!backupFolder.empty() && kFolderSeparators.find(backupFolder.back()) == std::string_view::npos) {
    backupFolder += kFolderSeparator;
  }
  const std::string what = "no backup of the dossier '" + dossierFolder + "' could be made in '" + backupFolder +
                           "', so the dossier was not changed: ";
  const std::string partial = backupFolder + "S-VRN." + code + "-" + std::to_string(version) + "-" + Timestamp(now) +
                              ".dossier-update-partial" + kFolderSeparator;
  bool made = false;
  try {
    // Room for a real copy of every file and the manifest, each in whole blocks, before
    // anything is written.
    std::uint64_t needed = kSpaceBlock;
    for (const std::string& name : fs.ListFolder(dossierFolder)) {
      const std::uint64_t length = fs.Open(dossierFolder + name, OpenMode::kRead)->Length();
      needed += (length + kSpaceBlock - 1) / kSpaceBlock * kSpaceBlock;
    }
    const std::uint64_t free = storage.FreeSpace(backupFolder);
    if (needed > free) {
      throw DossierError("it needs " + std::to_string(needed) + " bytes and " + std::to_string(free) + " bytes are free");
    }
    storage.MakeFolder(partial);
    made = true;
    return MakeBackup(fs, storage, dossierFolder, code, version, backupFolder, partial, now);
  } catch (const DossierError& error) {
    if (made) RemovePartialBackup(fs, storage, partial);
    throw DossierError(what + error.what());
  }
}

}  // namespace du
