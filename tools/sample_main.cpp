// dossier-sample: writes a sample dossier of any data version and size.
#ifdef _WIN32
#include <windows.h>
#endif

#include <array>
#include <charconv>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "base/messages.h"
#include "base/option_table.h"
#include "base/option_usage.h"
#include "base/terminal_text.h"
#include "run/migration.h"
#include "tools/sample_writer.h"

namespace {

// What the command line asks for.
struct SampleCommand {
  // The setters in kOptions write straight into this member, so an option that is not given leaves
  // its initial value in place.
  du::sample::SampleOptions sample;
  bool help = false;
  // Asks for the program's own release to be printed. The data version of the files to write is
  // sample.version, a number that --data-version sets.
  bool version = false;
};

// Reads the whole of `text` as a Number or throws UsageError naming the option. Only the form and
// the range of the type are checked here: "-5" is a good int, and whether a count of that size
// makes sense is left to the sample writer. std::from_chars takes no leading space and no plus
// sign, and it does not depend on the locale.
template <typename Number>
Number ParseNumber(std::string_view option, const std::string& text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Both tests are needed. Empty text and 3000000000 for an int set `error`, but "12x" reads as 12
  // without one and only shows in `end`, which stops at the x.
  if (error != std::errc() || end != text.data() + text.size()) {
    throw du::UsageError(du::Substitute(du::Tr("{1} wants a number, not '{2}'"), {option, text}));
  }
  return value;
}

// Options stand anywhere; an option given again takes its last value, so that a script may
// add to a command line what changes a value it already holds.
constexpr du::OptionRules kRules{du::OptionPlacement::kAnywhere, du::RepeatedValue::kLastCounts};

using SampleOption = du::Option<SampleCommand>;

// Every option, in the order of the usage text. The texts are translated when shown.
constexpr std::array kOptions{
    SampleOption{{"--out", "", du::TrLater("DIR"), du::TrLater("write the dossier into DIR/S-VRN.ABC/")},
                 [](SampleCommand& c, const std::string& v) { c.sample.out = v; }},
    SampleOption{{"--code", "", du::TrLater("ABC"), du::TrLater("the dossier's code (default: ABC)")},
                 [](SampleCommand& c, const std::string& v) { c.sample.code = v; }},
    SampleOption{{"--data-version", "", du::TrLater("V"),
                  du::TrLater("write the files as data version V left them (default: 0)")},
                 [](SampleCommand& c, const std::string& v) { c.sample.version = ParseNumber<int>("--data-version", v); }},
    SampleOption{{"--trade-dossiers", "", du::TrLater("N"), du::TrLater("N trade dossiers 001, 002, ... (default: 2)")},
                 [](SampleCommand& c, const std::string& v) { c.sample.tradeDossiers = ParseNumber<int>("--trade-dossiers", v); }},
    SampleOption{{"--exercises", "", du::TrLater("N"), du::TrLater("N exercises, the last ending last year (default: 3)")},
                 [](SampleCommand& c, const std::string& v) { c.sample.exercises = ParseNumber<int>("--exercises", v); }},
    SampleOption{{"--records", "", du::TrLater("N"), du::TrLater("about N records per data file (default: 20)")},
                 [](SampleCommand& c, const std::string& v) { c.sample.records = ParseNumber<int>("--records", v); }},
    SampleOption{{"--seed", "", du::TrLater("S"),
                  du::TrLater("the seed of the content: the same seed gives the same content (default: 1)")},
                 [](SampleCommand& c, const std::string& v) { c.sample.seed = ParseNumber<std::uint32_t>("--seed", v); }},
    SampleOption{{"--help", "-h", "", du::TrLater("show this text"), true},
                 [](SampleCommand& c, const std::string&) { c.help = true; }},
    SampleOption{{"--version", "", "", du::TrLater("show the release the update brings dossiers to"), true},
                 [](SampleCommand& c, const std::string&) { c.version = true; }},
};

// The option lines come from kOptions, the table the command line is read with, so a new option
// appears among them by itself. The synopsis is written by hand and must be changed along with the
// table.
std::string Usage() {
  return du::OptionUsage(
      du::Tr("usage: dossier-sample --out DIR [--code ABC] [--data-version V]\n"
             "                      [--trade-dossiers N] [--exercises N] [--records N]\n"
             "                      [--seed S]\n"
             "       dossier-sample --help | --version\n"
             "  Writes DIR/S-VRN.ABC/, a dossier whose files stand as data version V left them.\n"
             "  dossier-inspect lists what a dossier holds.\n"),
      du::SpecsOf(kOptions), du::Tr("Exit status: 0 when the dossier was written, 1 otherwise.\n"));
}

// Tells a command line that cannot run, and where the usage is.
int TellUsageError(const std::exception& error) {
  // The message can quote what the user typed, as the one from ParseNumber does, so it passes
  // through TerminalSafe before it is printed.
  std::cerr << "dossier-sample: " << du::TerminalSafe(error.what()) << '\n' << du::Tr("Try 'dossier-sample --help'.") << '\n';
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before the first call of Tr, so that the usage and the error messages are looked up
  // after the message setup.
  du::InitMessages(argc > 0 ? argv[0] : nullptr);
#ifdef _WIN32
  // What it writes is UTF-8: the console shows it as such.
  ::SetConsoleOutputCP(CP_UTF8);
#endif
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  try {
    SampleCommand command;
    // Runs the setters of kOptions on `command`; a bad number throws from here and ends in the
    // UsageError handler below. The result keeps the operands, which are judged later.
    const du::ReadOptions read = du::ReadCommandLine(kOptions, kRules, arguments, command);
    // Help and version are answered before the relations and the operands are checked, so they
    // need no --out. When both flags are set, help wins.
    if (command.help) {
      std::cout << Usage();
      return 0;
    }
    if (command.version) {
      std::cout << "dossier-sample " << du::kProgramVersion << '\n';
      return 0;
    }
    // Works from the same specs as the usage text, and runs before anything is written.
    du::CheckOptionRelations(du::SpecsOf(kOptions), read);
    if (!read.operands.empty()) {
      throw du::UsageError(
          du::Substitute(du::Tr("unexpected argument '{1}': dossier-sample takes options only"), {read.operands.front()}));
    }
    du::sample::WriteSampleDossier(command.sample);
    return 0;
  } catch (const du::UsageError& error) {
    // Handlers are tried in order, so the two that point to the usage must stay ahead of the one
    // for std::exception, which would otherwise take their errors too.
    return TellUsageError(error);
  } catch (const std::invalid_argument& error) {
    // The sample writer's refusal of an option's value.
    return TellUsageError(error);
  } catch (const std::exception& error) {
    // A failure that is not about the command line gets no pointer to the usage, but the same exit
    // status 1.
    std::cerr << "dossier-sample: " << error.what() << '\n';
    return 1;
  }
}
