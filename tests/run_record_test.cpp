// The run's record for administrators: the local time it is stamped with, and the log that a
// run appends to as each dossier ends.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>

#include "base/local_time.h"
#include "tests/test_support.h"

namespace du::test {
namespace {

// A time zone for the programs and calls of one test, put back afterwards.
class TimeZone {
 public:
  explicit TimeZone(const std::string& zone) : variable_("TZ", zone) { ::tzset(); }

 private:
  // Destroyed last: the zone is read again once the variable is put back.
  struct ReadAgain {
    ~ReadAgain() { ::tzset(); }
  } readAgain_;
  EnvironmentVariable variable_;
};

TEST(LocalTime, GivesTheLocalTimeWithTheZonesOffsetAtThatMoment) {
  // 2026-07-01 10:20:30 UTC, then the same in winter.
  const auto summer = std::chrono::system_clock::from_time_t(1782901230);
  const auto winter = std::chrono::system_clock::from_time_t(1782901230 - 182 * 86400);
  const struct {
    std::string zone;
    std::string summer;
    std::string winter;
  } cases[] = {
      {"UTC0", "2026-07-01T10:20:30+00:00", "2025-12-31T10:20:30+00:00"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", "2026-07-01T12:20:30+02:00", "2025-12-31T11:20:30+01:00"},
      {"<-0330>3:30", "2026-07-01T06:50:30-03:30", "2025-12-31T06:50:30-03:30"},
      {"<+0545>-5:45", "2026-07-01T16:05:30+05:45", "2025-12-31T16:05:30+05:45"},
  };
  for (const auto& c : cases) {
    const TimeZone zone(c.zone);
    EXPECT_EQ(LocalTimeText(summer), c.summer) << c.zone;
    EXPECT_EQ(LocalTimeText(winter), c.winter) << c.zone;
  }
}

}  // namespace
}  // namespace du::test
