// Runs the game binary as a whole process for tests, capturing its output and exit code.
#pragma once

#include <string>
#include <vector>

namespace cvtest {

struct RunResult {
    int exitCode = -1000;  // the status the shell would see, or -1000 when killed
    std::string out;
    std::string err;
};

// A fresh, empty folder under the build's test area, this process's own (several test
// processes run at once); removed at exit when every test of the process passed.
std::string TempDir(const std::string& name);
// The same in memory (/dev/shm) where there is one, for tests that write and sync many
// small files and whose subject is not what survives a power cut.
std::string MemoryTempDir(const std::string& name);

void WriteFile(const std::string& path, const std::string& text);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);

// Runs tiltmatch with args, in workDir (default: a temp dir). extraEnv entries are NAME=VALUE.
RunResult RunGame(const std::vector<std::string>& args, const std::string& workDir = "",
                  const std::vector<std::string>& extraEnv = {}, int timeoutSeconds = 120);

// A headless run from a script text, with a settings file whose UserDir is userDir.
// Returns the result; the log is then userDir + "Tiltmatch.log".
// A run may take up to timeoutSeconds (long scripts under the sanitizers need more).
RunResult RunHeadless(const std::string& script, const std::string& userDir,
                      const std::vector<std::string>& extraArgs = {},
                      const std::string& extraSettings = "", int timeoutSeconds = 120);

}  // namespace cvtest
