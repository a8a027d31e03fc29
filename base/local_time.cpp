#include "base/local_time.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace du {
namespace {

// The calendar fields of `seconds` in the local time zone, and how far ahead of UTC it is.
struct LocalFields {
  std::tm fields{};
  long offsetSeconds = 0;
};

#ifdef _WIN32
LocalFields LocalFieldsOf(std::time_t seconds) {
  LocalFields local;
  ::localtime_s(&local.fields, &seconds);
  // The local fields read as if they were UTC, less the moment itself: the zone's offset.
  std::tm copy = local.fields;
  local.offsetSeconds = static_cast<long>(::_mkgmtime(&copy) - seconds);
  return local;
}
#else
LocalFields LocalFieldsOf(std::time_t seconds) {
  LocalFields local;
  ::localtime_r(&seconds, &local.fields);
  local.offsetSeconds = local.fields.tm_gmtoff;
  return local;
}
#endif

}  // namespace

std::string LocalTimeText(std::chrono::system_clock::time_point moment) {
  const LocalFields local = LocalFieldsOf(std::chrono::system_clock::to_time_t(moment));
  const std::tm& t = local.fields;
  const long offsetMinutes = std::labs(local.offsetSeconds) / 60;
  std::array<char, 64> text{};
  std::snprintf(text.data(), text.size(), "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", t.tm_year + 1900, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, local.offsetSeconds < 0 ? '-' : '+', offsetMinutes / 60,
                offsetMinutes % 60);
  return text.data();
}

}  // namespace du
