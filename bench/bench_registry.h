// The groups of Google Benchmark cases of dossier-bench-records.
#pragma once

#include <string>

namespace du {

// Per-record steps over blocks of records in memory.
void RegisterRecordSteps();

// Whole family conversions, and whole updates, on sample dossiers in `folder` (a memory file
// system where there is one): the per-record work of every family with the copy engine around
// it, without a disk.
void RegisterFamilies(const std::string& folder);

}  // namespace du
