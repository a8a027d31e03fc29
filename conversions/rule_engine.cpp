/*
 * Compiles a table of record rules into a short list of byte operations and runs that list on each
 * record. Both constructors end in Compile, which rejects an unsound table, walks the new record
 * from its first byte and hands each operation to Add, where neighbours merge. Apply then replays
 * the steps without looking at the rules again, and Mapper wraps a copy of the compiled table for
 * the record copiers.
 */
#include "conversions/rule_engine.h"

#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace du {
namespace {

// The payment letter of a tax receipt's 3-byte payment code.
Byte PaymentLetter(ConstByteSpan code) {
  const std::string_view text(reinterpret_cast<const char*>(code.data()), code.size());
  // The three whole codes must be tested before the first byte is used: "NON" would otherwise give
  // 'N' and land in element 5 instead of 1.
  if (text == "NON") return 'C';
  if (text == "NNO") return 'E';
  if (text == "ONN") return 'A';
  return code[0];
}

// The element of the six amounts that holds the amount paid with `letter`, besides the total.
std::size_t ElementOfLetter(Byte letter) {
  switch (letter) {
    case 'C': return 1;
    case 'E': return 2;
    case 'V': return 3;
    case 'T': return 4;
    // 'A', the letter of "ONN", has no case of its own and falls here with the unknown letters.
    default: return 5;
  }
}

}  // namespace

CompiledTable::CompiledTable(const RecordTable& table) { Compile(table); }

CompiledTable::CompiledTable(const FileResize& resize) {
  const std::size_t oldLength = resize.oldFile.recordLength;
  const std::size_t newLength = resize.newFile.recordLength;
  // Checked before ResizeRules, whose unsigned subtractions would wrap for position 0 or a shorter
  // new record.
  if (!MapsEveryByteOnce(resize)) {
    throw std::logic_error("resize of '" + std::string(resize.oldFile.stem) + "': record lengths or position out of range");
  }
  const std::array rules = ResizeRules(oldLength, newLength, resize.position, resize.fill);
  Compile({oldLength, newLength, rules});
}

void CompiledTable::Compile(const RecordTable& table) {
  if (!MapsEveryByteOnce(table)) {
    throw std::logic_error("a record table of " + std::to_string(table.oldLength) + " to " +
                           std::to_string(table.newLength) + " bytes does not map every byte once");
  }
  oldLength_ = table.oldLength;
  newLength_ = table.newLength;
  // Steps in the order of the new record, so that neighbours merge whatever order the rules
  // are written in.
  for (std::size_t at = 0; at < newLength_;) {
    const Rule* rule = nullptr;
    for (const Rule& r : table.rules) {
      // The width test passes over rules that set nothing: a resize at position 1 has an empty
      // head at offset 0, the same offset as its fill.
      if (r.to.width > 0 && r.to.offset == at) rule = &r;
    }
    if (rule == nullptr) throw std::logic_error("a record table leaves a gap");  // MapsEveryByteOnce prevents it
    const Rule& r = *rule;
    switch (r.kind) {
      case RuleKind::kCopy:
        Add({Operation::kCopy, r.from.offset, r.to.offset, r.to.width, 0, 0, nullptr});
        break;
      case RuleKind::kWidenTo32:
        Add({Operation::kSignExtend, r.from.offset, r.to.offset, r.to.width, 0, 0, nullptr});
        break;
      case RuleKind::kWidenText:
        // A 10-byte text widened to 14 becomes a copy of 10 bytes and a fill of 4 spaces.
        Add({Operation::kCopy, r.from.offset, r.to.offset, r.from.width, 0, 0, nullptr});
        Add({Operation::kFill, 0, r.to.offset + r.from.width, r.to.width - r.from.width, kSpace, 0, nullptr});
        break;
      case RuleKind::kSpaces:
        Add({Operation::kFill, 0, r.to.offset, r.to.width, kSpace, 0, nullptr});
        break;
      case RuleKind::kZeros:
        Add({Operation::kFill, 0, r.to.offset, r.to.width, 0, 0, nullptr});
        break;
      case RuleKind::kFill:
        Add({Operation::kFill, 0, r.to.offset, r.to.width, r.fill, 0, nullptr});
        break;
      case RuleKind::kConstant:
        // The step keeps only a pointer to the characters, so a constant's text must outlive the
        // compiled table and its mappers.
        if (!r.text.empty()) Add({Operation::kCopyConstant, 0, r.to.offset, r.text.size(), 0, 0, r.text.data()});
        if (r.text.size() < r.to.width) {
          Add({Operation::kFill, 0, r.to.offset + r.text.size(), r.to.width - r.text.size(), kSpace, 0, nullptr});
        }
        break;
      case RuleKind::kSplitByPaymentLetter:
        Add({Operation::kSplit, r.from.offset, r.to.offset, r.to.width, 0, r.key.offset, nullptr});
        break;
      case RuleKind::kDrop:
        break;
    }
    // The chosen rule has a width above zero, so the position always advances and the loop ends.
    at = r.to.end();
  }
}

