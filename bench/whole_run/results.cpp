/*
 * Computes the medians and derived figures of a result row; unmeasured inputs are NaN, which
 * carries through the arithmetic to the result.
 */
#include "whole_run/results.h"

#include <algorithm>
#include <cmath>

namespace du::bench {

// Taken by value because it is sorted here: 4, 1, 3, 2 gives 2.5.
double Median(std::vector<double> values) {
  if (values.empty()) return kNone;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double ResultRow::FloorSeconds() const {
  return (std::isnan(plainOutSeconds) ? plainSeconds : plainOutSeconds) + deleteSeconds;
}

void SetTimes(ResultRow& row, const std::vector<double>& times) {
  row.seconds = Median(times);
  // Without this return, the iterators dereferenced below would point at no element.
  if (times.empty()) return;
  row.fastest = *std::min_element(times.begin(), times.end());
  row.slowest = *std::max_element(times.begin(), times.end());
}

// The plain copy of the produced bytes where it was measured, else that of the input.
double ResultRow::PlainWriteMiBPerSecond() const {
  if (!std::isnan(plainOutSeconds)) return mibOut / plainOutSeconds;
  return (group == "migration" ? mibOut : mibIn) / plainSeconds;
}

}  // namespace du::bench
