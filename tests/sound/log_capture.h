// Captures what the code under test logs, through the log file.
#pragma once

#include <string>

#include "cvutil/cvu_log.h"
#include "support/run_game.h"

namespace soundtest {

class LogCapture {
public:
    explicit LogCapture(const std::string& name)
        : path_(cvtest::TempDir("log_" + name) + "capture.log") {
        cv::OpenLogFile(path_);
    }
    ~LogCapture() { cv::CloseLogFile(); }
    // Everything logged so far.
    std::string Text() const { return cvtest::ReadFile(path_); }

private:
    std::string path_;
};

}  // namespace soundtest
