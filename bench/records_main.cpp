// dossier-bench-records: Google Benchmark timings of the per-record steps of the copies and
// of whole family conversions without a disk. Takes the usual --benchmark_* options.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "bench_registry.h"

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // The family cases write their dossiers to memory when the machine has /dev/shm.
  const std::filesystem::path memory = std::filesystem::is_directory("/dev/shm") ? "/dev/shm"
                                                                                  : std::filesystem::temp_directory_path();
  const std::string folder = (memory / ("dossier-bench-" + std::to_string(::getpid()))).string() + "/";
  du::RegisterRecordSteps();
  du::RegisterFamilies(folder);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(folder);
  return 0;
}
