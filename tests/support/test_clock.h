// A fixed wall-clock time for tests that depend on the hour (night pictures, weather).
#pragma once

#include <ctime>

namespace cv::test {

// 2026-06-21 (midsummer) at the given hour and minute, UTC.
inline std::time_t ClockAt(int hour, int minute = 0) {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 5;
    t.tm_mday = 21;
    t.tm_hour = hour;
    t.tm_min = minute;
    return timegm(&t);
}

}  // namespace cv::test
