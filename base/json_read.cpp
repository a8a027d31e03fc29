/*
 * A recursive descent parser turns the text into a tree of JsonValue in one pass. ReadJson makes a
 * Reader for one document; Document asks Value for the root, Value calls itself for members and
 * items, and takes strings and numbers from String and Number. They share one position, which only
 * moves forward, and one count of values. The first mistake throws through Fail, so a partial tree
 * never reaches the caller.
 */
#include "base/json_read.h"

#include <stdexcept>

#include "base/messages.h"
#include "base/utf8.h"

namespace du {
namespace {

class Reader {
 public:
  Reader(std::string_view text, std::size_t maxDepth) : text_(text), maxDepth_(maxDepth) {}

  JsonValue Document() {
    JsonValue value = Value(0);
    SkipSpace();
    if (at_ != text_.size()) Fail(Tr("more follows the document"));
    return value;
  }

 private:
  // The message counts bytes from 1: at_ 0 is byte 1. This never returns, so the code after a
  // check can rely on what was checked.
  [[noreturn]] void Fail(const std::string& what) const {
    throw std::runtime_error(Substitute(Tr("not a valid JSON document at byte {1}: {2}"), {std::to_string(at_ + 1), what}));
  }

  void SkipSpace() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) ++at_;
  }

  // On a mismatch the white space stays skipped but the character does not, so the caller can try
  // another one.
  bool Take(char c) {
    SkipSpace();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }

  void Expect(char c) {
    if (!Take(c)) Fail(Substitute(Tr("'{1}' expected"), {std::string(1, c)}));
  }

  // Skips no white space, so the second half of a surrogate pair must follow at once. What comes
  // after the word is left to the caller: the x of "nullx" is refused there, as neither a
  // separator nor the end.
  bool Word(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  JsonValue Value(std::size_t depth) {
    // The root has depth 0, so with a maxDepth of 16 a value inside 16 containers is read and one
    // inside 17 is refused. This also bounds the recursion, and with it the stack.
    if (depth > maxDepth_) Fail(Tr("nested too deep"));
    // Each value takes far more memory than its text: their number is bounded too.
    if (++values_ > kMostValues) Fail(Tr("too many values"));
    SkipSpace();
    if (at_ >= text_.size()) Fail(Tr("a value expected"));
    JsonValue value;
    const char c = text_[at_];
    if (c == '{') {
      ++at_;
      value.kind = JsonValue::Kind::kObject;
      if (Take('}')) return value;
      // A comma must lead to another member: {"a":1,} fails at the closing brace.
      do {
        SkipSpace();
        if (at_ >= text_.size() || text_[at_] != '"') Fail(Tr("a member's name expected"));
        std::string name = String();
        Expect(':');
        JsonValue member = Value(depth + 1);
        if (!value.members.emplace(std::move(name), std::move(member)).second) Fail(Tr("a member's name given twice"));
      } while (Take(','));
      Expect('}');
    } else if (c == '[') {
      ++at_;
      value.kind = JsonValue::Kind::kArray;
      if (Take(']')) return value;
      do {
        value.items.push_back(Value(depth + 1));
      } while (Take(','));
      Expect(']');
    } else if (c == '"') {
      value.kind = JsonValue::Kind::kString;
      value.text = String();
    } else if (Word("null")) {
      value.kind = JsonValue::Kind::kNull;
    } else if (Word("true")) {
      value.kind = JsonValue::Kind::kBool;
      value.boolean = true;
    } else if (Word("false")) {
      value.kind = JsonValue::Kind::kBool;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      value.kind = JsonValue::Kind::kNumber;
      // Kept as written, since converting it here could round or overflow.
      value.text = Number();
    } else {
      Fail(Tr("a value expected"));
    }
    return value;
  }

  // Value has already seen a minus or a digit at at_, so the first read is within the text. A
  // leading 0 ends the whole part: "012" gives "0", and the caller then refuses the 1.
  std::string Number() {
    const std::size_t start = at_;
    const auto digits = [this] {
      const std::size_t from = at_;
      while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
      return at_ - from;
    };
    if (text_[at_] == '-') ++at_;
    if (at_ < text_.size() && text_[at_] == '0') {
      ++at_;
    } else if (digits() == 0) {
      Fail(Tr("a number expected"));
    }
    if (at_ < text_.size() && text_[at_] == '.') {
      ++at_;
      if (digits() == 0) Fail(Tr("a number expected"));
    }
    if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
      ++at_;
      if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
      if (digits() == 0) Fail(Tr("a number expected"));
    }
    return std::string(text_.substr(start, at_ - start));
  }

  std::uint32_t Hex4() {
    // Checked once for all four digits, so the loop reads without further checks.
    if (at_ + 4 > text_.size()) Fail(Tr("four hexadecimal digits expected"));
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = text_[at_++];
      value <<= 4;
      if (h >= '0' && h <= '9') {
        value |= static_cast<std::uint32_t>(h - '0');
      } else if (h >= 'a' && h <= 'f') {
        value |= static_cast<std::uint32_t>(h - 'a' + 10);
      } else if (h >= 'A' && h <= 'F') {
        value |= static_cast<std::uint32_t>(h - 'A' + 10);
      } else {
        Fail(Tr("four hexadecimal digits expected"));
      }
    }
    return value;
  }

  std::string String() {
    ++at_;  // the opening quote
    std::string out;
    for (;;) {
      if (at_ >= text_.size()) Fail(Tr("a string is not closed"));
      const auto c = static_cast<unsigned char>(text_[at_]);
      if (c == '"') {
        ++at_;
        return out;
      }
      if (c < 0x20) Fail(Tr("a control character in a string"));
      if (c != '\\') {
        const std::size_t length = Utf8SequenceLength(text_.substr(at_));
        if (length == 0) Fail(Tr("a byte that is not UTF-8"));
        out.append(text_.substr(at_, length));
        at_ += length;
        continue;
      }
      ++at_;
      if (at_ >= text_.size()) Fail(Tr("a string is not closed"));
      const char e = text_[at_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          std::uint32_t code = Hex4();
          if (code >= 0xDC80 && code <= 0xDCFF) {
            out += static_cast<char>(code - 0xDC00);  // a byte that is not UTF-8, given back
            break;
          }
          if (code >= 0xD800 && code <= 0xDBFF) {
            if (!Word("\\u")) Fail(Tr("a lone surrogate"));
            const std::uint32_t low = Hex4();
            if (low < 0xDC00 || low > 0xDFFF) Fail(Tr("a lone surrogate"));
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          } else if (code >= 0xDC00 && code <= 0xDFFF) {
            Fail(Tr("a lone surrogate"));
          }
          AppendUtf8(out, code);
          break;
        }
        default: Fail(Tr("an unknown escape"));
      }
    }
  }

  // 1,048,576, with containers counted as well as what they hold.
  static constexpr std::size_t kMostValues = std::size_t{1} << 20;

  std::string_view text_;
  std::size_t maxDepth_;
  // Never beyond the end of text_, where substr would throw std::out_of_range.
  std::size_t at_ = 0;
  std::size_t values_ = 0;
};

}  // namespace

// The pointer is into this value's own map and lasts no longer than it. A member that holds null
// gives a pointer to a kNull value, not a null pointer.
const JsonValue* JsonValue::Member(const std::string& name) const {
  if (kind != Kind::kObject) return nullptr;
  const auto found = members.find(name);
  return found == members.end() ? nullptr : &found->second;
}

JsonValue ReadJson(std::string_view text, std::size_t maxDepth) { return Reader(text, maxDepth).Document(); }

}  // namespace du
