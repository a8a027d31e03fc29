// dossier-inspect: every layout decodes the sample writer's records exactly, damaged and
// hostile files are shown without a crash and reported, the anomalies of a dossier folder,
// the formats' quoting, and argument errors.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "conversions/rule_engine.h"
#include "conversions/tables_commercial.h"
#include "conversions/tables_memberships.h"
#include "layouts/catalogue.h"
#include "layouts/resize_rows.h"
#include "records/file_system.h"
#include "tests/check_prediction.h"
#include "tests/test_support.h"
#include "tools/inspect_checked_folder.h"
#include "tools/inspect_folder.h"
#include "tools/inspect_layout.h"
#include "tools/inspect_records.h"
#include "tools/inspect_text.h"
#include "tools/sample_writer.h"

namespace du::test {
namespace {

namespace fs = std::filesystem;

// ------------------------------------------------------------------ a small JSON reader

struct Json;
using JsonObject = std::vector<std::pair<std::string, Json>>;
// The members of an object stay in a vector, in the order they were written and with duplicates
// kept, because ExpectJsonGivesBytesBack compares them with the layout by position. JsonObject can
// be named before Json is complete since std::vector allows an incomplete element type until it is
// used.
struct Json {
  // Reading the wrong alternative with std::get throws std::bad_variant_access, so a number shown
  // as a string, or the reverse, fails the test without a check of its own.
  std::variant<std::int64_t, std::string, std::vector<Json>, JsonObject> value;
};

// Reads the JSON the tool writes (arrays, objects, strings, integers); fails the test on
// anything else, so malformed output cannot pass.
class JsonReader {
 public:
  // Keeps a view, not a copy: the text has to outlive the reader. The calls below pass the
  // temporary string that Dump returns, which lives until the end of the full expression, and so
  // through ReadAll. The Json that comes back owns its strings.
  explicit JsonReader(std::string_view text) : text_(text) {}
  // Reads one value and then insists on the end of the text, so that a second value or stray
  // characters after the closing bracket fail.
  Json ReadAll() {
    Json value = Read();
    Skip();
    if (at_ != text_.size()) throw std::runtime_error("text after the JSON value");
    return value;
  }

 private:
  // Steps over spaces and line feeds alone. A tab or a carriage return between two tokens stays in
  // place and makes the next Expect or number fail.
  void Skip() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n')) ++at_;
  }
  char Next() {
    if (at_ >= text_.size()) throw std::runtime_error("the JSON ends too soon");
    return text_[at_++];
  }
  // Skips white space before the character, never after it, so the text that follows an opening
  // quote keeps its leading spaces. The position in the message is already one past the character
  // that did not match.
  void Expect(char c) {
    Skip();
    if (Next() != c) throw std::runtime_error(std::string("expected ") + c + " at " + std::to_string(at_));
  }
  // Reads a string from its opening quote to its closing one and undoes the escapes. UTF-8
  // sequences pass through byte by byte; Utf8ToWindows1252 decodes them later.
  std::string ReadString() {
    Expect('"');
    std::string out;
    for (char c = Next(); c != '"'; c = Next()) {
      // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there,
      // compare below 0x20 and be refused as a control character.
      if (static_cast<unsigned char>(c) < 0x20) throw std::runtime_error("a raw control character in a JSON string");
      if (c != '\\') {
        out += c;
        continue;
      }
      const char e = Next();
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
          // The tool escapes only the control characters below 0x20 this way.
          const auto cp = std::stoul(std::string(text_.substr(at_, 4)), nullptr, 16);
          if (cp >= 0x20) throw std::runtime_error("an escape of a character that needs none");
          out += static_cast<char>(cp);
          // With fewer than four characters left this goes past the end, and the following Next
          // throws.
          at_ += 4;
          break;
        }
        default: throw std::runtime_error("a bad escape in a JSON string");
      }
    }
    return out;
  }
  // Recursive descent on the first character: a quote, a bracket or a brace picks its branch, and
  // the rest is taken for an integer. Words such as true or null, and the end of the text,
  // therefore end in the exception std::stoll throws when it finds no digits.
  Json Read() {
    Skip();
    const char c = at_ < text_.size() ? text_[at_] : '\0';
    if (c == '"') return {ReadString()};
    if (c == '[') {
      ++at_;
      std::vector<Json> items;
      Skip();
      // The empty array needs its own test, since the loop below starts by reading an element. The
      // comma operator moves past the bracket before the empty value is returned.
      if (text_[at_] == ']') return ++at_, Json{items};
      for (;;) {
        items.push_back(Read());
        Skip();
        if (Next() == ']') return {items};
        // Steps back onto the character that was not a bracket so that Expect reads it again and
        // names it in its error. A comma before the closing bracket, as in [1,], fails too: the
        // loop comes round and Read finds no value at the bracket.
        --at_;
        Expect(',');
      }
    }
    if (c == '{') {
      ++at_;
      JsonObject members;
      // An object without members is refused, because ReadString wants a quote at once. The
      // records the tool writes have at least their record number.
      for (;;) {
        std::string key = ReadString();
        Expect(':');
        // std::move is only a cast, so the key is still whole while Read runs; it is moved from
        // when the pair is built, after both arguments are evaluated.
        members.emplace_back(std::move(key), Read());
        Skip();
        if (Next() == '}') return {members};
        --at_;
        Expect(',');
      }
    }
    std::size_t used = 0;
    // 24 characters are enough for the longest 64-bit integer, 20 with its sign, and spare a copy
    // of the whole rest of the text for each number. std::stoll stops at the first character that
    // is no digit and reports the length in used: for 5,"Code" it is 1. A fraction such as 1.5
    // gives 1, and the caller then fails on the point.
    const std::int64_t number = std::stoll(std::string(text_.substr(at_, 24)), &used);
    at_ += used;
    return {number};
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

// ------------------------------------------------------------------ encoding a value back

// The Windows-1252 byte of a code point (the inverse of the decoding the tool does), built
// from the code page's own table: 0x80-0x9F hold these, the five undefined bytes themselves.
Byte Windows1252Byte(std::uint32_t cp) {
  // The position in the table gives the byte: entry 0, U+20AC, is 0x80, and entry 31, U+0178, is
  // 0x9F. An undefined byte stands at its own position, as U+009D does at entry 29.
  static const std::array<std::uint32_t, 32> kHigh{
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  for (std::size_t i = 0; i < kHigh.size(); ++i) {
    if (kHigh[i] == cp) return static_cast<Byte>(0x80 + i);
  }
  // Outside 0x80-0x9F the byte equals the code point. A code point within that range that the
  // table lacks, U+0085 for instance, goes on to the exception, so a tool that passed byte 0x85
  // through undecoded instead of giving U+2026 would be caught.
  if (cp < 0x100 && (cp < 0x80 || cp > 0x9F)) return static_cast<Byte>(cp);
  throw std::runtime_error("no Windows-1252 byte for U+" + std::to_string(cp));
}

// Decodes UTF-8 by hand and maps each code point to one byte. Sequences of up to three bytes are
// enough, as the code page holds no code point above U+FFFF.
ByteString Utf8ToWindows1252(const std::string& utf8) {
  ByteString out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
    // The mask drops the length bits of the lead byte: 0x1F for two bytes, 0x0F for three. The
    // euro sign E2 82 AC starts as 2, becomes 0x82 with the second byte and 0x20AC with the third,
    // and Windows1252Byte turns that into 0x80.
    std::uint32_t cp = length == 1 ? lead : lead & (0x7Fu >> length);
    for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
    out += static_cast<char>(Windows1252Byte(cp));
    i += length;
  }
  return out;
}

// The bytes a member's JSON value stands for.
ByteString Encode(const Member& member, const Json& value) {
  switch (member.kind) {
    // The cast keeps the low 16 bits, so 65534 and -2 would give the same bytes here. That the
    // number is shown with its sign is checked by SixteenAndThirtyTwoBitIntegersAreSignedNumbers.
    case MemberKind::kInt16: return I16(static_cast<std::int16_t>(std::get<std::int64_t>(value.value)));
    case MemberKind::kInt32: return I32(static_cast<std::int32_t>(std::get<std::int64_t>(value.value)));
    case MemberKind::kText:
    // A date goes back as text, so one that holds no valid day still has to be shown character for
    // character.
    case MemberKind::kDate: return Utf8ToWindows1252(std::get<std::string>(value.value));
    case MemberKind::kValue4:
    case MemberKind::kValue8:
    // These kinds are shown as hexadecimal digits and are decoded below the switch.
    case MemberKind::kBlock: break;
  }
  const std::string& hex = std::get<std::string>(value.value);
  ByteString bytes;
  // Two digits make one byte: 0aFF gives 0x0A and 0xFF. An odd last digit is left out by the
  // condition and then shows up in the length check below.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot stand in a
  // function that returns one.
  EXPECT_EQ(hex.size(), 2 * member.width) << member.name;
  return bytes;
}

// Runs the dump inside the test process, without the executable, and returns what it printed. The
// anomalies DumpRecords returns go to the caller that passes a pointer and are dropped otherwise.
std::string Dump(const std::string& path, const LayoutEntry& layout, inspect::DumpOptions options,
                 std::vector<std::string>* anomalies = nullptr) {
  std::ostringstream out;
  const std::unique_ptr<File> file = PosixFileSystem().Open(path, OpenMode::kRead);
  std::vector<std::string> found = inspect::DumpRecords(*file, layout, options, out);
  if (anomalies != nullptr) *anomalies = std::move(found);
  return out.str();
}

// Dumps `path` as JSON with --raw and checks that every member of every record, encoded back
// as its layout declares it, gives the file's bytes: each value is exactly what was written.
void ExpectJsonGivesBytesBack(const std::string& path, const LayoutEntry& layout) {
  inspect::DumpOptions options;
  options.format = inspect::Format::kJson;
  // Without raw the texts would lose their trailing spaces, and the bytes put back together would
  // be shorter than the record.
  options.raw = true;
  const Json json = JsonReader(Dump(path, layout, options)).ReadAll();
  const ByteString bytes = ReadFile(path);
  const std::size_t length = layout.file.recordLength;
  const auto& records = std::get<std::vector<Json>>(json.value);
  // The integer division leaves a partial record out of the count: three records and 5 bytes must
  // give 3. The assertion is fatal since the loop below cuts the file by these record numbers, but
  // it returns from this helper alone, and the calling test goes on.
  ASSERT_EQ(records.size(), bytes.size() / length) << path;
  const std::vector<std::string> names = inspect::ColumnNames(layout.members);
  for (std::size_t r = 0; r < records.size(); ++r) {
    const auto& members = std::get<JsonObject>(records[r].value);
    // One more than the layout has: the first member is the record number, which counts from 1.
    // The members of the layout therefore start at index 1 in the loop below.
    ASSERT_EQ(members.size(), layout.members.size() + 1) << path;
    EXPECT_EQ(std::get<std::int64_t>(members[0].second.value), static_cast<std::int64_t>(r + 1));
    ByteString record;
    for (std::size_t m = 0; m < layout.members.size(); ++m) {
      EXPECT_EQ(members[m + 1].first, names[m]);
      record += Encode(layout.members[m], members[m + 1].second);
    }
    // Comparing the joined members with the whole record also proves the layout itself: a gap, an
    // overlap or a wrong width shifts or shortens the bytes even when each value looks right. For
    // 35-byte records, r = 1 compares bytes 35 to 69.
    ASSERT_EQ(record, bytes.substr(r * length, length)) << path << " record " << r + 1;
  }
}

// A value of a decoded record, by member name.
const Json& Value(const Json& record, std::string_view name) {
  // Returns a reference into the record, so the parsed Json has to stay alive while the value is
  // used. A name that is missing throws, which GoogleTest reports as a failure of the test.
  for (const auto& [key, value] : std::get<JsonObject>(record.value)) {
    if (key == name) return value;
  }
  throw std::runtime_error("no member " + std::string(name));
}

// ------------------------------------------------------------------ sample dossiers

class SampleDossiers : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, so its tests share these dossiers. A test that
  // changes one has to work on a copy, as SampleAndUpdatedDossiersListWithoutAnomaly does before
  // it updates.
  static void SetUpTestSuite() {
    temp_ = new TempFolder();
    for (const int version : kVersions) {
      const std::string out = temp_->Path() + "v" + std::to_string(version);
      // The two exercises come back in SharedRecordsShowTheSampleWritersValues, which expects
      // Word2 of the header to be 2 and takes the second exercise as the open one. Changing the
      // number here means changing it there.
      const RunResult written = RunProgram(DU_SAMPLE_EXE, {"--out", out, "--data-version", std::to_string(version),
                                                           "--records", "4", "--exercises", "2"});
      ASSERT_EQ(written.exitStatus, 0) << written.errorOutput;
    }
    // The sample writer leaves the release 17.1 files to the update: a dossier of version 150
    // updated holds them, made from the sample's records.
    fs::copy(temp_->Path() + "v150", temp_->Path() + "updated", fs::copy_options::recursive);
    // The update runs on the copy because v150 has to stay at version 150: the tests below open it
    // through Folder(150) and expect that number in its header.
    const RunResult updated = RunUpdate("ABC", temp_->Path() + "updated/");
    ASSERT_EQ(updated.exitStatus, 0) << updated.errorOutput;
  }
  // Frees what SetUpTestSuite created. The pointer is reset so that nothing can reach the deleted
  // object through it.
  static void TearDownTestSuite() {
    delete temp_;
    temp_ = nullptr;
  }
  // The path ends with a slash, so callers append a file name directly. It exists only for the
  // versions in kVersions.
  static std::string Folder(int version) { return temp_->Path() + "v" + std::to_string(version) + "/S-VRN.ABC/"; }

  // The versions SetUpTestSuite writes. A test that asks Folder for a number not listed here gets
  // a path to nothing, and a stem that exists in none of these versions has no sample in
  // EveryStemOfEveryReleaseDecodesToTheBytesTheSampleWriterPutThere unless that test makes one.
  static constexpr std::array kVersions{0, 63, 64, 65, 80, 120, 121, 130, 131, 150, 171};
  static TempFolder* temp_;
};
TempFolder* SampleDossiers::temp_ = nullptr;

