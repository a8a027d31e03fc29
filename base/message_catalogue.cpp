#include "base/message_catalogue.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <utility>

namespace du {
namespace {

// The layout of a catalogue: a header of 32-bit words, then two tables of (length, offset)
// pairs, one for the original messages and one for their translations, in the same order;
// every string ends with a NUL that its length does not count.
constexpr std::uint32_t kMagic = 0x950412de;
constexpr std::uint32_t kMagicSwapped = 0xde120495;
constexpr std::size_t kRevisionAt = 4;
constexpr std::size_t kCountAt = 8;
constexpr std::size_t kOriginalsAt = 12;
constexpr std::size_t kTranslationsAt = 16;
constexpr std::size_t kHeaderSize = 28;
// The utility's catalogues hold some hundred kilobytes.
constexpr std::uintmax_t kLargestFile = 16u << 20;

std::uint32_t WordAt(std::string_view bytes, std::uint64_t offset, bool bigEndian) {
  std::uint32_t word = 0;
  for (int i = 0; i < 4; ++i) {
    const auto byte = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + static_cast<std::uint64_t>(i)]));
    word |= byte << (bigEndian ? 8 * (3 - i) : 8 * i);
  }
  return word;
}

// The value of `field` ("charset=", "nplurals=", "plural=") on the header's line `line`
// ("Content-Type:", "Plural-Forms:"), up to the next ';' or line end; nothing without it.
std::optional<std::string_view> HeaderField(std::string_view header, std::string_view line, std::string_view field) {
  std::size_t start = 0;
  while (start < header.size() && !header.substr(start).starts_with(line)) {
    const std::size_t end = header.find('\n', start);
    if (end == std::string_view::npos) return std::nullopt;
    start = end + 1;
  }
  if (start >= header.size()) return std::nullopt;
  const std::string_view text = header.substr(start, header.find('\n', start) - start);
  const std::size_t at = text.find(field);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view value = text.substr(at + field.size());
  value = value.substr(0, value.find(';'));
  while (!value.empty() && (value.back() == ' ' || value.back() == '\r')) value.remove_suffix(1);
  return value;
}

bool IsUtf8Name(std::string_view charset) {
  return charset.size() == 5 && std::equal(charset.begin(), charset.end(), "utf-8", [](char a, char b) {
           return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
         });
}

// The number of plural forms and the rule that picks one; a header that gives none, or a
// rule that is not one, leaves the rule of English, as gettext does.
std::pair<PluralExpression, std::uint64_t> PluralRule(std::string_view header) {
  const std::optional<std::string_view> forms = HeaderField(header, "Plural-Forms:", "nplurals=");
  const std::optional<std::string_view> rule = HeaderField(header, "Plural-Forms:", "plural=");
  std::uint64_t count = 0;
  for (const char c : forms.value_or("")) {
    if (c < '0' || c > '9' || count > 1000) return {PluralExpression::Default(), 2};
    count = count * 10 + static_cast<std::uint64_t>(c - '0');
  }
  std::optional<PluralExpression> expression;
  if (rule) expression = PluralExpression::Parse(*rule);
  if (count == 0 || !expression) return {PluralExpression::Default(), 2};
  return {std::move(*expression), count};
}

}  // namespace

MessageCatalogue::MessageCatalogue(std::string bytes, std::uint32_t count, std::uint32_t originals,
                                   std::uint32_t translations, bool bigEndian, PluralExpression plural,
                                   std::uint64_t pluralForms)
    : bytes_(std::move(bytes)),
      count_(count),
      originals_(originals),
      translations_(translations),
      bigEndian_(bigEndian),
      plural_(std::move(plural)),
      pluralForms_(pluralForms) {}

