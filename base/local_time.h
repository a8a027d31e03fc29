// The local time of a moment as people and programs read it in a report or a log.
#pragma once

#include <chrono>
#include <string>

namespace du {

// "2026-12-18T09:30:05+01:00": ISO 8601, to the second, in the system's time zone, with the
// offset from UTC that held at that moment ("+00:00" in UTC).
std::string LocalTimeText(std::chrono::system_clock::time_point moment);

}  // namespace du
