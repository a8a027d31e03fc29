// Writes sample dossiers of any release and size, for the demo, the tests and the benchmarks.
#pragma once

#include <cstdint>
#include <string>

namespace du::sample {

struct SampleOptions {
  std::string out;          // the base folder; the dossier goes to out/S-VRN.<code>/
  std::string code = "ABC";
  int version = 0;          // the data version the dossier's files are written at
  int tradeDossiers = 2;
  int exercises = 3;
  int records = 20;         // records per data file, about
  std::uint32_t seed = 1;
};

// Writes the dossier and returns its folder.
std::string WriteSampleDossier(const SampleOptions& options);

}  // namespace du::sample
