// The files of a dossier folder packed into one fuzzer input, and back. Each entry is
//   one byte: bit 7 set for an empty folder instead of a file, bits 0-6 the name's length
//   the name (that many bytes)
//   two bytes, little-endian: the data's length; the data (nothing for a folder)
// A length that runs past the end of the input takes what is left. An entry whose name is not
// a plain name inside the folder ("." or "..", or holding "/" or a zero byte) is skipped, so
// that whatever the input says, nothing is written outside the folder. An entry of an empty
// name is no file: its data, when it holds three bytes at least, stops the first update of the
// dossier (see Interruption).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace du::fuzz {

// Where the first update stops, as a crash or a power cut would stop it: at its `operation`-th
// operation that changes something on disk (from 1). The data of the entry: the operation in
// two bytes, little-endian, counted from 0, then a byte whose bit 0 makes it a power cut.
struct Interruption {
  unsigned operation = 0;
  bool powerCut = false;
};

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

// The files and folders of `input`, and where it stops the first update, if it does.
inline std::vector<PackedEntry> UnpackDossier(std::string_view input, std::optional<Interruption>* interruption = nullptr) {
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
    if (name.empty() && data.size() >= 3 && interruption != nullptr) {
      const auto byte = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(data[i])); };
      *interruption = Interruption{(byte(0) | byte(1) << 8) + 1, (byte(2) & 1) != 0};
    }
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
