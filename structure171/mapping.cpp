/*
 * Turns a mapping table into a short list of byte operations once, then runs that list for each
 * record. The constructor validates the table and translates its rows in order, Add joins
 * neighbours as they arrive, and Apply relies on both: it checks just the two record sizes and
 * leaves the offsets unchecked. Apply changes no member, so one plan serves a whole file.
 */
#include "structure171/mapping.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace du {
namespace {

constexpr std::size_t kAmountWidth = 8;

// The payment code letter of a tax receipt's 3-byte payment code.
Byte PaymentLetter(ConstByteSpan code) {
  const std::string_view text(reinterpret_cast<const char*>(code.data()), code.size());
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
    // Letters outside the four, such as the A that ONN yields, land in the last element, so the
    // amount ends at 5 * 8 + 8 = 48 bytes at most, the width of the six amounts.
    default: return 5;
  }
}

}  // namespace

MappingPlan::MappingPlan(const MappingTable& table) : oldLength_(table.oldLength), newLength_(table.newLength) {
  if (!MapsEveryByteOnce(table)) {
    throw std::logic_error("a record mapping of " + std::to_string(table.oldLength) + " to " +
                           std::to_string(table.newLength) + " bytes does not map every byte once");
  }
  for (const MemberMapping& m : table.members) {
    switch (m.rule) {
      case Rule::kCopied:
        Add({Operation::kCopy, m.from.offset, m.to.offset, m.to.form.width, 0, 0});
        break;
      case Rule::kWidenedTo32:
        Add({Operation::kSignExtend, m.from.offset, m.to.offset, m.to.form.width, 0, 0});
        break;
      case Rule::kTextWidened:
        // MovedText, 30 bytes at 216 becoming 40 at 218, gives a copy of 30 bytes to 218 and a
        // fill of 10 at 248.
        Add({Operation::kCopy, m.from.offset, m.to.offset, m.from.form.width, 0, 0});
        Add({Operation::kFill, 0, m.to.offset + m.from.form.width, m.to.form.width - m.from.form.width,
             kSpace, 0});
        break;
      case Rule::kSpaces:
        Add({Operation::kFill, 0, m.to.offset, m.to.form.width, kSpace, 0});
        break;
      case Rule::kSplitByPaymentLetter:
        Add({Operation::kSplit, m.from.offset, m.to.offset, m.to.form.width, 0, m.key.offset});
        break;
    }
  }
}

void MappingPlan::Add(const Step& step) {
  if (!steps_.empty()) {
    Step& last = steps_.back();
    const bool follows = last.to + last.width == step.to && last.operation == step.operation;
    // The old offsets must run on too: ReceiptText8 ends at 193 but ReceiptText9 starts at 196,
    // past the payment code, so a second copy begins although 225 + 8 = 233 is contiguous in the
    // new record.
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

void MappingPlan::Apply(ConstByteSpan oldRecord, ByteSpan newRecord) const {
  if (oldRecord.size() < oldLength_ || newRecord.size() < newLength_) {
    throw std::invalid_argument("record mapping applied to records shorter than its layouts");
  }
  const Byte* in = oldRecord.data();
  Byte* out = newRecord.data();
  for (const Step& s : steps_) {
    switch (s.operation) {
      case Operation::kCopy:
        std::memcpy(out + s.to, in + s.from, s.width);
        break;
      case Operation::kFill:
        std::memset(out + s.to, s.fill, s.width);
        break;
      case Operation::kSignExtend:
        PutI32(newRecord, s.to, GetI16(oldRecord, s.from));
        break;
      case Operation::kSplit: {
        // Zeroing comes first because both amounts are written over it: with letter V and s.to
        // 169, the total goes to 169 and the repeat to 169 + 3 * 8 = 193.
        std::memset(out + s.to, 0, s.width);
        std::memcpy(out + s.to, in + s.from, kAmountWidth);
        const std::size_t element = ElementOfLetter(PaymentLetter(oldRecord.subspan(s.key, 3)));
        std::memcpy(out + s.to + element * kAmountWidth, in + s.from, kAmountWidth);
        break;
      }
    }
  }
}

}  // namespace du
