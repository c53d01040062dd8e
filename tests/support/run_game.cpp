#include "support/run_game.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace cvtest {

namespace {

// ctest runs every test case as a process of its own, several at once: each process gets
// folders of its own, removed when its tests have passed and kept for a look otherwise.
std::vector<std::string>& MadeDirs() {
    static std::vector<std::string> dirs;
    return dirs;
}

void RemoveMadeDirs() {
    const auto* unit = ::testing::UnitTest::GetInstance();
    if (!unit || !unit->Passed()) return;
    std::error_code ec;
    for (const auto& d : MadeDirs()) std::filesystem::remove_all(d, ec);
}

}  // namespace

namespace {

std::string TempDirIn(const std::string& base, const std::string& name) {
    std::string dir = base + "/" + name + "." + std::to_string(::getpid()) + "/";
    static std::once_flag once;
    // The list is made before the handler is registered, so that it is destroyed only
    // after the handler has run.
    std::call_once(once, [] {
        MadeDirs();
        std::atexit(RemoveMadeDirs);
    });
    if (std::find(MadeDirs().begin(), MadeDirs().end(), dir) == MadeDirs().end())
        MadeDirs().push_back(dir);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir, ec);
    return dir;
}

}  // namespace

std::string TempDir(const std::string& name) {
    return TempDirIn(CV_TEST_TMP, name);
}

std::string MemoryTempDir(const std::string& name) {
    std::error_code ec;
    const bool shm =
        std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0;
    return shm ? TempDirIn("/dev/shm", "tiltmatch_" + name) : TempDir(name);
}

void WriteFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
}

std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

bool FileExists(const std::string& path) {
    return std::filesystem::exists(path);
}

RunResult RunGame(const std::vector<std::string>& args, const std::string& workDir,
                  const std::vector<std::string>& extraEnv, int timeoutSeconds) {
    std::string dir = workDir.empty() ? TempDir("run") : workDir;
    std::string outPath = dir + "stdout.txt", errPath = dir + "stderr.txt";
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        int o = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(o, 1);
        dup2(e, 2);
        for (const auto& kv : extraEnv) putenv(strdup(kv.c_str()));
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(CV_TILTMATCH_EXE));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(CV_TILTMATCH_EXE, argv.data());
        _exit(127);
    }
    RunResult r;
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    for (;;) {
        pid_t w = waitpid(pid, &status, WNOHANG);
        if (w == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(status)) r.exitCode = static_cast<signed char>(WEXITSTATUS(status));
    r.out = ReadFile(outPath);
    r.err = ReadFile(errPath);
    return r;
}

RunResult RunHeadless(const std::string& script, const std::string& userDir,
                      const std::vector<std::string>& extraArgs, const std::string& extraSettings,
                      int timeoutSeconds) {
    WriteFile(userDir + "settings.ini",
              "[Corvane Tiltmatch!]\nInstallDir = " CV_BASE_DIR "\nUserDir = " + userDir + "\n" +
                  extraSettings);
    WriteFile(userDir + "script.txt", script);
    std::vector<std::string> args = {"--headless", "--settings", userDir + "settings.ini",
                                     "--script", userDir + "script.txt"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    return RunGame(args, userDir, {}, timeoutSeconds);
}

}  // namespace cvtest
