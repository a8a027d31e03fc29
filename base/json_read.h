// Reading a JSON document that anyone may have written (a batch's report): strictly, and
// within bounds.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace du {

struct JsonValue {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };
  Kind kind = Kind::kNull;
  bool boolean = false;
  std::string text;  // a string, decoded (the escape \udcXX gives back the byte XX, as
                     // base/json_text.h writes a byte that is not UTF-8); a number as written
  std::vector<JsonValue> items;               // an array's
  std::map<std::string, JsonValue> members;   // an object's (a name given twice is refused)

  // The member of that name of an object, or nothing when it has none (or is no object).
  const JsonValue* Member(const std::string& name) const;
};

// The document `text`: one value, surrounded by white space only. Throws std::runtime_error
// saying where and what is wrong for anything else: a syntax error, nesting deeper than
// `maxDepth`, more than a million values, a string that is not valid UTF-8 once decoded (but
// for the bytes of \udcXX).
JsonValue ReadJson(std::string_view text, std::size_t maxDepth = 16);

}  // namespace du
