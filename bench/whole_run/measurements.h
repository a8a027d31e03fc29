// The measurements of the benchmark, each giving lines of results.
#pragma once

#include <string>
#include <vector>

#include "whole_run/results.h"
#include "whole_run/sample_dossiers.h"

namespace du::bench {

struct BenchSetup {
  std::string updateExe;
  std::string sampleExe;
  std::string work;  // a scratch folder, ending with "/"
  int runs = 7;      // runs per figure; the median counts
  double settleSeconds = 0.5;  // the pause before each timed run of a large file or dossier
  std::string baselineExe;     // another dossier-update whose backup is timed beside this one's; empty: none
};

// Each copy scheme on the largest file it converts in these dossiers, against a plain copy
// of the same file and of the file it produced.
std::vector<ResultRow> MeasureCopySchemes(const BenchSetup& setup, const SampleDossier& oldest,
                                          const SampleDossier& recent, double dossierMiB);

// The whole update of the dossier by the dossier-update executable, against a plain copy of
// every file it produced (flushed at once), with its peak memory; and one run in-process that
// counts its reads, writes, flushes and deletions.
std::vector<ResultRow> MeasureMigration(const BenchSetup& setup, const SampleDossier& dossier, double dossierMiB);

// The update with --backup into a folder of the dossier's own file system, `cp -a` of the
// dossier folder followed by the update, and a plain flushed copy of the files the update
// keeps followed by the update, each against the update alone (its ratio); with a baseline,
// its update with --backup too, in turn with the others.
std::vector<ResultRow> MeasureBackup(const BenchSetup& setup, const SampleDossier& dossier, double dossierMiB);

// What one small dossier costs, run `runs` times: the whole run as a child process, the start
// of a process alone, and, in-process, the flushes and the conversion work.
std::vector<ResultRow> MeasureSmallDossier(const BenchSetup& setup, const SampleDossier& dossier, int runs);

// The check (--check) of the dossier by the dossier-update executable, its median time and
// its peak memory against the 64 MiB goal; `subject` tells the dossier. The check must find
// that the update would run to its end (exit status 0 or 2).
ResultRow MeasureCheck(const BenchSetup& setup, const SampleDossier& dossier, double dossierMiB, const std::string& subject);

// The check of small version-0 dossiers, each holding one file grown to `fileMiB`: a file
// converted, a file rewritten in place, the header, and the customers re-cut in place (as
// large as their 16-bit count allows).
std::vector<ResultRow> MeasureCheckOfLargeFiles(const BenchSetup& setup, int fileMiB);

// `dossiers` small dossiers of one base folder updated by one batch (--all, a job per core)
// against the same dossiers updated one process after the other, shared among the cores.
std::vector<ResultRow> MeasureBatch(const BenchSetup& setup, int dossiers, int version, int records);

}  // namespace du::bench
