/*
 * Builds dossier folders in chosen states, runs the migration on them inside the test process, and
 * reduces the folder it leaves to a map of names, bytes and permissions. A scenario is only a
 * recipe, so no file exists until PreparedDossier runs it in its own temporary folder;
 * MemoryDossier goes through such a folder and keeps the loaded result. A test copies either one,
 * passes the copy to RunInProcess, then compares two StateOf results with Differences. Folder and
 * file names are joined by plain concatenation, so a base path has to end in a separator.
 */
#include "tests/crash_scenarios.h"

#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <filesystem>

#include "run/migration.h"
#include "conversions/catalogue.h"
#include "records/progress.h"
#include "tests/test_support.h"
#include "tools/sample_writer.h"

namespace du::test {
namespace {

// Each record repeats one letter and the next record takes the next letter: Records(2, 3, 'a')
// gives "aabbcc". A lost, doubled or swapped record therefore shows in the bytes.
std::string Records(std::size_t length, std::size_t count, char first) {
  ByteString bytes;
  for (std::size_t i = 0; i < count; ++i) bytes += ByteString(length, static_cast<char>(first + static_cast<char>(i)));
  return bytes;
}

std::string Name(const FileStem& file, std::string_view suffix) { return std::string(file.stem) + std::string(suffix); }

}  // namespace

std::string TestNameOf(const CrashScenario& scenario) {
  std::string name;
  bool wordStarts = true;
  for (const char c : scenario.name) {
    const bool alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    // Only a lower-case letter that opens a word is raised. Other characters are dropped and make
    // the next one a word start, which matters because GoogleTest does not accept spaces in test
    // names.
    if (alphanumeric) name += wordStarts && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    wordStarts = !alphanumeric;
  }
  return name;
}

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of CrashScenario.
void PrintTo(const CrashScenario& scenario, std::ostream* out) { *out << scenario.name; }

std::vector<CrashScenario> SampleScenarios(int records) {
  std::vector<CrashScenario> scenarios;
  for (const int version : {0, 62, 64, 74, 119, 130, 150}) {
    // Captured by value: the function runs long after the loop variable and the parameter are
    // gone.
    scenarios.push_back({"sample dossier of version " + std::to_string(version), [=](const std::string& base) {
                           sample::SampleOptions options;
                           options.out = base;
                           options.version = version;
                           options.records = records;
                           options.seed = static_cast<std::uint32_t>(version + 1);
                           sample::WriteSampleDossier(options);
                         }});
  }
  return scenarios;
}

CrashScenario EmptyFolderScenario() {
  return {"empty dossier folder", [](const std::string& base) { std::filesystem::create_directories(base + "S-VRN.ABC/"); }};
}

CrashScenario LeftoverScenario() {
  return {"dossier with leftovers of earlier upgrades", [](const std::string& base) {
            const std::string folder = base + "S-VRN.ABC/";
            std::filesystem::create_directories(folder);
            const auto file = [&](const FileStem& stem, std::string_view suffix, const ByteString& bytes) {
              WriteFile(folder + Name(stem, suffix), bytes);
            };
            file(stem::S_VRN_NM, "ABC", HeaderBytesWithVersion(60));
            file(stem::S_VRN_EX, "ABC",
                 ExerciseBytes("01/01/98", "31/12/98") + ExerciseBytes("01/01/99", "31/12/99") +
                     ExerciseBytes("01/01/00", "31/12/00"));
            file(stem::C983_DOS, "ABC", TradeDossierBytes("001", {"Cheque", "Especes"}) + TradeDossierBytes("002"));
            // An upgrade that left the old collection file because the new one already held
            // records: the new file's records are the ones to keep.
            file(stem::C983_REC, "001", Records(60, 2, 'a'));
            file(stem::RECOU_70, "001", Records(62, 3, 'A'));
            file(stem::C991_ACP, "002", Records(60, 2, 'k'));
            // General accounts added again to an already widened chart of accounts.
            file(stem::S_VRN_G2, "ABC", Records(51, 3, 'g'));
            file(stem::CPT_G_71, "ABC", Records(52, 2, 'G'));
            file(stem::CPT_G_72, "ABC", "");
            file(stem::S_VRN_J2, "ABC", Records(34, 2, 'j'));
            file(stem::JOURN_71, "ABC", Records(35, 1, 'J'));
            // Intermediate files re-created empty, and a resize that stopped half way.
            file(stem::C202_CLI, "001", "");
            file(stem::CLIEN_55, "001", "");
            file(stem::ARTIC_74, "002", Records(97, 2, 'r'));
            // 50 bytes are less than one 97-byte record of the file before it, so this file holds
            // no complete record.
            file(stem::ARTIC_75, "002", ByteString(50, 'x'));
            file(stem::LGFCT_74, "001", Records(102, 2, 'l'));
            // Two 16-byte records and 4 bytes more, so the file ends in a partial record.
            file(stem::ECR_PRG, "ABC", Records(16, 2, 'p') + "tail");
            file(stem::C201_IMM, "ABC", Records(887, 1, 'i'));
          }};
}

PreparedDossier::PreparedDossier(const CrashScenario& scenario) : source_(ScratchParent()) {
  scenario.write(source_.Path());
}

void PreparedDossier::CopyTo(const std::string& base) const { CopyFolder(source_.Path(), base); }

MemoryDossier::MemoryDossier(const CrashScenario& scenario) {
  // The folder on disk is deleted when this constructor returns, so everything needed has to be
  // loaded before then.
  const PreparedDossier onDisk(scenario);
  prepared_.Load(PreparedDossier::FolderIn(onDisk.Path()), Folder());
}

#ifdef _WIN32
std::string ScratchParent() { return Utf8Of(std::filesystem::temp_directory_path()); }
#else
std::string ScratchParent() {
  return ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
}
#endif

void RunInProcess(FileSystem& fs, const std::string& base) {
  SilentProgress progress;
  Dossier dossier(fs, progress);
  dossier.code = "ABC";
  dossier.folder = PreparedDossier::FolderIn(base);
  RunMigration(dossier);
}

FolderState StateOf(const std::string& folder) {
  FolderState state;
  for (const auto& [name, bytes] : Snapshot(folder)) {
    // Zeroed first, so a failed stat yields mode 0 instead of an indeterminate value.
    struct stat st {};
    ::stat((folder + name).c_str(), &st);
    // The mask drops the file-type bits and keeps the permission, set-id and sticky bits.
    state[name] = {bytes, static_cast<unsigned>(st.st_mode & 07777)};
  }
  return state;
}

FolderState StateOf(MemoryFileSystem& fs, const std::string& folder) {
  FolderState state;
  for (const std::string& name : fs.ListFolder(folder)) {
    if (fs.Status(folder + name)->kind != FileStatus::Kind::kRegular) continue;
    state[name] = {fs.ReadFile(folder + name), fs.Permissions(folder + name)};
  }
  return state;
}

// Bytes are compared before permissions, so a file that differs in both is reported once, for its
// bytes. The second loop is needed because the first sees only expected names.
std::string Differences(const FolderState& expected, const FolderState& actual) {
  std::string out;
  for (const auto& [name, file] : expected) {
    const auto found = actual.find(name);
    if (found == actual.end()) {
      out += "missing '" + name + "'; ";
    } else if (found->second.bytes != file.bytes) {
      out += "'" + name + "' holds " + std::to_string(found->second.bytes.size()) + " bytes that differ from the " +
             std::to_string(file.bytes.size()) + " expected; ";
    } else if (found->second.mode != file.mode) {
      out += "'" + name + "' has other permissions; ";
    }
  }
  for (const auto& [name, file] : actual) {
    if (!expected.contains(name)) out += "left over '" + name + "'; ";
  }
  return out;
}

int ErrorMessages(const std::string& errorOutput) {
  int messages = 0;
  for (std::size_t at = 0; at < errorOutput.size();) {
    // The last line may lack a newline; find then returns npos, and the minimum turns that into
    // the end of the text.
    const std::size_t end = std::min(errorOutput.find('\n', at), errorOutput.size());
    // 16 is the length of the prefix. A shorter line cannot match, since the prefix holds no
    // newline.
    if (errorOutput.compare(at, 16, "dossier-update: ") == 0) ++messages;
    at = end + 1;
  }
  return messages;
}

}  // namespace du::test