std::optional<MessageCatalogue> MessageCatalogue::Parse(std::string bytes) {
  const std::string_view view(bytes);
  if (view.size() < kHeaderSize) return std::nullopt;
  const std::uint32_t magic = WordAt(view, 0, false);
  if (magic != kMagic && magic != kMagicSwapped) return std::nullopt;
  const bool bigEndian = magic == kMagicSwapped;
  // The major revision, in the upper half, is the only one whose tables this reader knows.
  if (WordAt(view, kRevisionAt, bigEndian) >> 16 != 0) return std::nullopt;
  const std::uint32_t count = WordAt(view, kCountAt, bigEndian);
  const std::uint32_t originals = WordAt(view, kOriginalsAt, bigEndian);
  const std::uint32_t translations = WordAt(view, kTranslationsAt, bigEndian);
  for (const std::uint64_t table : {originals, translations}) {
    if (table + std::uint64_t{8} * count > view.size()) return std::nullopt;
  }
  // Every string within the file and followed by its NUL.
  for (std::uint32_t i = 0; i < count; ++i) {
    for (const std::uint64_t table : {originals, translations}) {
      const std::uint64_t length = WordAt(view, table + std::uint64_t{8} * i, bigEndian);
      const std::uint64_t offset = WordAt(view, table + std::uint64_t{8} * i + 4, bigEndian);
      if (offset + length >= view.size() || view[offset + length] != '\0') return std::nullopt;
    }
  }
  MessageCatalogue catalogue(std::move(bytes), count, originals, translations, bigEndian, PluralExpression::Default(), 2);
  // The lookup halves the table: the originals must be in order, each once.
  for (std::uint32_t i = 1; i < count; ++i) {
    if (!(catalogue.Original(i - 1) < catalogue.Original(i))) return std::nullopt;
  }
  // The header is the translation of the empty original, which sorts first.
  if (count > 0 && catalogue.Original(0).empty()) {
    const std::string_view header = catalogue.Translation(0);
    const std::optional<std::string_view> charset = HeaderField(header, "Content-Type:", "charset=");
    // The messages are written out as they are: only UTF-8 is what the programs write.
    if (charset && !IsUtf8Name(*charset)) return std::nullopt;
    auto [plural, forms] = PluralRule(header);
    catalogue.plural_ = std::move(plural);
    catalogue.pluralForms_ = forms;
  }
  return catalogue;
}

std::uint32_t MessageCatalogue::Word(std::uint64_t offset) const { return WordAt(bytes_, offset, bigEndian_); }

std::string_view MessageCatalogue::Original(std::uint32_t index) const {
  const std::uint64_t entry = originals_ + std::uint64_t{8} * index;
  // Up to the first NUL: a plural entry's original is its singular, a NUL and its plural.
  return std::string_view(bytes_.data() + Word(entry + 4));
}

std::string_view MessageCatalogue::Translation(std::uint32_t index) const {
  const std::uint64_t entry = translations_ + std::uint64_t{8} * index;
  return std::string_view(bytes_).substr(Word(entry + 4), Word(entry));
}

std::optional<std::uint32_t> MessageCatalogue::Entry(std::string_view message) const {
  // The empty original is the header, never a message's translation.
  if (message.empty()) return std::nullopt;
  std::uint32_t low = 0;
  std::uint32_t high = count_;
  while (low < high) {
    const std::uint32_t middle = low + (high - low) / 2;
    const std::string_view original = Original(middle);
    if (original == message) return middle;
    if (original < message) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return std::nullopt;
}

const char* MessageCatalogue::Find(std::string_view message) const {
  const std::optional<std::uint32_t> entry = Entry(message);
  // An empty translation is none (a plural entry's translation starts with its first form).
  if (!entry || Translation(*entry).empty() || Translation(*entry).front() == '\0') return nullptr;
  return Translation(*entry).data();
}

const char* MessageCatalogue::FindPlural(std::string_view singular, std::uint64_t count) const {
  const std::optional<std::uint32_t> entry = Entry(singular);
  if (!entry) return nullptr;
  std::uint64_t form = plural_.Evaluate(count);
  if (form >= pluralForms_) form = 0;
  // The forms follow one another, each ended by a NUL.
  std::string_view forms = Translation(*entry);
  for (; form > 0; --form) {
    const std::size_t end = forms.find('\0');
    if (end == std::string_view::npos) return nullptr;
    forms.remove_prefix(end + 1);
  }
  const std::string_view chosen = forms.substr(0, forms.find('\0'));
  return chosen.empty() ? nullptr : chosen.data();
}

std::optional<MessageCatalogue> ReadMessageCatalogue(const std::filesystem::path& file) {
  std::ifstream stream(file, std::ios::binary);
  if (!stream) return std::nullopt;
  std::string bytes;
  char block[4096];
  while (stream.read(block, sizeof block) || stream.gcount() > 0) {
    bytes.append(block, static_cast<std::size_t>(stream.gcount()));
    if (bytes.size() > kLargestFile) return std::nullopt;
  }
  if (stream.bad()) return std::nullopt;
  return MessageCatalogue::Parse(std::move(bytes));
}

}  // namespace du
