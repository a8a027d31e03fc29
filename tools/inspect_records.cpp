/*
 * Decodes fixed-length records and streams them to an output as JSON, CSV or a table. DumpRecords
 * checks the requested range, has MakeWriter pick a RecordWriter, then reads blocks of whole
 * records and hands each record first to DateCheck and then to the writer. The writer must get
 * Begin, then the records in ascending order, then End. The writers decode members through
 * DecodeMember, and differ in how they escape, pad or cut the result. Findings about the file are
 * returned as messages once the output is complete, and do not stop the dump.
 */
#include "tools/inspect_records.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "base/json_text.h"
#include "base/messages.h"
#include "tools/inspect_layout.h"
#include "tools/inspect_text.h"

namespace du::inspect {
namespace {

constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

// One way of writing records: a start, each record, an end.
class RecordWriter {
 public:
  // MakeWriter returns the writers through a pointer to this base, so deleting one needs a virtual
  // destructor.
  virtual ~RecordWriter() = default;
  virtual void Begin() = 0;
  virtual void Record(std::int64_t number, ConstByteSpan record) = 0;
  virtual void End() = 0;
};

class JsonWriter final : public RecordWriter {
 public:
  JsonWriter(const LayoutEntry& layout, bool raw, std::ostream& out)
      : layout_(layout), raw_(raw), out_(out), keys_(ColumnNames(layout.members)) {
    // The keys are escaped and quoted once here, since they are the same for every record. Record
    // pairs keys_[i] with members[i], so ColumnNames has to give one name per member, in member
    // order.
    for (std::string& key : keys_) key = JsonString(key);
  }
  void Begin() override { out_ << '['; }
  void Record(std::int64_t number, ConstByteSpan record) override {
    // The separator goes before a record rather than after it, because the writer is not told
    // which record is the last. Two records give "[", "\n{...}", ",\n{...}" and "\n]\n".
    out_ << (first_ ? "\n" : ",\n") << "{\"record\":" << number;
    first_ = false;
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      const MemberValue value = DecodeMember(record, layout_.members[i], raw_);
      out_ << ',' << keys_[i] << ':';
      if (value.kind == MemberValue::Kind::kNumber) {
        out_ << value.number;
      } else {
        out_ << JsonString(value.text);
      }
    }
    out_ << '}';
  }
  // When no record was written first_ is still true, and the output is the valid empty array "[]".
  void End() override { out_ << (first_ ? "]\n" : "\n]\n"); }

 private:
  // A reference, not a copy: the layout must outlive the writer.
  const LayoutEntry& layout_;
  bool raw_;
  std::ostream& out_;
  std::vector<std::string> keys_;
  bool first_ = true;
};

class CsvWriter final : public RecordWriter {
 public:
  CsvWriter(const LayoutEntry& layout, bool raw, bool terminal, std::ostream& out)
      : layout_(layout), raw_(raw), terminal_(terminal), out_(out) {}
  void Begin() override {
    out_ << "record";
    for (const std::string& name : ColumnNames(layout_.members)) out_ << ',' << CsvField(name);
    out_ << "\r\n";
  }
  void Record(std::int64_t number, ConstByteSpan record) override {
    out_ << number;
    for (const Member& member : layout_.members) {
      const MemberValue value = DecodeMember(record, member, raw_);
      out_ << ',';
      if (value.kind == MemberValue::Kind::kNumber) {
        out_ << value.number;
      } else {
        // Escaping comes before quoting, so CsvField judges the text as it will be written. On a
        // terminal a tab has already become \x09 and no longer forces quotes by itself.
        out_ << CsvField(terminal_ ? TerminalSafe(value.text) : value.text);
      }
    }
    out_ << "\r\n";
  }
  void End() override {}

