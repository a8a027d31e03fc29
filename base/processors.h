// How many processors this process may run on.
#pragma once

namespace du {

// The processors this process may use: those of its affinity mask (Linux: sched_getaffinity,
// which `taskset` and containers narrow; Windows: the process's affinity mask), else those of
// the machine; at least 1.
unsigned ProcessorsOfThisProcess();

}  // namespace du
