// Shared set-up of the engine tests: a headless display of a chosen layout.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cvdx/cvdx_dd.h"
#include "cvutil/cvu_paths.h"
#include "platform/platform_headless.h"
#include "support/run_game.h"

namespace cv::test {

inline const platform::PixelLayout kAllLayouts[] = {
    platform::PixelLayout::RGB32,  platform::PixelLayout::BGR32,  platform::PixelLayout::RGB565,
    platform::PixelLayout::BGR565, platform::PixelLayout::RGB555, platform::PixelLayout::BGR555};

inline const char* LayoutName(platform::PixelLayout l) {
    static const char* names[] = {"32RGB", "32BGR", "565RGB", "565BGR", "555RGB", "555BGR"};
    return names[static_cast<int>(l)];
}

// Opens a headless 700 x 300 display; closes it again at the end of the test.
class HeadlessDisplay {
public:
    explicit HeadlessDisplay(platform::PixelLayout layout = platform::PixelLayout::RGB32,
                             const std::string& userDir = "") {
        auto p = std::make_unique<platform::HeadlessPlatform>();
        headless_ = p.get();
        platform::Install(std::move(p));
        platform::Get().CreateGameWindow("test", 700, 300);
        if (!userDir.empty()) SetUserDir(userDir);
        result_ = CVDX_InitDDraw(700, 300, layout, 1);
    }
    ~HeadlessDisplay() {
        CVDX_FreeDDraw();
        platform::Get().DestroyGameWindow();
        platform::Uninstall();
    }
    int Result() const { return result_; }
    platform::HeadlessPlatform& Headless() { return *headless_; }

private:
    platform::HeadlessPlatform* headless_ = nullptr;
    int result_ = -1;
};

}  // namespace cv::test