 private:
  const LayoutEntry& layout_;
  bool raw_;
  bool terminal_;
  std::ostream& out_;
};

// The widest a member's value can be shown, in characters (a control character shown as
// \xNN may make a text longer; the table then cuts it).
std::size_t ValueColumns(const Member& member) {
  // The integer widths are those of the longest values, sign included: "-32768" takes 6 columns
  // and "-2147483648" takes 11. The kinds that break out of the switch get two columns per byte,
  // so a member of 8 bytes gets 16.
  switch (member.kind) {
    case MemberKind::kInt16: return 6;
    case MemberKind::kInt32: return 11;
    case MemberKind::kText:
    case MemberKind::kDate: return member.width;
    case MemberKind::kValue4:
    case MemberKind::kValue8:
    case MemberKind::kBlock: break;
  }
  return 2 * member.width;
}

// A table for people, as wide as the terminal: one line per record when every member fits,
// otherwise one line per member under a line naming the record. A value too wide for its
// place is cut and ends with "…"; control characters are shown as \xNN.
class TableWriter final : public RecordWriter {
 public:
  TableWriter(const LayoutEntry& layout, bool raw, std::size_t width, std::int64_t lastShown, std::ostream& out)
      : layout_(layout), raw_(raw), width_(std::max<std::size_t>(width, 20)), out_(out),
        names_(ColumnNames(layout.members)) {
    // The last record shown has the largest number, so its digits bound the column. The heading is
    // measured with Columns because a translated word may hold characters of several bytes.
    numberColumns_ = std::max(Columns(recordWord_), std::to_string(lastShown).size());
    std::size_t total = numberColumns_;
    for (std::size_t i = 0; i < names_.size(); ++i) {
      columns_.push_back(std::max(ValueColumns(layout.members[i]), Columns(names_[i])));
      // The 2 is the gap written before each member. With a number column of 6 and members of 6
      // and 30 columns the total is 6 + 8 + 32 = 46, which fits in 80. Record and Begin must keep
      // the same gap for this sum to hold.
      total += 2 + columns_.back();
    }
    wide_ = total > width_;
    for (const std::string& name : names_) nameColumns_ = std::max(nameColumns_, Columns(name));
  }

  void Begin() override {
    // In the one-line-per-member form the names stand beside the values, so there is no heading
    // line.
    if (wide_) return;
    std::string line = Padded(recordWord_, numberColumns_, true);
    for (std::size_t i = 0; i < names_.size(); ++i) line += "  " + Padded(names_[i], columns_[i], false);
    out_ << Trimmed(line) << '\n';
  }

  void Record(std::int64_t number, ConstByteSpan record) override {
    if (wide_) {
      out_ << Substitute(Tr("record {1}"), {std::to_string(number)}) << '\n';
      // The 4 counts the two spaces before the name and the two after it: a width of 80 and names
      // of up to 20 columns leave 56. The test comes before the subtraction because the sizes are
      // unsigned and would wrap around. With no room left, 1 column remains and a longer value
      // shows as "…".
      const std::size_t valueColumns = width_ > nameColumns_ + 4 ? width_ - nameColumns_ - 4 : 1;
      for (std::size_t i = 0; i < names_.size(); ++i) {
        const std::string value = Shown(DecodeMember(record, layout_.members[i], raw_));
        out_ << Trimmed("  " + Padded(names_[i], nameColumns_, false) + "  " + CutToColumns(value, valueColumns))
             << '\n';
      }
      return;
    }
    std::string line = Padded(std::to_string(number), numberColumns_, true);
    for (std::size_t i = 0; i < names_.size(); ++i) {
      const MemberValue value = DecodeMember(record, layout_.members[i], raw_);
      // The value is made printable before it is cut, so the columns counted are those really
      // shown. Numbers are aligned right and texts left.
      line += "  " + Padded(CutToColumns(Shown(value), columns_[i]), columns_[i],
                            value.kind == MemberValue::Kind::kNumber);
    }
    out_ << Trimmed(line) << '\n';
  }

  void End() override {}

 private:
  static std::string Shown(const MemberValue& value) {
    return value.kind == MemberValue::Kind::kNumber ? std::to_string(value.number) : TerminalSafe(value.text);
  }
  static std::string Padded(const std::string& text, std::size_t columns, bool right) {
    const std::size_t used = Columns(text);
    const std::string pad(used < columns ? columns - used : 0, ' ');
    return right ? pad + text : text + pad;
  }
  // Removes the padding of the last column, so lines do not end in blanks. Trailing spaces that
  // belong to a raw text in that place go with it.
  static std::string Trimmed(std::string line) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
  }

  const LayoutEntry& layout_;
  bool raw_;
  std::string recordWord_ = Tr("record");  // the head of the record numbers' column
  std::size_t width_;
  std::ostream& out_;
  std::vector<std::string> names_;
  std::vector<std::size_t> columns_;
  std::size_t numberColumns_ = 0;
  std::size_t nameColumns_ = 0;
  bool wide_ = false;
};

std::unique_ptr<RecordWriter> MakeWriter(const LayoutEntry& layout, const DumpOptions& options, std::int64_t lastShown,
                                         std::ostream& out) {
  switch (options.format) {
    case Format::kJson: return std::make_unique<JsonWriter>(layout, options.raw, out);
    case Format::kCsv: return std::make_unique<CsvWriter>(layout, options.raw, options.terminal, out);
    // The table shares the return after the switch, which gives the function a result on every
    // path.
    case Format::kTable: break;
  }
  return std::make_unique<TableWriter>(layout, options.raw, options.width, lastShown, out);
}

