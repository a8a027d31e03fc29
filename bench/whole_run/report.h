// The results as one table on the terminal, as CSV, and as a small SVG bar chart of the
// write throughput of each copy scheme and migration next to its plain copy.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "whole_run/results.h"

namespace du::bench {

void PrintTable(const std::vector<ResultRow>& rows, std::ostream& out);
void WriteCsv(const std::vector<ResultRow>& rows, const std::string& path);
void WriteSvgChart(const std::vector<ResultRow>& rows, const std::string& path);

}  // namespace du::bench
