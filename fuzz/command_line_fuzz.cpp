// libFuzzer target for the command line: the options of dossier-update, the dossier's
// command-line text they leave (code, separator, base folder), and that text as the Windows
// command line gives it. The input's first byte chooses how it is read (bit 0: the dossier
// words as Windows passes them, which may hold an option's name; bit 1: "\" as the folder
// separator; bits 2-4: how many option words the Windows command line starts with); the rest
// is the arguments, each ended by a zero byte. Anything but a UsageError refusing the words,
// or a result that breaks what the parsers promise, stops the fuzzer.
//   make test-fuzz, or: build-fuzz/command-line-fuzz -max_len=1024 fuzz/corpus/command-line-fuzz
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/program_options.h"
#include "base/errors.h"
#include "base/windows1252.h"
#include "run/command_line.h"

namespace {

[[noreturn]] void Fault(const char* what, std::string_view text) {
  std::fprintf(stderr, "command-line-fuzz: %s: '%.*s'\n", what, static_cast<int>(text.size()), text.data());
  __builtin_trap();
}

// The dossier's text as dossier-update splits it: refused with a UsageError, or a code of three
// characters before one space, the base folder after it, ending with a separator, and the
// dossier folder inside it.
void SplitDossierText(std::string_view text, char separator) {
  du::DossierLocation location;
  try {
    location = du::ParseCommandLine(text, separator);
  } catch (const du::UsageError&) {
    return;
  }
  const std::size_t codeLength = location.code.size();
  if (codeLength < 3 || codeLength > 12 || location.code.find(' ') != std::string::npos ||
      text.substr(0, codeLength) != location.code || text.size() <= codeLength + 1 || text[codeLength] != ' ') {
    Fault("the code is not the text's first three characters before a space", text);
  }
  const std::string_view base = text.substr(codeLength + 1);
  if (location.baseFolder.empty() || !location.baseFolder.starts_with(base) ||
      location.baseFolder.size() > base.size() + 1 ||
      (location.baseFolder.back() != '/' && location.baseFolder.back() != separator)) {
    Fault("the base folder is not the rest of the text, ending with a separator", text);
  }
  if (location.folder != location.baseFolder + "S-VRN." + location.code + separator) {
    Fault("the dossier folder is not S-VRN.CODE in the base folder", text);
  }
  try {
    du::CheckSafeCode(location.code, "dossier code");
  } catch (const du::DossierError&) {
    return;
  }
  if (location.code.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos) {
    Fault("a code that leaves the folder passed", text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned mode = data[0];
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto words = mode & 1u ? du::DossierWords::kRaw : du::DossierWords::kNoOptions;
  const char separator = mode & 2u ? '\\' : '/';
  std::vector<std::string> arguments;
  for (std::size_t at = 0; at < rest.size();) {
    const std::size_t end = std::min(rest.find('\0', at), rest.size());
    arguments.emplace_back(rest.substr(at, end - at));
    at = end + 1;
  }

  try {
    const du::ProgramOptions options = du::ParseProgramOptions(arguments, words);
    if (!options.help && !options.version) {
      if (options.jobs && (*options.jobs < 1 || *options.jobs > 256)) Fault("--jobs out of its range passed", rest);
      if (options.restoreFolder) {
        if (options.allBaseFolder || options.check || options.backupFolder || options.dossierArguments.size() > 1) {
          Fault("--restore passed with what it goes without", rest);
        }
      } else if (options.allBaseFolder) {
        if (!options.dossierArguments.empty()) Fault("--all passed with dossier words", rest);
      } else {
        if (options.dossierArguments.empty()) Fault("no dossier passed", rest);
        SplitDossierText(du::JoinArguments(options.dossierArguments), separator);
      }
    }
  } catch (const du::UsageError&) {
  }

  // The same bytes as the whole Windows command line, program name first.
  const std::string raw = du::RawDossierText(rest, (mode >> 2) & 7u);
  if (raw.size() > rest.size()) Fault("the dossier text is longer than the command line", rest);
  SplitDossierText(raw, separator);
  return 0;
}
