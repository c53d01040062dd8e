#include "cvutil/cvu_log.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace cv {
namespace {

FILE* g_logFile = nullptr;
bool g_debugOutput = false;

std::string FormatV(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0) return std::string();
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), format, args);
    return std::string(buf.data(), static_cast<size_t>(n));
}

}  // namespace

void LogText(const std::string& text) {
    if (g_debugOutput) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    }
    if (g_logFile) {
        std::fwrite(text.data(), 1, text.size(), g_logFile);
        std::fflush(g_logFile);  // written through, so a crash keeps every line
    }
}

void LogMessage(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatV(format, args);
    va_end(args);
    LogText(text);
}

bool OpenLogFile(const std::string& path) {
    CloseLogFile();
    g_logFile = std::fopen(path.c_str(), "wb");
    return g_logFile != nullptr;
}

void CloseLogFile() {
    if (g_logFile) std::fclose(g_logFile);
    g_logFile = nullptr;
}

bool LogFileIsOpen() {
    return g_logFile != nullptr;
}

void SetDebugOutput(bool toStderr) {
    g_debugOutput = toStderr;
}
bool DebugOutputEnabled() {
    return g_debugOutput;
}

void Trace(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatV(format, args);
    va_end(args);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

}  // namespace cv
