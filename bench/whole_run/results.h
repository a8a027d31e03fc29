// One line of the benchmark's results, and the medians they are made of.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace du::bench {

inline constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kMiB = 1024.0 * 1024.0;

double Median(std::vector<double> values);

struct ResultRow {
  std::string group;    // "copy scheme", "migration", "small dossier"
  std::string name;     // what ran: "ResizeRecords", "migration", "process start", ...
  std::string subject;  // on what: a file with its record lengths, or a dossier
  double dossierMiB = kNone;
  int version = -1;
  int runs = 0;
  double mibIn = kNone;           // bytes read from the input
  double mibOut = kNone;          // bytes of the files produced
  double seconds = kNone;         // median wall time
  double fastest = kNone;         // the fastest and slowest of the runs
  double slowest = kNone;
  double plainSeconds = kNone;    // median plain copy of the input file (of the produced files for a migration)
  double plainOutSeconds = kNone; // median plain copy of the produced file (copy schemes)
  double deleteSeconds = kNone;   // median time to delete the input files the run deletes or replaces
  double peakMiB = kNone;         // highest peak resident memory of the runs
  double flushes = kNone;         // flushes per run (median)
  double flushSeconds = kNone;    // their time per run (median)
  std::string goal;               // "ratio <= 1.25", "peak < 64 MiB", "< 0.1 s"; empty when none
  bool met = true;
  std::string note;

  double Ratio() const { return seconds / plainSeconds; }
  double RatioOut() const { return seconds / plainOutSeconds; }
  // What no conversion can go below on this machine: a plain copy of the bytes it produces,
  // and the deletion of the files it must delete.
  double FloorSeconds() const;
  double RatioToFloor() const { return seconds / FloorSeconds(); }
  double WriteMiBPerSecond() const { return mibOut / seconds; }
  double PlainWriteMiBPerSecond() const;
};

// Sets the median, the fastest and the slowest of `times`.
void SetTimes(ResultRow& row, const std::vector<double>& times);

}  // namespace du::bench
