// The command line of tiltmatch-herald: deliver, maildir, flush and the operator's
// status, players, matches, show and resend.
#pragma once

#include <string>
#include <vector>

namespace cv::herald {

// sysexits
constexpr int kExitOk = 0;
constexpr int kExitUsage = 64;
constexpr int kExitNotMail = 65;
constexpr int kExitTempFail = 75;

int RunHerald(const std::vector<std::string>& args);

}  // namespace cv::herald
