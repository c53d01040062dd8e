// Presenting a frame at scale 2 and 3: our whole-number scaling of the 700 x 300 picture
// into a window-sized surface, beside SDL's scaled copy of the same surfaces, for a
// whole frame and for a quarter of it (what a part of the screen that moves costs).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/frame_scale.h"

namespace {

struct Surfaces {
    SDL_Surface* src = nullptr;
    SDL_Surface* dst = nullptr;
    explicit Surfaces(int scale) {
        src = SDL_CreateRGBSurfaceWithFormat(0, 700, 300, 32, SDL_PIXELFORMAT_RGB888);
        dst =
            SDL_CreateRGBSurfaceWithFormat(0, 700 * scale, 300 * scale, 32, SDL_PIXELFORMAT_RGB888);
        auto* p = static_cast<uint32_t*>(src->pixels);
        for (int i = 0; i < 700 * 300; ++i) p[i] = static_cast<uint32_t>(i * 2654435761u);
    }
    ~Surfaces() {
        SDL_FreeSurface(src);
        SDL_FreeSurface(dst);
    }
};

cv::platform::FrameRect Part(int64_t quarter) {
    return quarter ? cv::platform::FrameRect{175, 75, 525, 225}
                   : cv::platform::FrameRect{0, 0, 700, 300};
}

void BM_ScaleOurs(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    Surfaces s(scale);
    const cv::platform::FrameRect r = Part(state.range(1));
    for (auto _ : state) {
        cv::platform::ScalePart(static_cast<const uint8_t*>(s.src->pixels), s.src->pitch,
                                static_cast<uint8_t*>(s.dst->pixels), s.dst->pitch, 4, r, scale);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ScaleOurs)->ArgsProduct({{2, 3}, {0, 1}})->Unit(benchmark::kMicrosecond);

void BM_ScaleSdl(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    Surfaces s(scale);
    const cv::platform::FrameRect r = Part(state.range(1));
    SDL_Rect from{r.left, r.top, r.right - r.left, r.bottom - r.top};
    for (auto _ : state) {
        SDL_Rect to{r.left * scale, r.top * scale, from.w * scale, from.h * scale};
        SDL_BlitScaled(s.src, &from, s.dst, &to);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ScaleSdl)->ArgsProduct({{2, 3}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
