// The manifest of a backup folder, "dossier-update-manifest.txt": what the backup holds, so
// that it can be checked (by the restore, or by `sha256sum -c` through the README's recipe)
// and put back with the owners and permissions the dossier had.
//
//   # dossier-update backup of dossier ABC at data version 62, taken 20261216-190312 from /srv/compta/S-VRN.ABC/
//   # size sha256 name; after a file, its owner, group and permission bits
//   folder owner 65534 group 65534 mode 2770
//   2574 9f86d08...0f00a08 S-VRN_EX.ABC
//   owner 65534 group 65534 mode 0660
//
// Names (and the dossier folder's path) with a line break or a backslash are written escaped,
// "\n" and "\\", so that each is one line whatever bytes it holds. The owner lines are left
// out where the system keeps access lists instead of owners and bits (Windows), and a
// manifest written before they existed has none.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/sha256.h"
#include "records/file_system.h"

namespace du {

// The manifest's name inside a backup folder.
inline constexpr std::string_view kBackupManifestName = "dossier-update-manifest.txt";

struct ManifestFile {
  std::string name;
  std::uint64_t size = 0;
  Sha256Digest digest{};
  std::optional<Ownership> ownership;

  bool operator==(const ManifestFile&) const = default;
};

struct BackupManifest {
  std::string code;
  std::int16_t version = 0;
  std::string taken;          // "20261216-190312"
  std::string dossierFolder;  // the folder it was taken from, as the run named it
  std::optional<Ownership> folderOwnership;
  std::vector<ManifestFile> files;

  bool operator==(const BackupManifest&) const = default;
};

std::string ManifestText(const BackupManifest& manifest);

// Reads a manifest's text; throws DossierError naming `path` and the line that is not what a
// backup writes.
BackupManifest ParseManifest(std::string_view text, const std::string& path);

}  // namespace du
