// A compiled message catalogue (the .mo files msgfmt writes from po/*.po), read where the
// system has no gettext of its own. The file is checked whole when it is read: a catalogue
// that is damaged in any way is not used, and the messages stay in English.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/plural_expression.h"

namespace du {

class MessageCatalogue {
 public:
  // The catalogue `bytes` hold (either byte order), nothing when they are not a whole,
  // well-formed catalogue in UTF-8 with its original messages sorted.
  static std::optional<MessageCatalogue> Parse(std::string bytes);

  // The translation of `message`, null when the catalogue has none. It lives as long as the
  // catalogue.
  const char* Find(std::string_view message) const;
  // The form of the translation of `singular` that the catalogue's plural rule gives for
  // `count`, null when the catalogue has none.
  const char* FindPlural(std::string_view singular, std::uint64_t count) const;

 private:
  MessageCatalogue(std::string bytes, std::uint32_t count, std::uint32_t originals, std::uint32_t translations,
                   bool bigEndian, PluralExpression plural, std::uint64_t pluralForms);
  std::uint32_t Word(std::uint64_t offset) const;
  // The original (up to its first NUL) and the whole translation of entry `index`.
  std::string_view Original(std::uint32_t index) const;
  std::string_view Translation(std::uint32_t index) const;
  std::optional<std::uint32_t> Entry(std::string_view message) const;

  std::string bytes_;
  std::uint32_t count_;
  std::uint32_t originals_;     // offset of the table of the originals' lengths and offsets
  std::uint32_t translations_;  // offset of the same table of the translations
  bool bigEndian_;
  PluralExpression plural_;
  std::uint64_t pluralForms_;
};

// The catalogue in `file`, nothing when the file cannot be read, is larger than any catalogue
// of the utility would be, or is not a catalogue Parse accepts.
std::optional<MessageCatalogue> ReadMessageCatalogue(const std::filesystem::path& file);

}  // namespace du
