// The processors a process may use are those of its affinity mask, not the machine's.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sched.h>
#endif

#include <cstddef>

#include "base/processors.h"

namespace du {
namespace {

#ifndef _WIN32
TEST(Processors, AreThoseOfTheAffinityMask) {
  cpu_set_t all;
  ASSERT_EQ(::sched_getaffinity(0, sizeof(all), &all), 0);
  EXPECT_EQ(ProcessorsOfThisProcess(), static_cast<unsigned>(CPU_COUNT(&all)));
  // Narrowed to one processor (as `taskset -c N` does), it says one, whatever the machine has.
  std::size_t first = 0;
  while (!CPU_ISSET(first, &all)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(::sched_setaffinity(0, sizeof(one), &one), 0);
  const unsigned narrowed = ProcessorsOfThisProcess();
  ASSERT_EQ(::sched_setaffinity(0, sizeof(all), &all), 0);
  EXPECT_EQ(narrowed, 1U);
}
#endif

}  // namespace
}  // namespace du