// Every stem of every release decodes: a sample file of each stem, dumped as JSON, gives its
// bytes back member by member. The release 17.1 files come from the updated sample; the six
// stems that only live inside an update (customer files between two copies, widened accounts,
// fixed assets and tax receipts) are made from the sample's older files by the update's own
// tables.
TEST_F(SampleDossiers, EveryStemOfEveryReleaseDecodesToTheBytesTheSampleWriterPutThere) {
  std::map<std::string, std::string> fileOfStem;  // a non-empty sample file of each stem
  // The updated dossier comes first, and emplace below keeps the first file it is given for a
  // stem. A stem the update has written is therefore checked on the update's own output, and the
  // version folders fill in the others.
  std::vector<std::string> folders{temp_->Path() + "updated/S-VRN.ABC/"};
  for (const int version : kVersions) folders.push_back(Folder(version));
  for (const std::string& folder : folders) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      const LayoutEntry* layout = inspect::LayoutOfName(name);
      // Empty files are passed over because a file without records would satisfy the byte
      // comparison without decoding anything. Directory order is unspecified, so which of several
      // files of one stem in a folder gets used is not fixed.
      if (layout != nullptr && entry.file_size() > 0) fileOfStem.emplace(layout->file.stem, entry.path().string());
    }
  }
  // Converts the whole records of the file known for one stem into a file of another and adds that
  // to the map. The source stem must be in the map already, or at throws; this sets the order of
  // the calls below.
  const auto makeFrom = [&](const FileStem& from, const FileStem& to, const CompiledTable& table) {
    const ByteString old = ReadFile(fileOfStem.at(std::string(from.stem)));
    ByteString made;
    for (std::size_t at = 0; at + from.recordLength <= old.size(); at += from.recordLength) {
      // A new record for each turn, filled with zeros at the new length, so that nothing of the
      // record before can carry over.
      std::vector<Byte> record(to.recordLength);
      table.Apply(AsBytes(std::string_view(old).substr(at, from.recordLength)), record);
      made.append(record.begin(), record.end());
    }
    // The file goes beside the dossier folders, not into one: a file added to a sample dossier
    // would change what the listing test of this suite finds there.
    const std::string path = temp_->Path() + std::string(to.stem) + "001";
    WriteFile(path, made);
    fileOfStem.emplace(to.stem, path);
  };
  // The next call reads the file this one makes: C202_CLI is built from C995_CLI, and C203_CLI
  // from C202_CLI. Swapping the two would find no source for the second stem.
  makeFrom(stem::C995_CLI, stem::C202_CLI, CompiledTable(kCustomersC995ToC202.table));
  makeFrom(stem::C202_CLI, stem::C203_CLI, CompiledTable(kCustomersC202ToC203.table));
  makeFrom(stem::C201_RFI, stem::RFISC_56, CompiledTable(kTaxReceiptsC201To56.table));
  // These three rows and the three calls above make up the six stems. Each row names its old and
  // its new file, and Resize gives the table that goes from one to the other.
  for (const int row : {3, 4, 19}) makeFrom(Row(row).oldFile, Row(row).newFile, CompiledTable(Row(row).Resize()));

  // Walks the catalogue and not the files that were found, so a stem added to the catalogue
  // without a sample fails here instead of going unnoticed.
  for (const FileStem& file : kCatalogue) {
    SCOPED_TRACE(file.stem);
    ASSERT_TRUE(fileOfStem.contains(std::string(file.stem))) << "no sample file of this stem";
    const LayoutEntry* layout = FindLayout(file.stem);
    ASSERT_NE(layout, nullptr);
    ExpectJsonGivesBytesBack(fileOfStem.at(std::string(file.stem)), *layout);
  }
}

