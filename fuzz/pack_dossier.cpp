// dossier-fuzz-pack FOLDER > INPUT: packs the files of a dossier folder (and its empty
// subfolders, by name) into one input of dossier-fuzz, as fuzz/dossier_container.h says, to
// seed the fuzzer with a real dossier, such as one that dossier-sample writes.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

#include "fuzz/dossier_container.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: dossier-fuzz-pack FOLDER > INPUT\n";
    return 1;
  }
  std::vector<du::fuzz::PackedEntry> entries;
  for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(argv[1])) {
    du::fuzz::PackedEntry packed;
    packed.name = entry.path().filename().string();
    packed.folder = entry.is_directory();
    if (!packed.folder) {
      std::ifstream in(entry.path(), std::ios::binary);
      packed.data = std::string(std::istreambuf_iterator<char>(in), {});
    }
    if (packed.name.size() > du::fuzz::kLongestPackedName || packed.data.size() > du::fuzz::kLongestPackedData) {
      std::cerr << "dossier-fuzz-pack: " << packed.name << " is too long a name or too large a file to pack\n";
      return 1;
    }
    entries.push_back(std::move(packed));
  }
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  if (entries.size() > du::fuzz::kMostPackedEntries) {
    std::cerr << "dossier-fuzz-pack: more than " << du::fuzz::kMostPackedEntries << " entries\n";
    return 1;
  }
  std::cout << du::fuzz::PackDossier(entries);
  return std::cout.good() ? 0 : 1;
}
