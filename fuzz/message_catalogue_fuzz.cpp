// libFuzzer target for the reader of compiled message catalogues, which on Windows reads the
// .mo file found beside the program. The input is read twice:
//   - as a whole catalogue: it is refused, or every message it holds can be looked up, in
//     the singular and in the plural for any count;
//   - as the header of a catalogue made around it (the translation of the empty message,
//     where the charset and the plural rule are), with one plural message of three forms:
//     such a catalogue is refused only for a charset other than UTF-8, and any count picks
//     one of the three forms or none.
//   make test-fuzz, or: build-fuzz/message-catalogue-fuzz -max_len=65536 fuzz/corpus/message-catalogue-fuzz
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "base/message_catalogue.h"

namespace {

constexpr std::uint64_t kCounts[] = {0, 1, 2, 3, 4, 5, 11, 21, 22, 101, 111, 1000000,
                                     std::numeric_limits<std::uint64_t>::max()};

std::uint32_t WordOf(std::string_view bytes, std::size_t at, bool bigEndian) {
  std::uint32_t word = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const auto byte = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i]));
    word |= byte << (bigEndian ? 8 * (3 - i) : 8 * i);
  }
  return word;
}

void PutWord(std::string& bytes, std::uint32_t word) {
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((word >> (8 * i)) & 0xFF);
}

// A little-endian catalogue of these originals and translations, sorted as they come.
std::string CatalogueOf(const std::vector<std::pair<std::string, std::string>>& entries) {
  const auto count = static_cast<std::uint32_t>(entries.size());
  constexpr std::uint32_t kHeader = 28;
  std::string strings;
  std::vector<std::uint32_t> table;
  const std::uint32_t stringsAt = kHeader + 16 * count;
  for (const bool translation : {false, true}) {
    for (const auto& [original, translated] : entries) {
      const std::string& text = translation ? translated : original;
      table.push_back(static_cast<std::uint32_t>(text.size()));
      table.push_back(stringsAt + static_cast<std::uint32_t>(strings.size()));
      strings += text;
      strings += '\0';
    }
  }
  std::string bytes;
  for (const std::uint32_t word : {0x950412deu, 0u, count, kHeader, kHeader + 8 * count, 0u, 0u}) PutWord(bytes, word);
  for (const std::uint32_t word : table) PutWord(bytes, word);
  return bytes + strings;
}

// Looks up every message of a catalogue that Parse took; its tables are sound then.
void LookUpEveryMessage(const du::MessageCatalogue& catalogue, std::string_view bytes) {
  const bool bigEndian = WordOf(bytes, 0, false) != 0x950412de;
  const std::uint32_t count = WordOf(bytes, 8, bigEndian);
  const std::uint32_t originals = WordOf(bytes, 12, bigEndian);
  for (std::uint32_t i = 0; i < count && i < 256; ++i) {
    const std::uint32_t offset = WordOf(bytes, originals + 8u * i + 4, bigEndian);
    const std::string_view original(bytes.data() + offset);
    if (const char* found = catalogue.Find(original)) static_cast<void>(std::strlen(found));
    for (const std::uint64_t n : kCounts) {
      if (const char* found = catalogue.FindPlural(original, n)) static_cast<void>(std::strlen(found));
    }
  }
  static_cast<void>(catalogue.Find("no message of any catalogue"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  if (const auto catalogue = du::MessageCatalogue::Parse(input)) LookUpEveryMessage(*catalogue, input);

  const auto made = du::MessageCatalogue::Parse(CatalogueOf({{"", input}, {std::string("file\0files", 10), std::string("un\0deux\0trois", 13)}}));
  if (!made) {
    if (input.find("charset=") != std::string::npos) return 0;
    std::fprintf(stderr, "message-catalogue-fuzz: a sound catalogue with this header was refused\n");
    __builtin_trap();
  }
  if (made->Find("file") == nullptr || std::string_view(made->Find("file")) != "un") {
    std::fprintf(stderr, "message-catalogue-fuzz: the singular of the plural message is not its first form\n");
    __builtin_trap();
  }
  for (const std::uint64_t n : kCounts) {
    const char* form = made->FindPlural("file", n);
    if (form == nullptr) continue;
    const std::string_view chosen(form);
    if (chosen != "un" && chosen != "deux" && chosen != "trois") {
      std::fprintf(stderr, "message-catalogue-fuzz: the plural form for %llu is none of the message's\n",
                   static_cast<unsigned long long>(n));
      __builtin_trap();
    }
  }
  return 0;
}
