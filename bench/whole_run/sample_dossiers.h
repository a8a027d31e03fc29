// Sample dossiers of a chosen size, written by the dossier-sample executable.
#pragma once

#include <cstdint>
#include <string>

namespace du::bench {

inline constexpr const char* kDossierCode = "ABC";

struct SampleDossier {
  std::string base;    // the base folder, ending with "/"
  std::string folder;  // base & "S-VRN.ABC/"
  int version = 0;
  int records = 0;       // --records
  int tradeDossiers = 0; // --trade-dossiers
  std::uint64_t bytes = 0;
};

// Writes a dossier of data version `version` of about `targetBytes` under `base`. The size
// grows with the records per file; where the dossier's conversions count records in 16 bits
// (versions below 131) the records per file stay below that limit and the trade dossiers
// grow instead. Files of the 32-bit conversions then hold more than 32767 records.
SampleDossier WriteSizedDossier(const std::string& sampleExe, const std::string& base, int version,
                                std::uint64_t targetBytes);

}  // namespace du::bench