// The values the sample writer sets in the shared records, as the tool shows them: numbers,
// dates, and texts decoded to UTF-8 without their trailing spaces.
TEST_F(SampleDossiers, SharedRecordsShowTheSampleWritersValues) {
  // Raw stays off, so the texts compared below come without the spaces that fill their members.
  inspect::DumpOptions json;
  json.format = inspect::Format::kJson;
  // The oldest sample and a late one are held to the same expectations, apart from the version
  // number.
  for (const int version : {0, 150}) {
    const Json header = JsonReader(Dump(Folder(version) + "S-VRN_NM.ABC", *FindLayout("S-VRN_NM."), json)).ReadAll();
    const Json& h = std::get<std::vector<Json>>(header.value).at(0);
    EXPECT_EQ(std::get<std::int64_t>(Value(h, "DataVersion").value), version);
    EXPECT_EQ(std::get<std::string>(Value(h, "Text1").value), "Association des Amis du Parc");
    EXPECT_EQ(std::get<std::int64_t>(Value(h, "Word2").value), 2);  // exercises

    const Json trade = JsonReader(Dump(Folder(version) + "C983_DOS.ABC", *FindLayout("C983_DOS."), json)).ReadAll();
    const auto& dossiers = std::get<std::vector<Json>>(trade.value);
    ASSERT_EQ(dossiers.size(), 2u);
    EXPECT_EQ(std::get<std::string>(Value(dossiers[1], "TradeDossierCode").value), "002");
    EXPECT_EQ(std::get<std::string>(Value(dossiers[1], "Text1").value), "Buvette");
    // The literal is cut in two after \xA9 because the d that follows is a hexadecimal digit and
    // would be read as part of the escape. The second accented letter is followed by r and needs
    // no cut.
    EXPECT_EQ(std::get<std::string>(Value(dossiers[1], "Text12").value), "Cr\xC3\xA9" "dit Coop\xC3\xA9ratif");

    const Json exercises = JsonReader(Dump(Folder(version) + "S-VRN_EX.ABC", *FindLayout("S-VRN_EX."), json)).ReadAll();
    const Json& last = std::get<std::vector<Json>>(exercises.value).at(1);
    // Day and month are compared, and the two digits of the year are left open.
    EXPECT_EQ(std::get<std::string>(Value(last, "Date1").value).substr(0, 6), "01/01/");
    EXPECT_EQ(std::get<std::string>(Value(last, "Date2").value).substr(0, 6), "31/12/");
    EXPECT_EQ(std::get<std::string>(Value(last, "Date3").value), "");  // the open exercise: spaces
    EXPECT_EQ(std::get<std::string>(Value(last, "Text1").value), "N");
  }
}

// A sample dossier of any version, and the same dossier updated, hold nothing wrong.
TEST_F(SampleDossiers, SampleAndUpdatedDossiersListWithoutAnomaly) {
  for (const int version : {0, 80, 131, 150, 171}) {
    // With one argument the tool takes the dossier folder itself and reads the code from its name,
    // S-VRN.ABC. The second loop uses the other form, the code and the folder above. Exit status 0
    // stands for a dossier without anomaly, where 2 would report one.
    const RunResult listed = RunProgram(DU_INSPECT_EXE, {Folder(version)});
    EXPECT_EQ(listed.exitStatus, 0) << version << "\n" << listed.output << listed.errorOutput;
    EXPECT_NE(listed.output.find("Data version " + std::to_string(version)), std::string::npos) << listed.output;
  }
  for (const int version : {0, 120}) {
    TempFolder copy;
    // A fresh copy for each version, so that the update leaves the dossiers shared by the suite as
    // they are.
    fs::copy(temp_->Path() + "v" + std::to_string(version), copy.Path(), fs::copy_options::recursive);
    ASSERT_EQ(RunUpdate("ABC", copy.Path()).exitStatus, 0);
    const RunResult listed = RunProgram(DU_INSPECT_EXE, {"ABC", copy.Path()});
    EXPECT_EQ(listed.exitStatus, 0) << listed.output << listed.errorOutput;
    EXPECT_NE(listed.output.find("Data version 171 (release 17.1)"), std::string::npos) << listed.output;
  }
}

// ------------------------------------------------------------------ damaged and hostile files