// Comparing with the last step alone is enough because steps arrive in the order of the new
// record. Copies merge only when they adjoin in both records: 0-3 and 4-9, each kept in place,
// become one copy of 10 bytes. Fills need the same byte value, so zeros and a fill of 0 can merge.
void CompiledTable::Add(const Step& step) {
  if (step.width == 0) return;
  if (!steps_.empty()) {
    Step& last = steps_.back();
    const bool follows = last.to + last.width == step.to && last.operation == step.operation;
    if (follows && step.operation == Operation::kCopy && last.from + last.width == step.from) {
      last.width += step.width;
      return;
    }
    if (follows && step.operation == Operation::kFill && last.fill == step.fill) {
      last.width += step.width;
      return;
    }
  }
  steps_.push_back(step);
}

void CompiledTable::Apply(ConstByteSpan oldRecord, ByteSpan newRecord) const {
  // Checked once here because the steps below copy without bounds checks. Longer records are
  // accepted, and their extra bytes are left alone.
  if (oldRecord.size() < oldLength_ || newRecord.size() < newLength_) {
    throw std::invalid_argument("record table applied to records shorter than its layouts");
  }
  const Byte* in = oldRecord.data();
  Byte* out = newRecord.data();
  for (const Step& s : steps_) {
    switch (s.operation) {
      case Operation::kCopy:
        // memcpy requires that the old and new records do not overlap, even when a file is
        // rewritten onto itself.
        std::memcpy(out + s.to, in + s.from, s.width);
        break;
      case Operation::kFill:
        std::memset(out + s.to, s.fill, s.width);
        break;
      case Operation::kCopyConstant:
        std::memcpy(out + s.to, s.text, s.width);
        break;
      case Operation::kSignExtend:
        PutI32(newRecord, s.to, GetI16(oldRecord, s.from));
        break;
      case Operation::kSplit: {
        // All six elements are zeroed before the two copies, which would otherwise be erased. For
        // "NNO" the letter is 'E', so the amount goes to bytes 0-7 and again to 16-23 of the
        // member.
        std::memset(out + s.to, 0, s.width);
        std::memcpy(out + s.to, in + s.from, kAmountWidth);
        const std::size_t element = ElementOfLetter(PaymentLetter(oldRecord.subspan(s.key, 3)));
        std::memcpy(out + s.to + element * kAmountWidth, in + s.from, kAmountWidth);
        break;
      }
    }
  }
}

RecordMapper CompiledTable::Mapper() const {
  // The lambda holds its own copy of the table, so a mapper taken from a temporary CompiledTable
  // stays valid.
  return [table = *this](ConstByteSpan oldRecord, ByteSpan newRecord) { table.Apply(oldRecord, newRecord); };
}

}  // namespace du
