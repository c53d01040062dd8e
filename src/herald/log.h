// The herald's log: one line per event with its UTC time, appended to herald.log in the
// state folder and, with --verbose, written to standard error.
#pragma once

#include <string>
#include <string_view>

#include "cvutil/cvu_text.h"

namespace cv::herald {

void OpenHeraldLog(const std::string& path, bool toStderr);
void CloseHeraldLog();

// printf-style; pass outside text through Printable.
void HeraldLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace cv::herald