std::string RandomBytes(std::mt19937& random, std::size_t size) {
  // Takes the low byte of each draw. The generator is passed by reference, so each call goes on
  // where the last one stopped and two files do not get the same bytes.
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

// Random bytes in a file of every layout, in every format: shown, never a crash (the
// sanitizer build runs this too), the JSON well formed, and a partial record reported.
TEST(InspectDamagedFiles, RandomBytesOfEveryLayoutAreShownInEveryFormat) {
  TempFolder temp;
  // The seed is fixed, and the standard defines the sequence of std::mt19937, so a failure comes
  // back with the same bytes on the next run.
  std::mt19937 random(17);
  for (const LayoutEntry& layout : LayoutCatalogue()) {
    SCOPED_TRACE(layout.file.stem);
    const std::string path = temp.Path() + std::string(layout.file.stem) + "ABC";
    // Three whole records and 5 bytes: a layout of 35 bytes gives a file of 110. This counts on
    // each layout being longer than 5 bytes; with a shorter one the rest would hold further
    // records and the message below would differ.
    WriteFile(path, RandomBytes(random, 3 * layout.file.recordLength + 5));
    for (const inspect::Format format : {inspect::Format::kTable, inspect::Format::kCsv, inspect::Format::kJson}) {
      for (const bool raw : {false, true}) {
        inspect::DumpOptions options;
        options.format = format;
        options.raw = raw;
        std::vector<std::string> anomalies;
        const std::string out = Dump(path, layout, options, &anomalies);
        // Fatal, because front on an empty vector is undefined. The partial record has to be told
        // first; random bytes in date members can add anomalies after it.
        ASSERT_FALSE(anomalies.empty());
        EXPECT_NE(anomalies.front().find("5 bytes after record 3 do not make a whole record"), std::string::npos)
            << anomalies.front();
        if (format == inspect::Format::kJson) {
          EXPECT_EQ(std::get<std::vector<Json>>(JsonReader(out).ReadAll().value).size(), 3u);
        }
        if (format == inspect::Format::kTable) {
          // The length 4 is needed because the characters looked for start with a zero byte. Built
          // from the bare literal, the view would end there, be empty, and the check would pass on
          // any output.
          EXPECT_EQ(out.find_first_of(std::string_view("\x00\x01\x1b\x7f", 4)), std::string::npos);
          EXPECT_EQ(out.find("\xC2\x9D"), std::string::npos);  // no C1 control reaches a terminal
        }
      }
    }
    // Runs on the same file as the dumps above: the three whole records must give their bytes back
    // even though 5 bytes follow them.
    ExpectJsonGivesBytesBack(path, layout);
  }
}

// Damaged files through the executable: exit 2, the whole records on standard output, what
// is wrong on standard error.
TEST(InspectDamagedFiles, DamagedFilesAreShownAndReported) {
  TempFolder temp;
  std::mt19937 random(7);
  // One whole record of 35 bytes: 2 for the code, 30 for the name, 2 for the number and 1 for the
  // last text. The first case adds 10 bytes of a second one, hence its message of 10 bytes after
  // record 1.
  const std::string journal = Text("BQ", 2) + Text("Banque", 30) + I16(3) + " ";
  struct Case {
    std::string name;
    ByteString bytes;
    std::string shown;    // in the JSON output
    std::string problem;  // on standard error
  };
  // The 1000 random bytes hold three records of 332 bytes, 996 in all, and leave the 4 of the last
  // message. The empty file still gives a well-formed empty array beside its problem, and the date
  // that holds none is shown as it stands in the file.
  const std::vector<Case> cases{
      {"JOURN_71.ABC", journal + journal.substr(0, 10), "\"Code\":\"BQ\"", "10 bytes after record 1"},
      {"JOURN_71.ABC", "", "[]", "the file is empty"},
      {"S-VRN_EX.ABC", ExerciseBytes("01/01/24", "3x/1?/ab"), "\"Date2\":\"3x/1?/ab\"",
       "1 date shown that holds no date, the first Date2 of record 1"},
      {"COTIS_17.001", RandomBytes(random, 1000), "\"record\":3", "4 bytes after record 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " " + c.problem);
    const std::string path = temp.Path() + c.name;
    WriteFile(path, c.bytes);
    const RunResult shown = RunProgram(DU_INSPECT_EXE, {path, "--format", "json"});
    EXPECT_EQ(shown.exitStatus, 2) << shown.errorOutput;
    // The two streams are checked apart: what could be read has to be on standard output even when
    // the run ends with status 2.
    EXPECT_NE(shown.output.find(c.shown), std::string::npos) << shown.output;
    EXPECT_NE(shown.errorOutput.find(c.problem), std::string::npos) << shown.errorOutput;
    // The status must not depend on the format, so the default table is run as well.
    const RunResult table = RunProgram(DU_INSPECT_EXE, {path});
    EXPECT_EQ(table.exitStatus, 2) << table.errorOutput;
  }
}

// ------------------------------------------------------------------ formats

// A record whose texts hold every byte value: JSON gives every byte back, CSV quotes what it
// must and keeps the text exact, and the table escapes every control character.
TEST(InspectFormats, EveryByteValueSurvivesJsonAndCsvAndNeverReachesTheTerminalRaw) {
  TempFolder temp;
  const LayoutEntry& layout = *FindLayout("JOURN_71.");  // Code (2), Text1 (30), Word1, Text2 (1)
  ByteString bytes;
  // Steps of 30 make 9 records, the number the row count below relies on. The last one starts at
  // 240, holds the bytes 240 to 255 and is filled up with 14 spaces.
  for (int first = 0; first < 256; first += 30) {
    ByteString text;
    for (int b = first; b < first + 30; ++b) text += static_cast<char>(b < 256 ? b : ' ');
    // The code is a quote and a comma and the last text a comma, so that each record has members
    // CSV must quote whatever its 30-byte text holds.
    bytes += "\"," + text + I16(-2) + ",";
  }
  const std::string path = temp.Path() + "JOURN_71.ABC";
  WriteFile(path, bytes);
  ExpectJsonGivesBytesBack(path, layout);

  inspect::DumpOptions csv;
  csv.format = inspect::Format::kCsv;
  // Raw keeps the spaces at the end of the texts, which the comparison with the file's bytes below
  // needs.
  csv.raw = true;
  const std::string out = Dump(path, layout, csv);
  // A small RFC 4180 reader: the fields of every row.
  std::vector<std::vector<std::string>> rows(1);
  std::string field;
  // Inside quotes, commas and line ends are data. The first record holds bytes 10 and 13 in its
  // text, so a reader that split the output into lines first would cut that record apart.
  bool quoted = false;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const char c = out[i];
    if (quoted) {
      // A doubled quote inside a quoted field is one quote of the text; the second is skipped here
      // so that it does not close the field.
      if (c == '"' && i + 1 < out.size() && out[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().push_back(std::move(field));
      // A string that has been moved from is valid but its content is unspecified, so it is
      // cleared before the next field is collected.
      field.clear();
    } else if (c == '\r' && i + 1 < out.size() && out[i + 1] == '\n') {
      // Only a carriage return followed by a line feed ends a row. Either one alone outside quotes
      // would be added to the field and make the comparisons below fail.
      rows.back().push_back(std::move(field));
      field.clear();
      rows.emplace_back();
      ++i;
    } else {
      field += c;
    }
  }
  // The line end after the last record has opened one more row, which is empty. If the output
  // lacked that line end, this would drop the last record instead, and the count below would be 9
  // and fail.
  rows.pop_back();
  ASSERT_EQ(rows.size(), 10u);  // the names and 9 records
  EXPECT_EQ(rows[0], (std::vector<std::string>{"record", "Code", "Text1", "Word1", "Text2"}));
  for (std::size_t r = 1; r < rows.size(); ++r) {
    ASSERT_EQ(rows[r].size(), 5u);
    EXPECT_EQ(rows[r][1], "\",");
    // Row 0 holds the names, so row r is record r - 1 from zero, and its text starts 2 bytes in,
    // after the code. Row 2 is compared with the 30 bytes from offset 37.
    EXPECT_EQ(Utf8ToWindows1252(rows[r][2]), bytes.substr((r - 1) * 35 + 2, 30));
    EXPECT_EQ(rows[r][3], "-2");
    EXPECT_EQ(rows[r][4], ",");
  }

  inspect::DumpOptions table;
  const std::string shown = Dump(path, layout, table);
  // The cast keeps the bytes of UTF-8 sequences from counting as negative where char is signed.
  // int{c} prints the number of the character, since the character itself could be one that does
  // not print.
  for (const char c : shown) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int{c};
  // DEL is a control character above 0x20, so the loop does not see it; the line below does the
  // same for a C1 control in its UTF-8 form.
  EXPECT_EQ(shown.find('\x7f'), std::string::npos);
  EXPECT_EQ(shown.find("\xC2\x9D"), std::string::npos);

  // A text that would set a terminal's title is shown as what it holds.
  WriteFile(path, "AB" + Text("\x1B]0;owned\x07\x9D", 30) + I16(0) + " ");
  // The control bytes come out as a backslash, x and two hexadecimal digits, and the printable
  // text between them stays as it is.
  EXPECT_NE(Dump(path, layout, table).find("\\x1B]0;owned\\x07\\x9D"), std::string::npos);
}

// The table fits the width it is given: one line per record when every member fits, one line
// per member otherwise, never a line longer than the width.
TEST(InspectFormats, TableFitsTheTerminalWidth) {
  TempFolder temp;
  const std::string path = temp.Path() + "S-VRN_EX.ABC";
  WriteFile(path, ExerciseBytes("01/01/24", "31/12/24", "15/03/25") + ExerciseBytes("01/01/25", "31/12/25"));
  struct Case {
    std::string stem;
    std::size_t width;
    bool oneLinePerRecord;
  };
  // The same two records at two widths: 80 columns hold the members side by side, 30 do not.
  for (const Case& c : {Case{"S-VRN_EX.", 80, true}, Case{"S-VRN_EX.", 30, false}}) {
    inspect::DumpOptions options;
    options.width = c.width;
    const std::string out = Dump(path, *FindLayout(c.stem), options);
    std::istringstream lines(out);
    std::size_t count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
      // Compares columns and not bytes: an ellipsis or an accented letter takes several bytes in
      // UTF-8 but one column.
      EXPECT_LE(inspect::Columns(line), c.width) << line;
    }
    // One line per record gives a heading and 2 records, 3 lines. One line per member gives 6
    // lines for each of the 2 records, 12 in all.
    EXPECT_EQ(count, c.oneLinePerRecord ? 3u : 2u * 6u) << out;
    // A date found in the last of the three date members shows that nothing is left out to make
    // the lines fit.
    EXPECT_NE(out.find("15/03/25"), std::string::npos) << out;
  }
  // A long text cut to the width ends with "…".
  inspect::DumpOptions narrow;
  narrow.width = 24;
  const std::string trade = temp.Path() + "C983_DOS.ABC";
  WriteFile(trade, TradeDossierBytes("001"));
  const std::string out = Dump(trade, *FindLayout("C983_DOS."), narrow);
  EXPECT_NE(out.find("\xE2\x80\xA6"), std::string::npos) << out;
}

// Texts lose their trailing spaces unless --raw; a record range shows those records only.
TEST(InspectFormats, RawKeepsTrailingSpacesAndRangesPickRecords) {
  TempFolder temp;
  const std::string path = temp.Path() + "JOURN_71.ABC";
  ByteString bytes;
  // Each code and number carries the record's position, J1 with 1 up to J5 with 5, so the output
  // tells which records were picked. Text fills Journal, 7 characters, with 23 spaces up to 30.
  for (int i = 1; i <= 5; ++i) bytes += Text("J" + std::to_string(i), 2) + Text("Journal", 30) + I16(static_cast<std::int16_t>(i)) + " ";
  WriteFile(path, bytes);
  // Both ends of a range are included, and the records keep their numbers in the file: the first
  // one shown is 2, not 1.
  const RunResult trimmed = RunProgram(DU_INSPECT_EXE, {path, "--format", "csv", "--records", "2-3"});
  EXPECT_EQ(trimmed.exitStatus, 0) << trimmed.errorOutput;
  EXPECT_EQ(trimmed.output, "record,Code,Text1,Word1,Text2\r\n2,J2,Journal,2,\r\n3,J3,Journal,3,\r\n");
  // A range without an end runs to the last record. Texts with trailing spaces are put in quotes
  // once raw keeps those spaces, while J4 and J5, which fill their member, are not.
  const RunResult raw = RunProgram(DU_INSPECT_EXE, {path, "--format", "csv", "--records", "4-", "--raw"});
  EXPECT_EQ(raw.output, "record,Code,Text1,Word1,Text2\r\n4,J4,\"Journal" + std::string(23, ' ') +
                            "\",4,\" \"\r\n5,J5,\"Journal" + std::string(23, ' ') + "\",5,\" \"\r\n");
  // An end beyond the last record is accepted and stops at record 5. A start beyond it is an
  // error, which ErrorsEndWithStatus1AndSayWhy covers.
  const RunResult one = RunProgram(DU_INSPECT_EXE, {path, "--format", "json", "--records", "5-99"});
  EXPECT_EQ(one.output, "[\n{\"record\":5,\"Code\":\"J5\",\"Text1\":\"Journal\",\"Word1\":5,\"Text2\":\"\"}\n]\n");
}

// ------------------------------------------------------------------ the anomalies of a folder

const inspect::FileReport* Report(const inspect::FolderReport& report, std::string_view name) {
  // The pointer leads into the report and is valid as long as that lives. Null means the folder
  // listing has no entry of that name; names are compared with their case, as the tests on renamed
  // files need.
  for (const inspect::FileReport& file : report.files) {
    if (file.name == name) return &file;
  }
  return nullptr;
}

// Puts many kinds of damage into one dossier of version 150 and inspects it once, so that each
// anomaly must be found on its own file and must not spill over to the others. Files expected
// without anomaly are listed too. The total at the end catches an anomaly the list does not name.
TEST(InspectFolder, EachAnomalyIsFoundOnItsFile) {
  TempFolder base;
  ASSERT_EQ(RunProgram(DU_SAMPLE_EXE, {"--out", base.Path(), "--data-version", "150", "--records", "3"}).exitStatus, 0);
  const std::string folder = base.Path() + "S-VRN.ABC/";
  const auto add = [&](const std::string& name, const ByteString& bytes) { WriteFile(folder + name, bytes); };
  add("COTIS_73.001", ReadFile(folder + "COTIS_73.001") + "xyz");
  add("notes.txt", "hello");
  fs::rename(folder + "CLIEN_73.002", folder + "clien_73.002");
  fs::create_symlink("/etc/passwd", folder + "JOURN_71.ABC.link");
  // The file has to go first: creating a link, or the FIFO below, fails on a name that exists.
  fs::remove(folder + "SECTR_71.ABC");
  fs::create_symlink("/etc/passwd", folder + "SECTR_71.ABC");
  fs::remove(folder + "LIB_STD6.ABC");
  // Opening a FIFO for reading normally waits for a writer, and there is none here. An inspection
  // that opened the entry before looking at its type would hang instead of failing.
  ASSERT_EQ(::mkfifo((folder + "LIB_STD6.ABC").c_str(), 0600), 0);
  add("ECR13-1.ABC.dossier-update-new", "");
  add("RFISC_73.001.dossier-update-tmp", "");
  add("ECR17-1.ABC", Repeat(std::string(91, ' '), 2));
  add("C995_CLI.001", Repeat(std::string(390, ' '), 1));
  add("C995_CLI.002", "");  // an old file left empty: nothing lost
  add("CLIEN_73.009", "");
  add("ECR13-01.ABC", "");
  // Extends the file to 32768 records of 35 bytes, one more than a signed 16-bit number can count.
  // The records already there stay, and the rest reads as zeros without being written out.
  ASSERT_EQ(::truncate((folder + "JOURN_71.ABC").c_str(), 35 * 32768), 0);

  const inspect::FolderReport report = inspect::InspectFolder(PosixFileSystem(), folder, "ABC");
  ASSERT_EQ(report.dataVersion, 150);
  struct Expected {
    std::string name;
    std::string anomaly;  // empty: nothing wrong
  };
  const std::vector<Expected> expected{
      // The update stops at the journals' count before it drops them: the check says nothing of them.
      {"COTIS_73.001", "3 bytes after the last record do not make a whole record"},
      {"notes.txt", "a file that no release knows"},
      {"clien_73.002", "a name in another case than CLIEN_73.002"},
      {"JOURN_71.ABC.link", "a symbolic link (not followed)"},
      {"JOURN_71.ABC.link", "it starts as JOURN_71. files do but does not end with ABC"},
      {"ECR13-01.ABC", "does not end with an exercise number (1 to 99) and .ABC"},
      {"SECTR_71.ABC", "a symbolic link (not followed)"},
      {"LIB_STD6.ABC", "not a regular file"},
      {"ECR13-1.ABC.dossier-update-new", "left by an interrupted update"},
      {"RFISC_73.001.dossier-update-tmp", "left by an interrupted update"},
      {"ECR17-1.ABC", "a layout of release 17.1, later than the header's data version 150"},
      {"C995_CLI.001", "records in a layout older than the header's data version 150"},
      {"C995_CLI.002", ""},
      {"CLIEN_73.009", "no trade dossier of C983_DOS.ABC has the code 009"},
      {"JOURN_71.ABC", "32768 records, more than the 32767 the old releases count"},
      {"COTIS_73.002", ""},
      {"S-VRN_NM.ABC", ""},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    const inspect::FileReport* file = Report(report, e.name);
    ASSERT_NE(file, nullptr);
    if (e.anomaly.empty()) {
      // The streamed message is evaluated only when the expectation fails, so front is not called
      // on an empty list.
      EXPECT_TRUE(file->anomalies.empty()) << file->anomalies.front().text;
    } else {
      // Looks through the whole list of the file, because an entry can have several anomalies in
      // an order this test leaves open. JOURN_71.ABC.link is listed twice above for its two.
      EXPECT_TRUE(std::any_of(file->anomalies.begin(), file->anomalies.end(),
                              [&](const inspect::Anomaly& a) { return a.text.find(e.anomaly) != std::string::npos; }))
          << (file->anomalies.empty() ? "none" : file->anomalies.front().text);
    }
  }
  EXPECT_EQ(Report(report, "COTIS_73.001")->records, 3);
  EXPECT_EQ(Report(report, "JOURN_71.ABC")->records, 32768);
  // The 12 other damaged files have one anomaly each and JOURN_71.ABC.link has two, which makes
  // 14. The executable must come to the same total below and split it into 1, 9 and 4.
  EXPECT_EQ(report.AnomalyCount(), 14u);

  const RunResult listed = RunProgram(DU_INSPECT_EXE, {"ABC", base.Path()});
  EXPECT_EQ(listed.exitStatus, 2);
  EXPECT_NE(listed.output.find("14 anomalies (stops the update: 1, the update warns: 9, harmless: 4)."),
            std::string::npos)
      << listed.output;

  // A commit journal that no update wrote (a copy of the header): the update refuses it before
  // any step, so no step counts the journals in 16 bits; the refusal is told on the journal.
  add("S-VRN_NM.ABC.dossier-update-commit", ReadFile(folder + "S-VRN_NM.ABC"));
  // The folder is inspected again with all the earlier damage still in it, so the two reports
  // differ by the commit journal alone.
  const inspect::FolderReport interrupted = inspect::InspectFolder(PosixFileSystem(), folder, "ABC");
  const inspect::FileReport* journal = Report(interrupted, "S-VRN_NM.ABC.dossier-update-commit");
  ASSERT_NE(journal, nullptr);
  ASSERT_EQ(journal->anomalies.size(), 1u);
  EXPECT_EQ(journal->anomalies[0].kind, inspect::FindingKind::kStopsUpdate);
  EXPECT_NE(journal->anomalies[0].text.find("is the damaged record of an interrupted update"), std::string::npos)
      << journal->anomalies[0].text;
  EXPECT_TRUE(Report(interrupted, "JOURN_71.ABC")->anomalies.empty()) << Report(interrupted, "JOURN_71.ABC")->anomalies[0].text;
}

// Each kind of anomaly as dossier-inspect ranks it from the check of the dossier: what the
// update refuses stops it, on the file the refusal concerns (or the dossier, for a refusal of
// a file the folder does not hold), what the check warns of on a file is what the update
// warns of, and what it says nothing of is harmless. The update stops at its first refusal:
// nothing else stops it, and nothing that only an update that ends does is told.
TEST(InspectFolder, AnomaliesAreRankedByWhatTheCheckSaysOfTheirFile) {
  using Damage = std::function<void(const std::string& folder)>;
  using Kind = inspect::FindingKind;
  // One damage done to a fresh dossier and what the report must say of it. An empty file name
  // sends the checks to the anomalies of the dossier as a whole instead of those of an entry.
  struct Case {
    std::string what;
    int version;
    Damage damage;
    std::string file;   // "" for the dossier as a whole
    Kind kind;          // the heaviest anomaly of the file
    std::string words;  // in the text of that anomaly
    // Counted over the dossier and all its files, where count looks at one of them. With the
    // header in another case the dossier has 1 anomaly, but 2 in the whole report stop the update.
    std::size_t stops = 0;  // the anomalies of the whole report that stop the update
    std::size_t count = 1;  // the anomalies of the file
  };
  const auto append = [](const std::string& path, const ByteString& bytes) { WriteFile(path, ReadFile(path) + bytes); };
  // Removes the entry before make puts something else under its name, since neither a link nor a
  // folder can be created over an existing file.
  const auto replace = [](const std::string& path, const std::function<void(const std::string&)>& make) {
    fs::remove(path);
    make(path);
  };
  const auto link = [](const std::string& path) { fs::create_symlink("/etc/hostname", path); };
  const auto folderAt = [](const std::string& path) { fs::create_directory(path); };
  // Sets the size of a file to a number of records, with the record length taken from the layout
  // its name belongs to; the name must therefore be one the catalogue knows. Added records are
  // zeros.
  const auto records = [](const std::string& path, std::uint64_t count) {
    fs::resize_file(path, inspect::LayoutOfName(fs::path(path).filename().string())->file.recordLength * count);
  };
  // Leaves the header and files that only version 0 holds.
  const auto oldFilesOnly = [](const std::string& f) {
    for (const auto& entry : fs::directory_iterator(f)) {
      const std::string name = entry.path().filename().string();
      // Removes a file whose layout is still in use at version 90. The header is exempt by name,
      // and a case that wants it gone removes it afterwards.
      if (name != "S-VRN_NM.ABC" && inspect::LayoutOfName(name)->versions.Holds(90)) fs::remove(entry.path());
    }
  };
  const std::string journal = "S-VRN_NM.ABC.dossier-update-commit";
  // Several damages come in pairs that differ in one condition, since the rank depends on what the
  // update does with the file. A link in place of VERST_55.001 stops the update of version 0,
  // which opens it; a link in place of SECTR_71.ABC at version 150 is a warning, as no step opens
  // that file.
  const std::vector<Case> cases{
      {"a link the update opens", 0, [&](const std::string& f) { replace(f + "VERST_55.001", link); }, "VERST_55.001",
       Kind::kStopsUpdate, "a symbolic link (not followed), where the update opens a file: it stops there", 1},
      {"a link no step opens", 150, [&](const std::string& f) { replace(f + "SECTR_71.ABC", link); }, "SECTR_71.ABC",
       Kind::kUpdateWarns, "a symbolic link (not followed)"},
      {"a folder the update opens", 150, [&](const std::string& f) { replace(f + "COTIS_73.001", folderAt); },
       "COTIS_73.001", Kind::kStopsUpdate, "a folder, where the update opens a file", 1},
      {"a name in another case the update reads", 150,
       [](const std::string& f) { fs::rename(f + "JOURN_71.ABC", f + "journ_71.abc"); }, "journ_71.abc",
       Kind::kStopsUpdate, "which the update reads: it stops until the file is renamed JOURN_71.ABC", 1},
      {"a name in another case no step reads", 150,
       [](const std::string& f) { fs::rename(f + "CLIEN_73.002", f + "clien_73.002"); }, "clien_73.002",
       Kind::kUpdateWarns, "the update does not read it under this name"},
      {"an old file in another case", 0, [](const std::string& f) { fs::rename(f + "C995_CLI.001", f + "c995_cli.001"); },
       "c995_cli.001", Kind::kStopsUpdate, "it stops until the file is renamed C995_CLI.001", 1},
      {"the header in another case", 150,
       [](const std::string& f) { fs::rename(f + "S-VRN_NM.ABC", f + "s-vrn_nm.abc"); }, "", Kind::kStopsUpdate,
       "no header file S-VRN_NM.ABC", 2},
      {"a short header beside converted files", 0, [](const std::string& f) { fs::resize_file(f + "S-VRN_NM.ABC", 100); },
       "S-VRN_NM.ABC", Kind::kStopsUpdate, "is too short to hold the data version, but", 1, 2},  // and a partial record
      {"a short header beside old files only", 0,
       [&](const std::string& f) {
         // With the converted files gone a header of 100 bytes is a warning; in the case above,
         // where they are still there, the same header stops the update.
         oldFilesOnly(f);
         fs::resize_file(f + "S-VRN_NM.ABC", 100);
       },
       "S-VRN_NM.ABC", Kind::kUpdateWarns, "no data version in a header of 100 bytes: read as 0", 0, 2},
      {"no header beside converted files", 150, [](const std::string& f) { fs::remove(f + "S-VRN_NM.ABC"); }, "",
       Kind::kStopsUpdate, "S-VRN_NM.ABC' is missing or empty, but", 1},
      {"no header beside files of version 0", 0,
       [&](const std::string& f) {
         oldFilesOnly(f);
         fs::remove(f + "S-VRN_NM.ABC");
       },
       "",
       Kind::kHarmless, "no header file S-VRN_NM.ABC: an update reads the folder as data version 0"},
      {"more records than a 16-bit count", 150, [&](const std::string& f) { records(f + "JOURN_71.ABC", 32768); },
       "JOURN_71.ABC", Kind::kStopsUpdate, "32768 records, more than the 32767 the old releases count", 1},
      {"more records than a 16-bit count in the file the update makes of it", 63,
       [&](const std::string& f) { records(f + "S-VRN_J2.ABC", 32768); }, "", Kind::kStopsUpdate,
       "JOURN_71.ABC': it holds 32768 records, more than the 32767", 1},
      {"a trade-dossier code that leaves the folder", 150,
       [](const std::string& f) {
         // A record has 542 bytes and its code is the last three, from 539. Record 2 starts at
         // 542, so bytes 1081 to 1083 are replaced. The code ends the names of the trade dossier's
         // files, as in COTIS_73.002, where a slash would lead into another folder.
         ByteString dossiers = ReadFile(f + "C983_DOS.ABC");
         dossiers.replace(542 + 539, 3, "0/2");
         WriteFile(f + "C983_DOS.ABC", dossiers);
       },
       "C983_DOS.ABC", Kind::kStopsUpdate, "refusing the trade-dossier code of record 2", 1},
      {"a damaged commit journal", 150, [&](const std::string& f) { WriteFile(f + journal, "junk"); }, journal,
       Kind::kStopsUpdate, "is the damaged record of an interrupted update", 1},
      {"the commit journal of an interrupted update", 150,
       [](const std::string& f) { CrashDuringCommit(fs::path(f).parent_path().parent_path().string() + "/"); }, journal,
       Kind::kUpdateWarns, "the commit journal of an interrupted update (not read): the next update finishes it"},
      {"a leftover", 150, [](const std::string& f) { WriteFile(f + "ECR13-1.ABC.dossier-update-new", "half"); },
       "ECR13-1.ABC.dossier-update-new", Kind::kUpdateWarns, "left by an interrupted update"},
      {"an unknown file", 150, [](const std::string& f) { WriteFile(f + "notes.txt", "notes"); }, "notes.txt",
       Kind::kUpdateWarns, "a file that no release knows"},
      {"a partial record the update drops", 150, [&](const std::string& f) { append(f + "ECR13-1.ABC", "xyz"); },
       "ECR13-1.ABC", Kind::kUpdateWarns, "3 bytes after the last record do not make a whole record; the update drops"},
      {"a partial record in a file the update keeps", 150, [&](const std::string& f) { append(f + "CLIEN_73.001", "xyz"); },
       "CLIEN_73.001", Kind::kHarmless, "3 bytes after the last record do not make a whole record"},
      {"a partial record the update does not reach", 150,
       [&](const std::string& f) {
         // The partial record is the one of the case two above, where the update warns of dropping
         // it. Here a folder in place of COTIS_73.001 stops the update before it gets that far, so
         // the same bytes count as harmless.
         append(f + "ECR13-1.ABC", "xyz");
         replace(f + "COTIS_73.001", folderAt);
       },
       "ECR13-1.ABC", Kind::kHarmless, "3 bytes after the last record do not make a whole record", 1},
      {"two trade dossiers of one code", 150,
       [&](const std::string& f) { append(f + "C983_DOS.ABC", ReadFile(f + "C983_DOS.ABC").substr(0, 542)); },
       "C983_DOS.ABC", Kind::kUpdateWarns, "hold the same trade-dossier code '001'"},
      {"an old file beside its filled new file", 119,
       [](const std::string& f) { WriteFile(f + "CLIEN_73.001", Repeat(std::string(622, ' '), 2)); }, "CLIEN_55.001",
       Kind::kUpdateWarns, "stays as it is, not converted: 'CLIEN_73.001' already holds 2 records"},
      {"records of an old layout no step converts", 150,
       [](const std::string& f) { WriteFile(f + "C995_CLI.001", std::string(390, ' ')); }, "C995_CLI.001",
       Kind::kHarmless, "records in a layout older than the header's data version 150"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own dossier, since the damages would otherwise add up and change each
    // other's rank.
    TempFolder base;
    sample::SampleOptions options;
    options.out = base.Path();
    options.version = c.version;
    // Two records are enough for the damage done above, which goes no further than record 2 of a
    // sample file.
    options.records = 2;
    sample::WriteSampleDossier(options);
    const std::string folder = base.Path() + "S-VRN.ABC/";
    c.damage(folder);

    const inspect::FolderReport report = inspect::InspectFolder(PosixFileSystem(), folder, "ABC");
    const inspect::FileReport* file = c.file.empty() ? nullptr : Report(report, c.file);
    // For a named file the entry has to be in the report; without this check a missing entry would
    // be taken for the dossier below.
    ASSERT_TRUE(c.file.empty() || file != nullptr);
    const std::vector<inspect::Anomaly>& anomalies = file == nullptr ? report.anomalies : file->anomalies;
    ASSERT_FALSE(anomalies.empty());
    // Compares the kinds by their enumerators and so counts on FindingKind being declared from the
    // lightest to the heaviest. Of several equally heavy anomalies std::max_element gives the
    // first.
    const auto lighter = [](const inspect::Anomaly& a, const inspect::Anomaly& b) { return a.kind < b.kind; };
    const auto heaviest = std::max_element(anomalies.begin(), anomalies.end(), lighter);
    EXPECT_EQ(heaviest->kind, c.kind) << heaviest->text;
    EXPECT_NE(heaviest->text.find(c.words), std::string::npos) << heaviest->text;
    EXPECT_EQ(anomalies.size(), c.count) << anomalies.back().text;
    std::size_t stops = 0;
    // The comparison adds 1 or 0. The anomalies of the dossier and those of its files are kept
    // apart in the report, so both have to be gone through.
    for (const inspect::Anomaly& anomaly : report.anomalies) stops += anomaly.kind == Kind::kStopsUpdate;
    for (const inspect::FileReport& entry : report.files) {
      for (const inspect::Anomaly& anomaly : entry.anomalies) stops += anomaly.kind == Kind::kStopsUpdate;
    }
    EXPECT_EQ(stops, c.stops);
  }
}

// A refusal that names no file concerns the entries its message quotes: by their path in the
// folder, or by their name alone after a quote or a space (the French quotes), never a name
// that goes on, nor a folder of that name higher up.
TEST(InspectFolder, ARefusalConcernsTheEntriesItsMessageQuotes) {
  const std::string folder = "/srv/S-VRN.ABC/";
  struct Case {
    std::string message;
    std::string name;
    bool quoted;
  };
  // A name counts only when it stands by itself: xjourn_71.abc has a letter before it, and in the
  // leftover's name the text goes on after .abc. At the start of a message nothing needs to stand
  // before the name. The empty name would be found in any text and has to give false.
  for (const Case& c : {Case{"refusing the code of '/srv/S-VRN.ABC/C983_DOS.ABC' 'x/y'", "C983_DOS.ABC", true},
                        Case{"its file 'JOURN_71.ABC' is missing, but the folder holds 'journ_71.abc'", "journ_71.abc",
                             true},
                        Case{"son fichier \xC2\xAB JOURN_71.ABC \xC2\xBB manque", "JOURN_71.ABC", true},
                        Case{"journ_71.abc: at the start", "journ_71.abc", true},
                        Case{"the folder holds 'journ_71.abc.dossier-update-new'", "journ_71.abc", false},
                        Case{"the folder holds 'xjourn_71.abc'", "journ_71.abc", false},
                        Case{"cannot update the dossier '/srv/S-VRN.ABC/': its file", "S-VRN.ABC", false},
                        Case{"cannot read '/other/C983_DOS.ABC'", "C983_DOS.ABC", false},
                        Case{"anything", "", false}}) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(inspect::QuotesEntry(c.message, folder, c.name), c.quoted) << c.name;
  }
}

// More than 32767 records are an anomaly only in a file that the dossier's update counts in 16
// bits: the journals are, while the update of a dossier at 150 runs, and so are the old
// journals of version 0; the entries of release 13 are not (the release 17.1 copies count in
// 32 bits), nor is anything once the dossier is current.
TEST(InspectFolder, SixteenBitCountsFollowTheStepsTheUpdateTakes) {
  // The stops flag says whether the words about the old 16-bit count must appear on the file; the
  // record count itself is checked in each case.
  struct Case {
    std::int16_t version;
    std::string name;
    bool stops;
  };
  for (const Case& c : {Case{150, "JOURN_71.ABC", true}, Case{150, "C983_DOS.ABC", true},
                        Case{0, "S-VRN_J2.ABC", true}, Case{150, "ECR13-1.ABC", false},
                        Case{171, "JOURN_71.ABC", false}}) {
    SCOPED_TRACE(c.name + " at " + std::to_string(c.version));
    DossierFixture dossier;
    WriteFile(dossier.File("S-VRN_NM.ABC"), HeaderBytesWithVersion(c.version));
    WriteFile(dossier.File(c.name), "");
    const std::size_t length = inspect::LayoutOfName(c.name)->file.recordLength;
    // Grows the empty file to 32768 records of its own layout without writing them; for
    // JOURN_71.ABC that is 1,146,880 bytes.
    ASSERT_EQ(::truncate(dossier.File(c.name).c_str(), static_cast<off_t>(length * 32768)), 0);
    const inspect::FolderReport report = inspect::InspectFolder(PosixFileSystem(), dossier.Folder(), "ABC");
    const inspect::FileReport* file = Report(report, c.name);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->records, 32768);
    // Searches for the words of this one anomaly and ignores others, because records made of
    // zeros, or a file alone in a dossier, may have more to report.
    const bool flagged = std::any_of(file->anomalies.begin(), file->anomalies.end(), [](const inspect::Anomaly& a) {
      return a.text.find("more than the 32767 the old releases count") != std::string::npos;
    });
    EXPECT_EQ(flagged, c.stops);
  }
}

// Takes one folder through three states: no header, a header cut short and a whole one. No header
// leaves the data version unset, while a header too short to hold the number gives version 0, so a
// caller can tell the two apart.
TEST(InspectFolder, HeadersThatHoldNoVersion) {
  DossierFixture dossier;
  inspect::FolderReport missing = inspect::InspectFolder(PosixFileSystem(), dossier.Folder(), "ABC");
  EXPECT_FALSE(missing.dataVersion);
  ASSERT_EQ(missing.anomalies.size(), 1u);
  EXPECT_NE(missing.anomalies[0].text.find("no header file S-VRN_NM.ABC"), std::string::npos);

  // 139 bytes are less than one record and end before the data version is complete. That makes two
  // anomalies: the partial record first, then the missing version.
  WriteFile(dossier.File("S-VRN_NM.ABC"), HeaderBytesWithVersion(150).substr(0, 139));
  const inspect::FolderReport shortHeader = inspect::InspectFolder(PosixFileSystem(), dossier.Folder(), "ABC");
  EXPECT_EQ(shortHeader.dataVersion, 0);
  const inspect::FileReport* header = Report(shortHeader, "S-VRN_NM.ABC");
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->anomalies.size(), 2u);  // a partial record, and no data version in it
  EXPECT_NE(header->anomalies.back().text.find("no data version in a header of 139 bytes: read as 0"), std::string::npos);

  WriteFile(dossier.File("S-VRN_NM.ABC"), HeaderBytesWithVersion(171));
  const RunResult listed = RunProgram(DU_INSPECT_EXE, {dossier.Folder()});
  EXPECT_EQ(listed.exitStatus, 0) << listed.output << listed.errorOutput;
  EXPECT_NE(listed.output.find("Data version 171"), std::string::npos);
}

