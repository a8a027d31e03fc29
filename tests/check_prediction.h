// The check's prediction held against the update itself.
#pragma once

#include <string>
#include <vector>

#include "run/dossier_check.h"

#include "tests/test_support.h"

namespace du::test {

// Checks dossier `code` of `base` in-process (which must change nothing under `base`), then
// runs the update as a child process and expects the folder it leaves to be the one the check
// predicted, name for name and length for length, and the update to fail exactly when the
// check found a blocker. Returns the update's result.
RunResult ExpectCheckPredictsUpdate(const std::string& code, const std::string& base, const std::string& what);

// The warning lines that a run of dossier `code` that updated or created the dossier would
// print for what `report` found: the check's warnings but the one of free space, which only
// the check tells beforehand.
std::vector<std::string> RunWarningLines(const std::string& code, const CheckReport& report);

// The lines of `errorOutput` that are warnings of the run of dossier `code`.
std::vector<std::string> WarningLinesIn(const std::string& errorOutput, const std::string& code);

// Runs the update of dossier "ABC" of `base` in-process and stops it, as a killed process
// would, just after the commit has put its first file in place.
void CrashDuringCommit(const std::string& base);

}  // namespace du::test
