/*
 * Turns a backup's manifest into text and back. ManifestText writes a title line, a "#" line
 * explaining the columns, the folder's ownership if known, then one line per file, followed by
 * that file's ownership if known. ParseManifest reads the same text line by line, using the
 * helpers here for numbers, digests and ownership, and throws DossierError with the line's number
 * at the first line it cannot read. An ownership line names no file and belongs to the file above
 * it, so the order of lines carries meaning.
 */
#include "run/backup_manifest.h"

#include <array>
#include <charconv>

#include "base/errors.h"
#include "base/messages.h"

namespace du {
namespace {

// The writer and the parser share these labels, so changing one makes manifests already written
// unreadable.
constexpr std::string_view kTitle = "# dossier-update backup of dossier ";
constexpr std::string_view kVersion = " at data version ";
constexpr std::string_view kTaken = ", taken ";
constexpr std::string_view kFrom = " from ";
constexpr std::string_view kFolderLine = "folder ";

// Keeps a name on one line of the manifest: a line break becomes backslash and "n", and a
// backslash is doubled so that the two stay distinct.
std::string Escaped(std::string_view name) {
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

// A backslash before anything but a backslash or "n" stays as it is (a Windows path in a
// manifest written before paths were escaped).
std::string Unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == 'n')) {
      out += text[i + 1] == 'n' ? '\n' : '\\';
      // Skips the second character of the pair, so that two backslashes and an "n" give a
      // backslash and an "n", not a line break.
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Permission bits in octal, at least four digits: "0660", "2770".
std::string OctalOf(std::uint32_t mode) {
  // A 32-bit number takes at most 11 octal digits, so the conversion always fits. Mode 432 gives
  // "660", padded to "0660".
  std::array<char, 12> digits{};
  char* end = std::to_chars(digits.data(), digits.data() + digits.size(), mode, 8).ptr;
  const std::string text(digits.data(), static_cast<std::size_t>(end - digits.data()));
  return std::string(text.size() < 4 ? 4 - text.size() : 0, '0') + text;
}

std::string OwnershipText(const Ownership& ownership) {
  return "owner " + std::to_string(ownership.owner) + " group " + std::to_string(ownership.group) + " mode " +
         OctalOf(ownership.mode);
}

// Reads a whole number (base 10 or 8) that takes the whole of `text`.
template <typename Number>
bool ReadNumber(std::string_view text, Number& value, int base = 10) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // from_chars stops at the first character it cannot use, so the end is compared too: "12x" is
  // refused, as is a number too large for its type.
  return !text.empty() && error == std::errc{} && end == text.data() + text.size();
}

// "owner U group G mode M"
std::optional<Ownership> ReadOwnership(std::string_view line) {
  Ownership ownership;
  // Takes one label and its number off the front of the line, so the fields must be read in the
  // order they are written.
  const auto field = [&](std::string_view label, auto& value, int base) {
    if (!line.starts_with(label)) return false;
    line.remove_prefix(label.size());
    const std::size_t space = line.find(' ');
    const std::string_view number = line.substr(0, space);
    line.remove_prefix(space == std::string_view::npos ? line.size() : space + 1);
    return ReadNumber(number, value, base);
  };
  // 07777 covers the nine permission bits plus set-user-ID, set-group-ID and sticky; a larger mode
  // is refused.
  if (field("owner ", ownership.owner, 10) && field("group ", ownership.group, 10) && field("mode ", ownership.mode, 8) &&
      line.empty() && ownership.mode <= 07777) {
    return ownership;
  }
  return std::nullopt;
}

std::optional<Sha256Digest> ReadDigest(std::string_view hex) {
  Sha256Digest digest{};
  if (hex.size() != digest.size() * 2) return std::nullopt;
  for (std::size_t i = 0; i < digest.size(); ++i) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(hex.data() + 2 * i, hex.data() + 2 * i + 2, value, 16);
    // Both characters must be hex digits: for "f " the conversion succeeds after one, and only the
    // end shows it.
    if (error != std::errc{} || end != hex.data() + 2 * i + 2) return std::nullopt;
    digest[i] = static_cast<Byte>(value);
  }
  return digest;
}

}  // namespace

