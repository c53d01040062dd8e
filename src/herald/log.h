// The herald's log: one line per event with its UTC time, appended to herald.log in the
// state folder and, with --verbose, written to standard error.
#pragma once

#include <string>
#include <string_view>

namespace cv::herald {

void OpenHeraldLog(const std::string& path, bool toStderr);
void CloseHeraldLog();

// printf-style; pass outside text through Printable.
void HeraldLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Outside text fit for one log line: control characters and bytes above 0x7E as \xNN,
// cut at 200 characters.
std::string Printable(std::string_view text);

}  // namespace cv::herald
