// What the fuzz targets share: a private scratch folder per process, the installation
// and user directories inside it, and small whole-file helpers.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

#include "cvdx/cvdx_dd.h"
#include "platform/platform_headless.h"

namespace cvfuzz {

// The one headless platform of the process (the one installed already, if headless)
// with its 700 x 300 window and display; the tests replay several targets in one
// process, so they share it.
inline cv::platform::HeadlessPlatform& Headless() {
    static cv::platform::HeadlessPlatform* headless = [] {
        auto* h = cv::platform::Installed()
                      ? dynamic_cast<cv::platform::HeadlessPlatform*>(&cv::platform::Get())
                      : nullptr;
        if (!h) {
            auto p = std::make_unique<cv::platform::HeadlessPlatform>();
            h = p.get();
            cv::platform::Install(std::move(p));
        }
        cv::platform::Get().CreateGameWindow("fuzz", 700, 300);
        cv::CVDX_InitDDraw(700, 300, cv::platform::PixelLayout::RGB32, 1);
        return h;
    }();
    return *headless;
}

// $CV_FUZZ_TMP (default /tmp)/cv_fuzz_<name>_<pid>/, created once; removed at exit so
// parallel jobs leave nothing behind. A long campaign puts it in memory (/dev/shm): the
// targets that save files flush them to disk on every input.
inline const std::string& ScratchDir(const char* name) {
    static const std::string dir = [name] {
        const char* root = std::getenv("CV_FUZZ_TMP");
        std::string d = std::string(root && *root ? root : "/tmp") + "/cv_fuzz_" + name + "_" +
                        std::to_string(getpid()) + "/";
        std::filesystem::create_directories(d);
        static struct Remover {
            std::string path;
            ~Remover() {
                std::error_code ec;
                std::filesystem::remove_all(path, ec);
            }
        } remover{d};
        return d;
    }();
    return dir;
}

inline bool WriteBytes(const std::string& path, std::span<const uint8_t> bytes) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// A property every input must keep. In a fuzz target a broken one fails the input the
// way a sanitizer report would (libFuzzer keeps it as a crash); where the tests replay
// the saved cases (CVFUZZ_NO_ENTRY) it throws, so the case fails by name.
struct CheckFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};
#ifdef CVFUZZ_NO_ENTRY
#define CVFUZZ_ENTRY(run)
inline void CheckAt(bool condition, const char* what) {
    if (!condition) throw CheckFailed(what);
}
#else
#define CVFUZZ_ENTRY(run)                                                     \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { \
        return run(data, size);                                               \
    }
inline void CheckAt(bool condition, const char*) {
    if (!condition) __builtin_trap();
}
#endif
#define CV_FUZZ_STR2(x) #x
#define CV_FUZZ_STR(x) CV_FUZZ_STR2(x)
// FUZZ_CHECK(condition): the condition and its line go into the failure.
#define FUZZ_CHECK(condition) \
    ::cvfuzz::CheckAt((condition), __FILE__ ":" CV_FUZZ_STR(__LINE__) ": " #condition)

}  // namespace cvfuzz
