#include "whole_run/sample_dossiers.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "whole_run/child_process.h"
#include "whole_run/plain_files.h"

namespace du::bench {
namespace {

// The lowest version whose update runs only the 32-bit copies of release 17.1 and the resize
// rows: below it, the old releases' conversions count records in 16 bits.
constexpr int kFirstVersionWith32BitCounts = 131;
// Records per file that keep every 16-bit count of the sample below 32767: the sample writes
// up to one and a half times --records into some of those files.
constexpr int kMaxRecords16 = 20000;
constexpr int kCalibrationRecords = 1000;
constexpr int kDefaultTradeDossiers = 2;
constexpr double kSizeTolerance = 0.15;

SampleDossier Write(const std::string& sampleExe, const std::string& base, int version, int records,
                    int tradeDossiers) {
  std::filesystem::remove_all(base);
  std::filesystem::create_directories(base);
  const ChildRun run = RunChild(sampleExe,
                                {"--out", base, "--code", kDossierCode, "--data-version", std::to_string(version),
                                 "--records", std::to_string(records), "--trade-dossiers", std::to_string(tradeDossiers)},
                                base + "sample-errors.txt");
  if (run.exitStatus != 0) throw std::runtime_error("dossier-sample failed: " + run.errorOutput);
  std::filesystem::remove(base + "sample-errors.txt");
  SampleDossier dossier;
  dossier.base = base;
  dossier.folder = base + "S-VRN." + kDossierCode + "/";
  dossier.version = version;
  dossier.records = records;
  dossier.tradeDossiers = tradeDossiers;
  dossier.bytes = FolderBytes(dossier.folder);
  return dossier;
}

}  // namespace

SampleDossier WriteSizedDossier(const std::string& sampleExe, const std::string& base, int version,
                                std::uint64_t targetBytes) {
  // Size per thousand records: the dossier's own files, and what each trade dossier adds.
  const std::string calibration = base + "calibration/";
  const double withTwo = static_cast<double>(Write(sampleExe, calibration, version, kCalibrationRecords, 2).bytes);
  const double withThree = static_cast<double>(Write(sampleExe, calibration, version, kCalibrationRecords, 3).bytes);
  std::filesystem::remove_all(calibration);
  const double perTradeDossier = std::max(1.0, withThree - withTwo);
  const double ownFiles = std::max(0.0, withTwo - 2 * perTradeDossier);
  const double target = static_cast<double>(targetBytes);

  int tradeDossiers = kDefaultTradeDossiers;
  double thousands = target / (ownFiles + tradeDossiers * perTradeDossier);
  if (version < kFirstVersionWith32BitCounts && thousands * kCalibrationRecords > kMaxRecords16) {
    thousands = static_cast<double>(kMaxRecords16) / kCalibrationRecords;
    tradeDossiers = static_cast<int>(std::ceil((target / thousands - ownFiles) / perTradeDossier));
    tradeDossiers = std::clamp(tradeDossiers, kDefaultTradeDossiers, 999);
  }
  int records = std::max(1, static_cast<int>(thousands * kCalibrationRecords));
  SampleDossier dossier = Write(sampleExe, base, version, records, tradeDossiers);

  // Some files do not grow with the records (the sample keeps the 16-bit files of every
  // version below 32768 records): correct once when the size is far from the target.
  const double reached = static_cast<double>(dossier.bytes) / target;
  if (std::abs(reached - 1) > kSizeTolerance) {
    if (records >= kMaxRecords16 && version < kFirstVersionWith32BitCounts) {
      tradeDossiers = std::clamp(static_cast<int>(std::ceil(tradeDossiers / reached)), 1, 999);
    } else {
      records = std::max(1, static_cast<int>(records / reached));
    }
    dossier = Write(sampleExe, base, version, records, tradeDossiers);
  }
  return dossier;
}

}  // namespace du::bench
