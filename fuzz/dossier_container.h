// The files of a dossier folder packed into one fuzzer input, and back. Each entry is
//   one byte: bit 7 set for an empty folder instead of a file, bits 0-6 the name's length
//   the name (that many bytes)
//   two bytes, little-endian: the data's length; the data (nothing for a folder)
// A length that runs past the end of the input takes what is left. An entry whose name is not
// a plain name inside the folder (empty, "." or "..", or holding "/" or a zero byte) is
// skipped, so that whatever the input says, nothing is written outside the folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace du::fuzz {

struct PackedEntry {
  std::string name;
  std::string data;
  bool folder = false;
};

inline constexpr std::size_t kLongestPackedName = 0x7F;
inline constexpr std::size_t kLongestPackedData = 0xFFFF;
// More entries than any dossier folder of the samples holds, and few enough to stay fast.
inline constexpr std::size_t kMostPackedEntries = 64;

inline bool IsPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

inline std::vector<PackedEntry> UnpackDossier(std::string_view input) {
  std::vector<PackedEntry> entries;
  while (!input.empty() && entries.size() < kMostPackedEntries) {
    const auto head = static_cast<unsigned char>(input.front());
    input.remove_prefix(1);
    PackedEntry entry;
    entry.folder = (head & 0x80) != 0;
    const std::string_view name = input.substr(0, head & 0x7Fu);
    input.remove_prefix(name.size());
    std::size_t length = 0;
    if (input.size() >= 2) {
      length = static_cast<unsigned char>(input[0]) | static_cast<std::size_t>(static_cast<unsigned char>(input[1])) << 8;
      input.remove_prefix(2);
    } else {
      input = {};
    }
    const std::string_view data = input.substr(0, length);
    input.remove_prefix(data.size());
    if (!IsPlainName(name)) continue;
    entry.name = std::string(name);
    if (!entry.folder) entry.data = std::string(data);
    entries.push_back(std::move(entry));
  }
  return entries;
}

// The input that unpacks to `entries`; names and data beyond the format's lengths are cut.
inline std::string PackDossier(const std::vector<PackedEntry>& entries) {
  std::string packed;
  for (const PackedEntry& entry : entries) {
    const std::string_view name = std::string_view(entry.name).substr(0, kLongestPackedName);
    const std::string_view data = entry.folder ? std::string_view() : std::string_view(entry.data).substr(0, kLongestPackedData);
    packed += static_cast<char>(name.size() | (entry.folder ? 0x80u : 0u));
    packed += name;
    packed += static_cast<char>(data.size() & 0xFF);
    packed += static_cast<char>(data.size() >> 8);
    packed += data;
  }
  return packed;
}

}  // namespace du::fuzz
