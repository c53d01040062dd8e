// A received banner as the console shows it: the MNG read and decoded up to its first
// frame by the banner sprite, then played on for a few dozen ticks of the main loop
// (each waiting timer cut short, the virtual clock moved on), every frame drawn onto a
// screen-sized surface, plain and blended.
#include <cstdint>
#include <string>

#include "cvdx/cvdx_advert.h"
#include "cvdx/cvdx_dd.h"
#include "fuzz/fuzz_env.h"

namespace banner_harness {

constexpr int kScreenW = 700, kScreenH = 300;
// Enough to walk through loops and several frames; the cost of a frame is bounded by
// the canvas, which the sprite bounds.
constexpr int kTicks = 40;

}  // namespace banner_harness

using namespace banner_harness;

namespace cvfuzz {

int RunBanner(const uint8_t* data, size_t size) {
    auto& headless = cvfuzz::Headless();
    static const std::string dir = cvfuzz::ScratchDir("banner");
    FUZZ_CHECK(WriteBytes(dir + "advert.mng", {data, size}));

    cv::AdvertSprite s;
    if (!s.Create(kScreenW / 2.0f, kScreenH / 2.0f, 0, cv::kSpriteScreenFixed, dir + "advert"))
        return 0;
    FUZZ_CHECK(s.width >= 1 && s.width <= cv::kAdvertMaxSide);
    FUZZ_CHECK(s.frameHeight >= 1 && s.frameHeight <= cv::kAdvertMaxSide);
    auto screen = cv::CVDX_CreateSurface(kScreenW, kScreenH);
    FUZZ_CHECK(screen != nullptr);
    for (int tick = 0; tick < kTicks; ++tick) {
        s.startDelay = 0;
        headless.WaitEvent(30);
        if (tick % 2) {
            s.opacity = 128;
            s.flags |= cv::kSpriteBlended;
        } else {
            s.flags &= ~cv::kSpriteBlended;
        }
        s.Draw(*screen);
        FUZZ_CHECK(s.Refreshes() >= 0);
    }
    return 0;
}

}  // namespace cvfuzz

CVFUZZ_ENTRY(cvfuzz::RunBanner)
