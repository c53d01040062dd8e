// The game's log: one text file plus the debugger output (standard error).
#pragma once

#include <string>

namespace cv {

// printf-style; the format carries its own line ends. Pass outside text (file names,
// player text) as arguments, never as the format.
void LogMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes text unchanged, with no formatting at all.
void LogText(const std::string& text);

// Opens (and empties) the log file. Until it is open, lines reach only the debugger output.
bool OpenLogFile(const std::string& path);
void CloseLogFile();
bool LogFileIsOpen();

// Where "debugger output" goes: standard error when enabled (--verbose or headless).
void SetDebugOutput(bool toStderr);
bool DebugOutputEnabled();

// Trace lines for tests and debugging: standard error only, never the log file.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace cv
