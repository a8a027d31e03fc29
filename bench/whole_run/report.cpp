/*
 * Turns result rows into a terminal table, a CSV file and an SVG chart. The table is driven by one
 * list of columns that supplies both the titles and the cells, while the CSV names its fields by
 * hand and gives more of them with more decimals. The chart keeps only the copy scheme and
 * migration rows and arranges them by case and dossier size. All three format measured figures
 * through Number, so a value that was not measured shows as a dash. The two file writers throw
 * when their stream has failed.
 */
#include "whole_run/report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

namespace du::bench {
namespace {

// NaN marks a figure that was not measured, and ratios computed from one are NaN too, so both
// kinds print as a dash. Otherwise the value is rounded: 1.256 with two decimals gives 1.26.
std::string Number(double value, int decimals) {
  if (std::isnan(value)) return "-";
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// A quote inside the text is doubled, as CSV requires, and the outer quotes let commas in subjects
// and notes stay within one field.
std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// Quotes are left alone, so the result suits text between tags but not attribute values. Working
// character by character keeps an ampersand it has just written from being escaped again.
std::string Escaped(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    if (c == '&') escaped += "&amp;";
    else if (c == '<') escaped += "&lt;";
    else if (c == '>') escaped += "&gt;";
    else escaped += c;
  }
  return escaped;
}

// Rows without a goal give an empty cell, because `met` defaults to true and would otherwise claim
// a success.
std::string Met(const ResultRow& row) { return row.goal.empty() ? "" : row.met ? "yes" : "NO"; }

// `width` is a minimum, not a limit. `value` is a plain function pointer, so the lambdas in the
// list cannot capture anything.
struct Column {
  const char* title;
  int width;
  std::string (*value)(const ResultRow&);
};

// clang-format off
const Column kColumns[] = {
  {"case",          22, [](const ResultRow& r) { return r.name; }},
  {"subject",       36, [](const ResultRow& r) { return r.subject; }},
  {"MiB",            6, [](const ResultRow& r) { return Number(r.dossierMiB, 0); }},
  {"v",              3, [](const ResultRow& r) { return r.version < 0 ? std::string("-") : std::to_string(r.version); }},
  {"runs",           4, [](const ResultRow& r) { return std::to_string(r.runs); }},
  {"MiB in",         7, [](const ResultRow& r) { return Number(r.mibIn, 1); }},
  {"MiB out",        7, [](const ResultRow& r) { return Number(r.mibOut, 1); }},
  {"median s",       9, [](const ResultRow& r) { return Number(r.seconds, 4); }},
  {"plain s",        8, [](const ResultRow& r) { return Number(r.plainSeconds, 4); }},
  {"ratio",          6, [](const ResultRow& r) { return Number(r.Ratio(), 2); }},
  {"floor s",        8, [](const ResultRow& r) { return Number(r.FloorSeconds(), 4); }},
  {"/floor",         6, [](const ResultRow& r) { return Number(r.RatioToFloor(), 2); }},
  {"MiB/s",          6, [](const ResultRow& r) { return Number(r.WriteMiBPerSecond(), 0); }},
  {"peak MiB",       8, [](const ResultRow& r) { return Number(r.peakMiB, 1); }},
  {"flushes",        7, [](const ResultRow& r) { return Number(r.flushes, 0); }},
  {"goal",          16, [](const ResultRow& r) { return r.goal; }},
  {"met",            3, Met},
};
// clang-format on

}  // namespace

void PrintTable(const std::vector<ResultRow>& rows, std::ostream& out) {
  std::string lastGroup;
  // `cell` maps a column to its text, which lets the title line and the rows share one layout.
  const auto line = [&](const auto& cell) {
    std::string text;
    for (const Column& column : kColumns) {
      std::string value = cell(column);
      // Short values are padded; a longer one is kept whole and pushes the rest of its line to the
      // right.
      if (value.size() < static_cast<std::size_t>(column.width)) value.resize(static_cast<std::size_t>(column.width), ' ');
      text += value + "  ";
    }
    // Trailing blanks are dropped. For a line of blanks alone the search gives npos, and adding 1
    // wraps to 0, which leaves an empty line.
    out << text.substr(0, text.find_last_not_of(' ') + 1) << '\n';
  };
  line([](const Column& column) { return std::string(column.title); });
  for (const ResultRow& row : rows) {
    // A heading appears whenever the group differs from that of the row before, so rows of one
    // group must be adjacent or their heading repeats.
    if (row.group != lastGroup) out << "-- " << row.group << '\n';
    lastGroup = row.group;
    line([&](const Column& column) { return column.value(row); });
    if (!row.note.empty()) out << "     " << row.note << '\n';
  }
  out << "ratio: median time / median plain copy of the input file, flushed as a published file is (for a\n"
         "migration: of every file it produced, flushed at once).\n"
         "floor: plain copy of the files produced + deletion of the input files the run deletes or replaces;\n"
         "/floor: median time / floor. MiB/s: bytes produced per second. Peak: highest of the runs.\n";
}

void WriteCsv(const std::vector<ResultRow>& rows, const std::string& path) {
  std::ofstream out(path);
  // The titles and the values below are matched by position only; a new field has to go into the
  // same place in both.
  out << "group,case,subject,dossier_mib,version,runs,mib_in,mib_out,median_s,fastest_s,slowest_s,plain_copy_s,ratio,"
         "plain_copy_out_s,ratio_out,delete_s,floor_s,ratio_to_floor,write_mib_s,plain_write_mib_s,peak_mib,flushes,flush_s,goal,met,note\n";
  for (const ResultRow& r : rows) {
    out << Quoted(r.group) << ',' << Quoted(r.name) << ',' << Quoted(r.subject) << ',' << Number(r.dossierMiB, 1) << ','
        << r.version << ',' << r.runs << ',' << Number(r.mibIn, 3) << ',' << Number(r.mibOut, 3) << ','
        << Number(r.seconds, 6) << ',' << Number(r.fastest, 6) << ',' << Number(r.slowest, 6) << ','
        << Number(r.plainSeconds, 6) << ',' << Number(r.Ratio(), 3) << ','
        << Number(r.plainOutSeconds, 6) << ',' << Number(r.RatioOut(), 3) << ',' << Number(r.deleteSeconds, 6) << ','
        << Number(r.FloorSeconds(), 6) << ',' << Number(r.RatioToFloor(), 3) << ',' << Number(r.WriteMiBPerSecond(), 1)
        << ',' << Number(r.PlainWriteMiBPerSecond(), 1) << ',' << Number(r.peakMiB, 1) << ',' << Number(r.flushes, 1)
        << ',' << Number(r.flushSeconds, 6) << ',' << Quoted(r.goal) << ',' << Met(r) << ',' << Quoted(r.note) << '\n';
  }
  // A stream that failed to open stays in its failed state through all the output, so this single
  // test catches that too.
  if (!out) throw std::runtime_error("cannot write '" + path + "'");
}

void WriteSvgChart(const std::vector<ResultRow>& rows, const std::string& path) {
  // One group of bars per case, one bar per dossier size: the case's write throughput, with
  // an outlined bar beside it for the plain copy of the same bytes.
  std::vector<std::string> cases;
  // The set keeps sizes in ascending order, which gives each size the same slot and colour in
  // every group and in the legend. Sizes are compared exactly, so rows for one dossier must carry
  // the identical value.
  std::set<double> sizes;
  std::map<std::pair<std::string, double>, const ResultRow*> bars;
  // Starting at 1 keeps the logarithm below defined and the axis height above zero, even when no
  // row qualifies.
  double top = 1;
  for (const ResultRow& r : rows) {
    if (r.group != "copy scheme" && r.group != "migration") continue;
    // Migration rows may share a name, so the version is what separates them into cases.
    const std::string label = r.group == "migration" ? "migration v" + std::to_string(r.version) : r.name;
    if (std::find(cases.begin(), cases.end(), label) == cases.end()) cases.push_back(label);
    sizes.insert(r.dossierMiB);
    // A later row with the same label and size replaces the earlier one. The pointers refer into
    // `rows`, which outlives the map.
    bars[{label, r.dossierMiB}] = &r;
    // `top` has to stand first: a comparison with NaN is false, so a throughput that was not
    // measured then never replaces it.
    top = std::max({top, r.WriteMiBPerSecond(), r.PlainWriteMiBPerSecond()});
  }
  // The axis ends at the next multiple of the power of ten below the maximum: for 347 the step is
  // 100 and the axis ends at 400.
  const double step = std::pow(10, std::floor(std::log10(top)));
  const double axisTop = std::ceil(top / step) * step;

  const char* colours[] = {"#4e79a7", "#f28e2b", "#59a14f", "#e15759", "#76b7b2"};
  const int left = 60, plotHeight = 260, topMargin = 40, barWidth = 18, gap = 26;
  // Each size takes two bars side by side. Three sizes need 3 * 2 * 18 + 26 = 134 pixels, while
  // two need only 98 and get the minimum of 120.
  const int groupWidth = std::max(120, static_cast<int>(sizes.size()) * 2 * barWidth + gap);
  const int width = std::max(640, left + static_cast<int>(cases.size()) * groupWidth + 20);
  const int height = topMargin + plotHeight + 90;
  // SVG coordinates grow downwards, so zero lies at 300 and the top of the axis at 40.
  const auto y = [&](double value) { return topMargin + plotHeight - value / axisTop * plotHeight; };

  std::ostringstream svg;
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
      << "\" font-family=\"sans-serif\" font-size=\"11\">\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
      << "<text x=\"" << left << "\" y=\"18\" font-size=\"13\">Bytes produced per second (MiB/s, medians); outlined: a plain copy of the same bytes</text>\n";
  for (int i = 0; i <= 5; ++i) {
    const double value = axisTop * i / 5;
    svg << "<line x1=\"" << left << "\" x2=\"" << width - 10 << "\" y1=\"" << y(value) << "\" y2=\"" << y(value)
        << "\" stroke=\"#ddd\"/><text x=\"" << left - 6 << "\" y=\"" << y(value) + 4 << "\" text-anchor=\"end\">"
        << Number(value, 0) << "</text>\n";
  }
  for (std::size_t c = 0; c < cases.size(); ++c) {
    // The bars are centred in their group: with two sizes the first group starts at 60 + (120 -
    // 72) / 2 = 84.
    const int x0 = left + static_cast<int>(c) * groupWidth + (groupWidth - static_cast<int>(sizes.size()) * 2 * barWidth) / 2;
    int s = 0;
    for (const double size : sizes) {
      // A case without a row for this size leaves its slot empty; the slot number still advances,
      // so the other bars keep their places and colours.
      const auto bar = bars.find({cases[c], size});
      const int x = x0 + s * 2 * barWidth;
      const char* colour = colours[s % 5];
      if (bar != bars.end()) {
        const double value = bar->second->WriteMiBPerSecond();
        const double plain = bar->second->PlainWriteMiBPerSecond();
        svg << "<rect x=\"" << x << "\" y=\"" << y(value) << "\" width=\"" << barWidth - 2 << "\" height=\""
            << y(0) - y(value) << "\" fill=\"" << colour << "\"><title>" << Escaped(cases[c]) << ", "
            << Number(size, 0) << " MiB: " << Number(value, 0) << " MiB/s</title></rect>\n";
        svg << "<rect x=\"" << x + barWidth - 2 << "\" y=\"" << y(plain) << "\" width=\"" << barWidth - 4
            << "\" height=\"" << y(0) - y(plain) << "\" fill=\"none\" stroke=\"" << colour << "\"><title>plain copy: "
            << Number(plain, 0) << " MiB/s</title></rect>\n";
      }
      ++s;
    }
    // The case's name under its bars, its first word on one line and the rest on the next.
    const int middle = x0 + static_cast<int>(sizes.size()) * barWidth;
    const std::size_t space = cases[c].find(' ');
    // For a label without a space, `space` is npos and the whole label becomes the first line.
    const std::string first = cases[c].substr(0, space);
    const std::string rest = space == std::string::npos ? std::string() : cases[c].substr(space + 1);
    svg << "<text x=\"" << middle << "\" y=\"" << y(0) + 16 << "\" text-anchor=\"middle\">" << Escaped(first)
        << "</text><text x=\"" << middle << "\" y=\"" << y(0) + 30 << "\" text-anchor=\"middle\">" << Escaped(rest)
        << "</text>\n";
  }
  int s = 0;
  for (const double size : sizes) {
    // Legend entries follow the same ascending order and colour index as the bars, so the two
    // loops must stay in step.
    const int x = left + s * 130;
    svg << "<rect x=\"" << x << "\" y=\"" << height - 18 << "\" width=\"12\" height=\"12\" fill=\"" << colours[s % 5]
        << "\"/><text x=\"" << x + 16 << "\" y=\"" << height - 8 << "\">dossier of " << Number(size, 0)
        << " MiB</text>\n";
    ++s;
  }
  svg << "</svg>\n";
  // The file is opened only once the whole chart has been built in memory.
  std::ofstream out(path);
  out << svg.str();
  if (!out) throw std::runtime_error("cannot write '" + path + "'");
}

}  // namespace du::bench