// The listing at 80 columns: a long name keeps both ends around "…", and anomalies stand
// under their file after their kind, broken between words, never past the width.
TEST(InspectFolder, TheListingFitsTheWidthAndBreaksBetweenWords) {
  // The name holds no space, which lets the test below take the first word of its row as the whole
  // name shown.
  const std::string longName = "Sauvegarde-des-cotisations-de-l-exercice-precedent-avant-la-mise-a-jour.txt";
  const std::string longAnomaly =
      "a file that no release knows, copied here from another dossier folder by someone who meant to keep it "
      "beside the contributions while the association changed its accounting software";
  // The report is filled in by hand and printed, so no such folder has to exist and each text can
  // have the length the test wants.
  inspect::FolderReport report{"/srv/compta/S-VRN.ABC/", "ABC", 150, {}, {}};
  report.anomalies.push_back({inspect::FindingKind::kStopsUpdate, longAnomaly});
  report.files.push_back({"COTIS_73.001", "COTIS_73.", "12.0-17.0", 280, 3, {}});
  report.files.push_back({longName, {}, {}, 0, std::nullopt, {{inspect::FindingKind::kUpdateWarns, longAnomaly},
                                                             {inspect::FindingKind::kHarmless, "a second one"}}});
  std::ostringstream out;
  inspect::PrintFolderReport(report, 80, out);
  const std::string text = out.str();

  std::vector<std::string> lines;
  std::istringstream read(text);
  for (std::string line; std::getline(read, line);) {
    EXPECT_LE(inspect::Columns(line), 80u) << line;
    lines.push_back(line);
  }
  // The name: its start and its end, around an ellipsis, at the head of its row.
  const auto row = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("Sauvegarde-"); });
  ASSERT_NE(row, lines.end()) << text;
  // The name is the first column, so it ends at the first space of the row.
  const std::string shown = row->substr(0, row->find(' '));
  EXPECT_NE(shown.find("\xE2\x80\xA6"), std::string::npos) << shown;
  // Skips the three bytes of the ellipsis in UTF-8; what follows must be the end of the original
  // name, its extension included.
  EXPECT_TRUE(longName.ends_with(shown.substr(shown.find("\xE2\x80\xA6") + 3))) << shown;
  // Its anomalies follow, each after its kind, their words whole and in order.
  const auto words = [](const std::string& t) {
    // Splitting on white space makes line breaks and indents disappear, so two texts compare equal
    // exactly when they have the same words in the same order. A word cut by the line break would
    // give two and fail.
    std::vector<std::string> all;
    std::istringstream in(t);
    for (std::string word; in >> word;) all.push_back(word);
    return all;
  };
  const std::vector<std::string> below(row + 1, lines.end());
  ASSERT_GE(below.size(), 3u);
  EXPECT_TRUE(below[0].starts_with("  the update warns: a file")) << below[0];
  std::string continued;
  std::size_t next = 0;
  // Collects the lines of the first anomaly and stops at the second. The first line has the kind
  // after two spaces, and the lines that continue it are indented by four.
  for (; next < below.size() && !below[next].starts_with("  harmless:"); ++next) {
    EXPECT_TRUE(next == 0 || below[next].starts_with("    ")) << below[next];
    continued += below[next] + " ";
  }
  std::vector<std::string> expected = words(longAnomaly);
  // The printed text starts with the kind, so its three words are put before those of the anomaly
  // for the comparison.
  expected.insert(expected.begin(), {"the", "update", "warns:"});
  EXPECT_EQ(words(continued), expected) << text;
  // If the text fitted on one line, the checks on breaking and indenting would have tested
  // nothing.
  EXPECT_GT(next, 1u) << "the anomaly takes more than one line";
  ASSERT_LT(next, below.size());
  EXPECT_EQ(below[next], "  harmless: a second one");
  // The dossier's own anomaly, before the table, in the same way.
  EXPECT_NE(text.find("\n  stops the update: a file that no release knows"), std::string::npos) << text;
  // The dossier's anomaly is counted with those of the files: one that stops the update from the
  // dossier, a warning and a harmless one from the long-named file.
  EXPECT_NE(text.find("\n3 anomalies (stops the update: 1, the update warns: 1, harmless: 1).\n"), std::string::npos)
      << text;
}

