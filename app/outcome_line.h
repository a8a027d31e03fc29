// The one line that tells what a run did to its dossier, in the user's language.
#pragma once

#include <string>

#include "run/migration.h"

namespace du {

// For example "ABC: updated from version 62 to 171, 37 files converted, 12 removed, 0.4 s".
std::string OutcomeLine(const std::string& code, const RunReport& report, double seconds);

// Seconds with one decimal and a point, whatever the locale: "0.4".
std::string SecondsText(double seconds);

}  // namespace du
