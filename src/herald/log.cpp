/*
 * Formats each event into one line with UTC time and process id and sends it to the file
 * descriptor and, if asked, to standard error; both targets are process-wide state set by opening
 * the log.
 */
#include "herald/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <ctime>

namespace cv::herald {
namespace {

int g_fd = -1;
bool g_stderr = false;

}  // namespace

void OpenHeraldLog(const std::string& path, bool toStderr) {
    CloseHeraldLog();
    g_stderr = toStderr;
    // A failed open leaves -1 here, and HeraldLog then skips the file without an error.
    g_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
}

void CloseHeraldLog() {
    if (g_fd >= 0) ::close(g_fd);
    g_fd = -1;
}

void HeraldLog(const char* format, ...) {
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    // Larger than text, so a message cut at 2047 bytes still gets its prefix and newline.
    char line[2200];
    int n = std::snprintf(line, sizeof line, "%04d-%02d-%02d %02d:%02d:%02d [%d] %s\n",
                          tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                          tm.tm_sec, static_cast<int>(::getpid()), text);
    if (n <= 0) return;
    size_t len = std::min(static_cast<size_t>(n), sizeof line - 1);
    // One write per line, so lines of processes running at once never interleave.
    if (g_fd >= 0 && ::write(g_fd, line, len) < 0) {
    }
    if (g_stderr) std::fwrite(line, 1, len, stderr);
}

}  // namespace cv::herald