// Both tools speak French when the locale asks for it; the kinds read as the check's words.
TEST(InspectFolder, IsToldInFrenchWhenTheLocaleAsksForIt) {
  // Both variables are set before the programs start, as these inherit the environment of the
  // test. GNU gettext takes the language of the messages from LANGUAGE ahead of the locale, while
  // LC_ALL gives the UTF-8 encoding.
  const EnvironmentVariable all("LC_ALL", "C.UTF-8");
  const EnvironmentVariable language("LANGUAGE", "fr");
  DossierFixture dossier;
  WriteFile(dossier.File("S-VRN_NM.ABC"), HeaderBytesWithVersion(171));
  WriteFile(dossier.File("notes.txt"), "notes");
  const RunResult listed = RunProgram(DU_INSPECT_EXE, {dossier.Folder()});
  const RunResult sample = RunProgram(DU_SAMPLE_EXE, {"--bogus", "1"});
  EXPECT_EQ(listed.exitStatus, 2);
#ifdef DU_TEST_FRENCH
  // The literal is cut before es because the e would be read as one more digit of the \xA9 escape.
  EXPECT_NE(listed.output.find("Version de donn\xC3\xA9""es 171 (version 17.1)\n"), std::string::npos) << listed.output;
  EXPECT_NE(listed.output.find("\n  la mise \xC3\xA0 jour avertit : un fichier qu'aucune version ne conna\xC3\xAEt\n"),
            std::string::npos)
      << listed.output;
  EXPECT_EQ(sample.errorOutput, "dossier-sample: option inconnue \xC2\xAB --bogus \xC2\xBB\nEssayez \xC2\xAB dossier-sample --help "
                                "\xC2\xBB.\n");
#else
  EXPECT_NE(listed.output.find("\n  the update warns: a file that no release knows\n"), std::string::npos) << listed.output;
  // The English text is still checked in a build without catalogues; the skip then marks the
  // French part as not run.
  GTEST_SKIP() << "built without message catalogues: English only";
#endif
}