// Counts the date members that hold no date, and the first record that has one.
struct DateCheck {
  std::int64_t count = 0;
  std::int64_t firstRecord = 0;
  std::string firstMember;

  // Tests the stored bytes, not the decoded text. The count is of members, so one record with two
  // bad dates adds 2. firstRecord and firstMember mean something once count is above 0, and name
  // the earliest case because records arrive in ascending order.
  void Check(const LayoutEntry& layout, std::int64_t number, ConstByteSpan record) {
    for (const Member& member : layout.members) {
      if (member.kind != MemberKind::kDate || IsWellFormedDate(Bytes(record, member))) continue;
      if (count++ == 0) {
        firstRecord = number;
        firstMember = member.name;
      }
    }
  }
};

}  // namespace

std::vector<std::string> DumpRecords(File& file, const LayoutEntry& layout, const DumpOptions& options,
                                     std::ostream& out) {
  const std::size_t length = layout.file.recordLength;
  // The length is taken once, and the record count and the remainder both follow from it. Bytes
  // appended during the dump are therefore not shown.
  const std::uint64_t bytes = file.Length();
  const auto count = static_cast<std::int64_t>(bytes / length);
  const std::uint64_t rest = bytes % length;
  if (options.first < 1 || options.last < options.first) throw std::invalid_argument(Tr("the record range is empty"));
  // A file without a whole record is accepted when the range starts at 1, so the default options
  // give an empty listing and a message instead of an error.
  if (options.first > count && !(options.first == 1 && count == 0)) {
    throw std::invalid_argument(Substitute(TrPlural("the file holds {1} whole record, not record {2}",
                                                    "the file holds {1} whole records, not record {2}",
                                                    static_cast<unsigned long>(count)),
                                           {std::to_string(count), std::to_string(options.first)}));
  }
  // Brings the open-ended default down to the real count. With no record it is 0, and the loop
  // below does not run.
  const std::int64_t last = std::min(options.last, count);

  std::unique_ptr<RecordWriter> writer = MakeWriter(layout, options, last, out);
  writer->Begin();
  DateCheck dates;
  // Rounds down to whole records: a length of 620 bytes gives 1691 per block, or 1048420 bytes.
  // The minimum of 1 lets a record longer than a block still be read.
  const std::size_t perBlock = std::max<std::size_t>(1, kBlockBytes / length);
  std::vector<Byte> block(perBlock * length);
  for (std::int64_t number = options.first; number <= last;) {
    // The last block may be shorter: 2000 records at 1691 per block are read as 1691 and then 309.
    const auto records = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(perBlock), last - number + 1));
    const ByteSpan span(block.data(), records * length);
    const std::size_t read = file.ReadAt(static_cast<std::uint64_t>(number - 1) * length, span);
    // A short read means the file shrank after its length was taken. The block is dropped whole,
    // but records of earlier blocks have already gone to the output.
    if (read < span.size()) {
      throw std::runtime_error(Substitute(Tr("'{1}' ended while it was read: it is changing"), {file.Path()}));
    }
    // This inner loop also advances number, which is why the outer loop has no step of its own.
    for (std::size_t i = 0; i < records; ++i, ++number) {
      const ConstByteSpan record = span.subspan(i * length, length);
      dates.Check(layout, number, record);
      writer->Record(number, record);
    }
  }
  writer->End();

  std::vector<std::string> anomalies;
  if (bytes == 0) anomalies.push_back(Tr("the file is empty: it holds no record"));
  // For example, 1250 bytes in records of 620 make 2 records and leave 10 bytes to report.
  if (rest != 0) {
    anomalies.push_back(Substitute(TrPlural("{1} byte after record {2} does not make a whole record of {3} bytes "
                                            "(not shown)",
                                            "{1} bytes after record {2} do not make a whole record of {3} bytes "
                                            "(not shown)",
                                            static_cast<unsigned long>(rest)),
                                   {std::to_string(rest), std::to_string(count), std::to_string(length)}));
  }
  if (dates.count != 0) {
    anomalies.push_back(Substitute(TrPlural("{1} date shown that holds no date, the first {2} of record {3}",
                                            "{1} dates shown that hold no date, the first {2} of record {3}",
                                            static_cast<unsigned long>(dates.count)),
                                   {std::to_string(dates.count), dates.firstMember, std::to_string(dates.firstRecord)}));
  }
  return anomalies;
}

}  // namespace du::inspect
