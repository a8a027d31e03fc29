// dossier-sample: writes a sample dossier of any data version and size.
#ifdef _WIN32
#include <windows.h>
#endif

#include <charconv>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/messages.h"
#include "run/migration.h"
#include "tools/sample_writer.h"

namespace {

const char* Usage() {
  return du::Tr(
      "usage: dossier-sample --out DIR [--code ABC] [--data-version V] [--trade-dossiers N]\n"
      "                      [--exercises N] [--records N] [--seed S]\n"
      "       dossier-sample --help | --version\n"
      "  Writes DIR/S-VRN.ABC/, a dossier whose files stand as data version V left them\n"
      "  (default 0), with N trade dossiers 001, 002, ... (default 2), N exercises ending last\n"
      "  year (default 3) and about N records per data file (default 20). The same seed gives\n"
      "  the same content. dossier-inspect lists what a dossier holds.\n");
}

template <typename Number>
Number ParseNumber(std::string_view option, std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    throw std::invalid_argument(du::Substitute(du::Tr("{1} wants a number, not '{2}'"), {option, text}));
  }
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  du::InitMessages(argc > 0 ? argv[0] : nullptr);
#ifdef _WIN32
  // What it writes is UTF-8: the console shows it as such.
  ::SetConsoleOutputCP(CP_UTF8);
#endif
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  try {
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
      std::cout << Usage();
      return 0;
    }
    if (arguments.size() == 1 && arguments[0] == "--version") {
      std::cout << "dossier-sample " << du::kProgramVersion << '\n';
      return 0;
    }
    du::sample::SampleOptions options;
    for (std::size_t i = 0; i < arguments.size(); i += 2) {
      const std::string_view option = arguments[i];
      if (i + 1 >= arguments.size()) throw std::invalid_argument(du::Substitute(du::Tr("{1} wants a value"), {option}));
      const std::string_view value = arguments[i + 1];
      if (option == "--out") {
        options.out = value;
      } else if (option == "--code") {
        options.code = value;
      } else if (option == "--data-version") {
        options.version = ParseNumber<int>(option, value);
      } else if (option == "--trade-dossiers") {
        options.tradeDossiers = ParseNumber<int>(option, value);
      } else if (option == "--exercises") {
        options.exercises = ParseNumber<int>(option, value);
      } else if (option == "--records") {
        options.records = ParseNumber<int>(option, value);
      } else if (option == "--seed") {
        options.seed = ParseNumber<std::uint32_t>(option, value);
      } else {
        throw std::invalid_argument(du::Substitute(du::Tr("unknown option '{1}'"), {option}));
      }
    }
    du::sample::WriteSampleDossier(options);
    return 0;
  } catch (const std::invalid_argument& error) {
    std::cerr << "dossier-sample: " << error.what() << '\n' << du::Tr("Try 'dossier-sample --help'.") << '\n';
    return 1;
  } catch (const std::exception& error) {
    std::cerr << "dossier-sample: " << error.what() << '\n';
    return 1;
  }
}