// Integers are shown as signed numbers in every format, a negative one included.
TEST(InspectFormats, SixteenAndThirtyTwoBitIntegersAreSignedNumbers) {
  TempFolder temp;
  const std::string journals = temp.Path() + "JOURN_71.ABC";  // Word1: 16 bits
  // Two records of 35 bytes, one with a negative number and one with the largest a signed 16-bit
  // member can hold.
  WriteFile(journals, Text("BQ", 2) + Text("Banque", 30) + I16(-312) + " " + Text("CA", 2) + Text("Caisse", 30) +
                          I16(32767) + " ");
  const std::string accounts = temp.Path() + "S-VRN_G2.ABC";  // AccountNumber: 32 bits
  // The lowest 32-bit number is written as a subtraction because 2147483648 does not fit an int,
  // so putting a minus before it would give a wider type. Each record is 4 bytes of number and 47
  // spaces.
  WriteFile(accounts, I32(-2147483647 - 1) + std::string(47, ' ') + I32(411000) + std::string(47, ' '));
  struct Case {
    std::string path;
    std::string stem;
    std::vector<std::string> numbers;
  };
  for (const Case& c : {Case{journals, "JOURN_71.", {"-312", "32767"}}, Case{accounts, "S-VRN_G2.", {"-2147483648", "411000"}}}) {
    for (const inspect::Format format : {inspect::Format::kTable, inspect::Format::kCsv, inspect::Format::kJson}) {
      SCOPED_TRACE(c.stem + " " + std::to_string(static_cast<int>(format)));
      inspect::DumpOptions options;
      options.format = format;
      const std::string out = Dump(c.path, *FindLayout(c.stem), options);
      for (const std::string& number : c.numbers) {
        // The number has to stand alone between the separators of the three formats, so that -312
        // is not found inside a longer number. Shown unsigned it would read 65224, and no match
        // would be found.
        EXPECT_TRUE(std::regex_search(out, std::regex("(^|[ ,:])" + number + "([ ,}\r\n]|$)"))) << number << "\n" << out;
      }
    }
  }
}