std::string ManifestText(const BackupManifest& manifest) {
  std::string text = std::string(kTitle) + manifest.code + std::string(kVersion) + std::to_string(manifest.version) +
                     std::string(kTaken) + manifest.taken + std::string(kFrom) + Escaped(manifest.dossierFolder) +
                     "\n# size sha256 name; after a file, its owner, group and permission bits\n";
  if (manifest.folderOwnership) text += std::string(kFolderLine) + OwnershipText(*manifest.folderOwnership) + "\n";
  for (const ManifestFile& file : manifest.files) {
    // The name comes last because it may hold spaces; the size and digest cannot.
    text += std::to_string(file.size) + " " + ToHex(file.digest) + " " + Escaped(file.name) + "\n";
    if (file.ownership) text += OwnershipText(*file.ownership) + "\n";
  }
  return text;
}

BackupManifest ParseManifest(std::string_view text, const std::string& path) {
  BackupManifest manifest;
  int number = 0;
  bool titled = false;
  // `why` is marked with TrLater where it is written.
  const auto refuse = [&](const char* why) {
    // Always throws, so the code after a call may rely on what was checked.
    throw DossierError(Substitute(Tr("the manifest '{1}' is not one that a backup writes: line {2} {3}"),
                                  {path, std::to_string(number), Tr(why)}));
  };
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      // The unfinished line has not been counted yet.
      ++number;
      refuse(TrLater("does not end with a line break"));
    }
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    ++number;
    if (number == 1) {
      // "# dossier-update backup of dossier ABC at data version 62, taken T from FOLDER"
      const std::size_t version = line.find(kVersion, kTitle.size());
      // Each search starts after the label found before it, so a folder such as "/a from b" stays
      // whole: the first " from " after the time ends the search.
      const std::size_t taken = line.find(kTaken, version == std::string_view::npos ? 0 : version + kVersion.size());
      const std::size_t from = line.find(kFrom, taken == std::string_view::npos ? 0 : taken + kTaken.size());
      if (!line.starts_with(kTitle) || version == std::string_view::npos || taken == std::string_view::npos ||
          from == std::string_view::npos ||
          !ReadNumber(line.substr(version + kVersion.size(), taken - version - kVersion.size()), manifest.version)) {
        refuse(TrLater("does not say which dossier the backup holds"));
      }
      manifest.code = std::string(line.substr(kTitle.size(), version - kTitle.size()));
      manifest.taken = std::string(line.substr(taken + kTaken.size(), from - taken - kTaken.size()));
      manifest.dossierFolder = Unescaped(line.substr(from + kFrom.size()));
      titled = true;
      continue;
    }
    if (line.starts_with("#")) continue;
    if (line.starts_with(kFolderLine)) {
      manifest.folderOwnership = ReadOwnership(line.substr(kFolderLine.size()));
      if (!manifest.folderOwnership) refuse(TrLater("gives no owner, group and mode of the folder"));
      continue;
    }
    if (line.starts_with("owner ")) {
      // A file takes at most one ownership line, and one before the first file has nothing to
      // belong to.
      if (manifest.files.empty() || manifest.files.back().ownership) refuse(TrLater("gives an owner to no file"));
      manifest.files.back().ownership = ReadOwnership(line);
      if (!manifest.files.back().ownership) refuse(TrLater("gives no owner, group and mode"));
      continue;
    }
    // "SIZE SHA256 NAME"
    const std::size_t first = line.find(' ');
    const std::size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    ManifestFile file;
    const std::optional<Sha256Digest> digest =
        second == std::string_view::npos ? std::nullopt : ReadDigest(line.substr(first + 1, second - first - 1));
    // A missing second space leaves no digest, so the checks after it run only with both positions
    // valid. An empty name is refused.
    if (!digest || !ReadNumber(line.substr(0, first), file.size) || second + 1 >= line.size()) {
      refuse(TrLater("is no file's size, SHA-256 and name"));
    }
    file.digest = *digest;
    file.name = Unescaped(line.substr(second + 1));
    manifest.files.push_back(std::move(file));
  }
  if (!titled) {
    number = 1;
    refuse(TrLater("is missing"));
  }
  return manifest;
}

}  // namespace du
