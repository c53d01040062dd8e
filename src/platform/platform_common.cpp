/*
 * Keeps the one installed backend for the layers above and supplies the clock conversion and
 * termination flag that backends share. Install has to run before Get, which dereferences the
 * pointer as it is.
 */
#include <signal.h>

#include "platform/platform.h"

namespace cv::platform {
namespace {

std::unique_ptr<Platform> g_backend;
// The handler may interrupt any instruction, so it does nothing but store to this flag, and
// TerminationRequested reads it later.
volatile sig_atomic_t g_terminate = 0;

void OnTerminationSignal(int) {
    g_terminate = 1;
}

// tm counts years from 1900 and months from 0, so 126 and 0 become 2026 and 1.
CalendarTime FromTm(const std::tm& t) {
    CalendarTime c;
    c.year = t.tm_year + 1900;
    c.month = t.tm_mon + 1;
    c.day = t.tm_mday;
    c.hour = t.tm_hour;
    c.minute = t.tm_min;
    c.second = t.tm_sec;
    c.weekday = t.tm_wday;
    return c;
}

}  // namespace

Platform& Get() {
    return *g_backend;
}
bool Installed() {
    return g_backend != nullptr;
}
void Install(std::unique_ptr<Platform> backend) {
    g_backend = std::move(backend);
}
void Uninstall() {
    g_backend.reset();
}

CalendarTime Platform::LocalTime() {
    std::time_t now = fixedClock_ ? *fixedClock_ : std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return FromTm(t);
}

CalendarTime Platform::UtcTime() {
    std::time_t now = fixedClock_ ? *fixedClock_ : std::time(nullptr);
    std::tm t{};
    gmtime_r(&now, &t);
    return FromTm(t);
}

void InstallTerminationHandlers() {
    struct sigaction sa {};
    sa.sa_handler = OnTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

bool TerminationRequested() {
    return g_terminate != 0;
}

}  // namespace cv::platform