// ------------------------------------------------------------------ arguments

TEST(InspectArguments, ErrorsEndWithStatus1AndSayWhy) {
  DossierFixture dossier;
  const std::string journals = dossier.File("JOURN_71.ABC");
  WriteFile(journals, Text("BQ", 2) + Text("Banque", 30) + I16(0) + " ");
  // A FIFO under a name that a known layout accepts, so the refusal has to come from its type and
  // not from its name.
  const std::string fifo = dossier.File("JOURN_71.001");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The link leads to a journal file that can be read, which leaves the link itself as the reason
  // for the refusal.
  fs::create_symlink(journals, dossier.File("S-VRN_J2.ABC"));
  WriteFile(dossier.File("S-VRN_NM.ABC.dossier-update-commit"), "journal");
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  // Some cases show which check comes first. notes.txt does not exist, yet the message is about
  // its name, so the name is judged before the file is opened; JOURN_71.XYZ has a known stem and
  // gets as far as the missing file. Record 2 is refused because the journal file holds one
  // record.
  const std::vector<Case> cases{
      {{}, "a FOLDER or FILE is missing"},
      {{"a", "b", "c"}, "too many arguments"},
      {{journals, "--bogus"}, "unknown option '--bogus'"},
      {{journals, "--records"}, "--records wants a value"},
      {{journals, "--records", "0-2"}, "--records wants A-B with record numbers from 1"},
      {{journals, "--records", "3-2"}, "--records 3-2 is an empty range"},
      {{journals, "--records", "x"}, "--records wants A-B"},
      {{journals, "--format", "xml"}, "--format wants table, csv or json, not 'xml'"},
      {{journals, "--records", "2"}, "the file holds 1 whole record, not record 2"},
      {{dossier.Folder(), "--raw"}, "go with a FILE"},
      {{"A/C", dossier.Base()}, "refusing the dossier code 'A/C'"},
      {{dossier.File("notes.txt")}, "no release knows a data file named 'notes.txt'"},
      {{dossier.File("JOURN_71.XYZ")}, "No such file"},
      {{fifo}, "not a regular file"},
      {{dossier.File("S-VRN_J2.ABC")}, "it is a symbolic link"},
      {{dossier.File("S-VRN_NM.ABC.dossier-update-commit")}, "is the commit journal of an interrupted update"},
      {{dossier.Base()}, "cannot tell the dossier code"},
      {{"ABC", dossier.Base() + "missing/"}, "missing"},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& a : c.arguments) joined += a + " ";
    SCOPED_TRACE(joined);
    const RunResult run = RunProgram(DU_INSPECT_EXE, c.arguments);
    // Status 1 is kept for a call that could not be carried out; damage found in a file that was
    // shown ends with 2 in the tests above.
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.errorOutput.find(c.message), std::string::npos) << run.errorOutput;
  }
  // A usage error is one line and a hint, not the whole usage.
  const RunResult unknown = RunProgram(DU_INSPECT_EXE, {"--frobnicate"});
  // Compares the whole output, so a usage text printed after the hint would fail here.
  EXPECT_EQ(unknown.errorOutput, "dossier-inspect: unknown option '--frobnicate'\nTry 'dossier-inspect --help'.\n");
  for (const std::string option : {"--help", "-h"}) {
    const RunResult help = RunProgram(DU_INSPECT_EXE, {option});
    EXPECT_EQ(help.exitStatus, 0);
    // Help that was asked for goes to standard output with status 0, unlike the hint of a usage
    // error, which goes to standard error with status 1.
    EXPECT_NE(help.output.find("usage: dossier-inspect CODE BASEFOLDER"), std::string::npos);
  }
  const RunResult version = RunProgram(DU_INSPECT_EXE, {"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.output, "dossier-inspect 17.1\n");
}

}  // namespace
}  // namespace du::test
