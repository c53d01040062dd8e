// Our colour-keyed, additive and opacity blits and a frame of 100 sprites, timed against
// SDL2's software blitter on the same pixels in the same run. Prints one ratio line per
// pair: "ratio NAME ours/sdl X.XX" (below 1: ours is faster); the opacity blits also
// against the kernels written one pixel at a time ("ratio NAME ours/reference").
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "cvdx/cvdx_dd.h"
#include "cvdx/cvdx_kernels.h"
#include "cvdx/cvdx_sprite.h"
#include "cvdx/cvdx_texture.h"
#include "engine/kernel_reference.h"
#include "engine/sprite_scene.h"

namespace {

using namespace cv;

constexpr int kSprite = 64;
constexpr int kSprites = 100;
constexpr int kOpacity = 128;

struct Scene {
    std::unique_ptr<Surface> back, background, ball, glow;
    SDL_Surface* sdlBack = nullptr;
    SDL_Surface* sdlBackground = nullptr;
    SDL_Surface* sdlBall = nullptr;
    SDL_Surface* sdlBallRle = nullptr;
    SDL_Surface* sdlGlow = nullptr;
    SDL_Surface* sdlGlowNoKey = nullptr;  // SDL's fast additive path, magenta added too
    SDL_Surface* sdlBallAlpha = nullptr;  // keyed, alpha-modulated
    // The same ball and back buffer in RGB565.
    std::unique_ptr<Surface> back16, ball16;
    SDL_Surface* sdlBack16 = nullptr;
    SDL_Surface* sdlBallAlpha16 = nullptr;
    // Top-left corners in the SDL x, y, width, height form. Both frame benchmarks draw from these
    // positions, so the two sides cover the same pixels.
    SDL_Rect at[kSprites];

    Scene() {
        // Must come before any surface is created: CVDX_CreateSurface takes no format, and Wrap
        // below copies these surfaces as 32-bit pixels.
        CVDX_SelectPixelFormat(CVDX_FormatOf(platform::PixelLayout::RGB32));
        back = CVDX_CreateSurface(700, 300);
        background = CVDX_CreateSurface(700, 300);
        CVDX_GradientFill(*background, 40, 60, 160, 200, 220, 255);
        TextureSet& set = test::MakeTestSet("bench");
        // x + y varies the colour from pixel to pixel. It reaches at most 126, so the blue byte
        // goes from 0x20 to at most 0x9E and never carries into green.
        set.Add(test::MakeStrip("ball", kSprite, kSprite, 1, [](int x, int y, int) {
            return test::Ball(x, y, kSprite, 0xE03020u + uint32_t(x + y));
        }));
        set.Add(test::MakeStrip("glow", kSprite, kSprite, 1, [](int x, int y, int) {
            uint32_t v = test::Ball(x, y, kSprite, 0x402010u);
            // Key pixels are passed through unchanged, since adding even 0x010000 to 0xFF00FF
            // would stop them matching the key. For a pixel of 0x402010 the red byte climbs from
            // 0x40 on row 0 to 0x7F on row 63.
            return v == 0xFF00FFu ? v : v + uint32_t(y) * 0x010000u;
        }));
        ball = Upload("ball");
        glow = Upload("glow");
        // The positions run from -16 to 651 across and from -16 to 251 down, so some sprites stick
        // out over an edge and the frame timings include clipping. Sprite 7, for example, gets x =
        // 679 % 668 - 16 = -5 and y = 371 % 268 - 16 = 87.
        for (int i = 0; i < kSprites; ++i)
            at[i] = {(i * 97) % (700 - kSprite / 2) - kSprite / 4,
                     (i * 53) % (300 - kSprite / 2) - kSprite / 4, kSprite, kSprite};
        sdlBack = Wrap(*back);
        sdlBackground = Wrap(*background);
        sdlBall = Wrap(*ball);
        // Key, RLE flag, blend mode and alpha are settings of an SDL surface, so each SDL variant
        // needs its own copy of the sprite.
        sdlBallRle = Wrap(*ball);
        sdlGlow = Wrap(*glow);
        sdlGlowNoKey = Wrap(*glow);
        SDL_SetSurfaceBlendMode(sdlGlowNoKey, SDL_BLENDMODE_ADD);
        SDL_SetColorKey(sdlBall, SDL_TRUE, 0xFF00FF);
        // With RLE, SDL encodes the sprite as runs and skips the keyed stretches, where the plain
        // keyed surface has each pixel compared with the key.
        SDL_SetColorKey(sdlBallRle, SDL_TRUE | SDL_RLEACCEL, 0xFF00FF);
        SDL_SetColorKey(sdlGlow, SDL_TRUE, 0xFF00FF);
        SDL_SetSurfaceBlendMode(sdlGlow, SDL_BLENDMODE_ADD);
        sdlBallAlpha = Wrap(*ball);
        SDL_SetColorKey(sdlBallAlpha, SDL_TRUE, 0xFF00FF);
        SDL_SetSurfaceBlendMode(sdlBallAlpha, SDL_BLENDMODE_BLEND);
        SDL_SetSurfaceAlphaMod(sdlBallAlpha, kOpacity);
        // Has to leave RGB32 selected again, because the sprites below are drawn onto the 32-bit
        // back buffer.
        Make565();
        for (int i = 0; i < kSprites; ++i) {
            auto s = std::make_unique<Sprite>();
            // Passes the middle of the rectangle, not its corner: at[0] is {-16, -16}, so the
            // first sprite is created at (16, 16).
            s->Create(static_cast<float>(at[i].x + kSprite / 2),
                      static_cast<float>(at[i].y + kSprite / 2), 1 + i % 5, 1, kSpriteKeyed,
                      "ball");
            Sprites().Add(std::move(s));
        }
        Sprites().Draw(*back);  // uploads every frame once, as a running game has
    }
    void Make565() {
        PixelFormat f = CVDX_FormatOf(platform::PixelLayout::RGB565);
        CVDX_SelectPixelFormat(f);
        back16 = std::make_unique<Surface>(700, 300, f);
        CVDX_GradientFill(*back16, 40, 60, 160, 200, 220, 255);
        ball16 = Upload("ball");
        sdlBack16 = Wrap(*back16, SDL_PIXELFORMAT_RGB565, 16);
        sdlBallAlpha16 = Wrap(*ball16, SDL_PIXELFORMAT_RGB565, 16);
        // SDL compares the key with raw pixel values of the surface, so here it must be in 565
        // form. ColourKey is therefore read while RGB565 is still selected.
        SDL_SetColorKey(sdlBallAlpha16, SDL_TRUE, ColourKey);
        SDL_SetSurfaceBlendMode(sdlBallAlpha16, SDL_BLENDMODE_BLEND);
        SDL_SetSurfaceAlphaMod(sdlBallAlpha16, kOpacity);
        CVDX_SelectPixelFormat(CVDX_FormatOf(platform::PixelLayout::RGB32));
    }
    // Builds a keyed surface from a texture in whichever pixel format is selected at the time,
    // which is how the one "ball" texture gives both a 32-bit and a 16-bit sprite. The name must
    // already be in the texture set, as the result is used straight away.
    std::unique_ptr<Surface> Upload(const char* name) {
        const Texture* t = Textures().FindTexture(NameKey(name));
        auto s = CVDX_CreateSurface(t->width, t->height);
        CVDX_UploadImage(*s, t->pixels.data(), t->width, t->height);
        s->SetColourKey(ColourKey);
        return s;
    }
    // An SDL surface with its own copy of the same pixels, in the same layout.
    static SDL_Surface* Wrap(const Surface& s, uint32_t format = SDL_PIXELFORMAT_RGB888,
                             int bits = 32) {
        SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, s.Width(), s.Height(), bits, format);
        // Copies row by row because the two surfaces may pad their rows differently. Only the
        // visible bytes move, 64 * 4 = 256 for a 32-bit sprite row. The format and bit count
        // passed in must match the source, since nothing is converted, and the colour key has to
        // be set afterwards.
        for (int y = 0; y < s.Height(); ++y)
            std::memcpy(static_cast<uint8_t*>(out->pixels) + y * out->pitch, s.Row(y),
                        static_cast<size_t>(s.Width()) * s.Format().BytesPerPixel());
        return out;
    }
};

// Built on the first call and then shared, so what one benchmark draws stays in the back buffers
// for the next. The benchmarks call it ahead of their timed loop, which keeps the setup out of the
// results.
Scene& TheScene() {
    static Scene scene;
    return scene;
}

void BM_KeyedOurs(benchmark::State& state) {
    Scene& s = TheScene();
    const Surface& ball = *s.ball;
    for (auto _ : state) {
        CVDX_BltAt(*s.back, 300, 100, ball, nullptr, kBltKeySrc);
        // Makes the compiler assume the written pixels are read, so the blit cannot be dropped as
        // dead work.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_KeyedOurs);

// Every blit after a change of the sprite's contents: the kernel without cached runs.
void BM_KeyedOursUncached(benchmark::State& state) {
    Scene& s = TheScene();
    for (auto _ : state) {
        // Called for its side effect only, and inside the loop, because a single change would make
        // just the next blit run uncached.
        s.ball->Pixels();  // marks the contents changed
        CVDX_BltAt(*s.back, 300, 100, *s.ball, nullptr, kBltKeySrc);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_KeyedOursUncached);

void BM_KeyedSdl(benchmark::State& state) {
    Scene& s = TheScene();
    for (auto _ : state) {
        // Made afresh for each blit, since SDL writes the clipped rectangle back into it.
        SDL_Rect r{300, 100, kSprite, kSprite};
        SDL_BlitSurface(s.sdlBall, nullptr, s.sdlBack, &r);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_KeyedSdl);

void BM_KeyedSdlRle(benchmark::State& state) {
    Scene& s = TheScene();
    for (auto _ : state) {
        SDL_Rect r{300, 100, kSprite, kSprite};
        SDL_BlitSurface(s.sdlBallRle, nullptr, s.sdlBack, &r);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_KeyedSdlRle);

void BM_AdditiveOurs(benchmark::State& state) {
    Scene& s = TheScene();
    const Point p{300, 100};
    // Holds left, top, right, bottom, here {300, 100, 364, 164}, where the SDL_Rect of the same
    // area is {300, 100, 64, 64}.
    const Rect under{300, 100, 300 + kSprite, 100 + kSprite};
    for (auto _ : state) {
        // Reset the target so saturation does not settle into a cheap steady state.
        CVDX_BltAt(*s.back, 300, 100, *s.background, &under);
        // The source comes first here and the target third, the reverse of CVDX_BltAt above.
        CVDXAdditiveBlit(*s.glow, nullptr, *s.back, &p);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AdditiveOurs);

void BM_AdditiveSdl(benchmark::State& state) {
    Scene& s = TheScene();
    for (auto _ : state) {
        SDL_Rect src{300, 100, kSprite, kSprite};
        SDL_Rect r{300, 100, kSprite, kSprite};
        // The same reset as on our side, so both times contain one plain 64 by 64 copy. The area
        // lies wholly inside the buffer, so r comes back unchanged and can serve the second blit.
        SDL_BlitSurface(s.sdlBackground, &src, s.sdlBack, &r);
        SDL_BlitSurface(s.sdlGlow, nullptr, s.sdlBack, &r);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AdditiveSdl);

void BM_AdditiveSdlNoKey(benchmark::State& state) {
    Scene& s = TheScene();
    for (auto _ : state) {
        SDL_Rect src{300, 100, kSprite, kSprite};
        SDL_Rect r{300, 100, kSprite, kSprite};
        SDL_BlitSurface(s.sdlBackground, &src, s.sdlBack, &r);
        SDL_BlitSurface(s.sdlGlowNoKey, nullptr, s.sdlBack, &r);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AdditiveSdlNoKey);

// The opacity blit of a keyed sprite; its cost does not depend on the pixels, so the
// target needs no reset.
void BM_AlphaOurs(benchmark::State& state) {
    Scene& s = TheScene();
    const Point p{300, 100};
    for (auto _ : state) {
        CVDXAlphaBlit(*s.ball, nullptr, *s.back, &p, kOpacity);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AlphaOurs);

// The same blend one pixel and one channel at a time, as the kernels were first written.
void BM_AlphaReference(benchmark::State& state) {
    Scene& s = TheScene();
    const uint32_t key = ColourKey & 0xFFFFFF;
    for (auto _ : state) {
        // Covers the same square as the Point in BM_AlphaOurs: rows 100 to 163, starting 300 * 4 =
        // 1200 bytes into each row.
        for (int y = 0; y < kSprite; ++y)
            reference::AlphaRow32(s.ball->Row(y), s.back->Row(100 + y) + 300 * 4, kSprite, key,
                                  kOpacity);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AlphaReference);

void BM_AlphaSdl(benchmark::State& state) {
    Scene& s = TheScene();
    for (auto _ : state) {
        SDL_Rect r{300, 100, kSprite, kSprite};
        SDL_BlitSurface(s.sdlBallAlpha, nullptr, s.sdlBack, &r);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AlphaSdl);

// The 16-bit kernels are installed for the run of each benchmark only.
struct With565 {
    With565() { CVDX_SelectPixelFormat(CVDX_FormatOf(platform::PixelLayout::RGB565)); }
    // Goes back to RGB32 whatever was selected before, so these objects must not be nested.
    ~With565() { CVDX_SelectPixelFormat(CVDX_FormatOf(platform::PixelLayout::RGB32)); }
};

void BM_Alpha565Ours(benchmark::State& state) {
    Scene& s = TheScene();
    // Must follow TheScene(): if that call is the one that builds the scene, its constructor ends
    // with RGB32 selected and would undo this choice.
    With565 layout;
    const Point p{300, 100};
    for (auto _ : state) {
        CVDXAlphaBlit(*s.ball16, nullptr, *s.back16, &p, kOpacity);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Alpha565Ours);

void BM_Alpha565Reference(benchmark::State& state) {
    Scene& s = TheScene();
    With565 layout;
    const PixelFormat& f = s.ball16->Format();
    const uint32_t masks[3] = {f.red, f.green, f.blue};
    // Read after the 565 layout is selected, and cut to the 16 bits a pixel has.
    const uint32_t key = ColourKey & 0xFFFF;
    for (auto _ : state) {
        for (int y = 0; y < kSprite; ++y)
            reference::AlphaRow16(s.ball16->Row(y), s.back16->Row(100 + y) + 300 * 2, kSprite, key,
                                  kOpacity, masks);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Alpha565Reference);

// Needs no With565, as SDL takes the layout from the surfaces themselves.
void BM_Alpha565Sdl(benchmark::State& state) {
    Scene& s = TheScene();
    for (auto _ : state) {
        SDL_Rect r{300, 100, kSprite, kSprite};
        SDL_BlitSurface(s.sdlBallAlpha16, nullptr, s.sdlBack16, &r);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Alpha565Sdl);

// A frame: the background over the back buffer, then 100 keyed sprites.
void BM_FrameOurs(benchmark::State& state) {
    Scene& s = TheScene();
    for (auto _ : state) {
        // Null rectangles mean the whole surface, so every frame starts with a copy of 700 * 300 =
        // 210,000 pixels, as in FrameSdl.
        CVDX_Blt(*s.back, nullptr, *s.background, nullptr);
        Sprites().Draw(*s.back);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FrameOurs)->Unit(benchmark::kMicrosecond);

void FrameSdl(benchmark::State& state, SDL_Surface* ball) {
    Scene& s = TheScene();
    for (auto _ : state) {
        SDL_BlitSurface(s.sdlBackground, nullptr, s.sdlBack, nullptr);
        // The rectangle is copied on purpose. SDL would clip at[0] from {-16, -16, 64, 64} to {0,
        // 0, 48, 48}, and through a reference the next frame would draw that ball at (0, 0).
        for (SDL_Rect r : s.at) SDL_BlitSurface(ball, nullptr, s.sdlBack, &r);
        benchmark::ClobberMemory();
    }
}
void BM_FrameSdl(benchmark::State& state) {
    FrameSdl(state, TheScene().sdlBall);
}
BENCHMARK(BM_FrameSdl)->Unit(benchmark::kMicrosecond);
void BM_FrameSdlRle(benchmark::State& state) {
    FrameSdl(state, TheScene().sdlBallRle);
}
BENCHMARK(BM_FrameSdlRle)->Unit(benchmark::kMicrosecond);

// Keeps each run's time per iteration, in nanoseconds, by benchmark name.
class Collector : public benchmark::ConsoleReporter {
public:
    // Called by the library as results come in. It stores the times first and then hands the runs
    // to the base class, which prints the usual table.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            // With repetitions the median stands for the benchmark; else its one run.
            bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.run_type == Run::RT_Aggregate && !median) continue;
            // The bare function name, without any suffix for repetitions, so that it equals the
            // names main looks up.
            std::string name = r.run_name.function_name;
            // Without a median the last plain run wins. Once a median is stored, plain runs no
            // longer replace it.
            if (!median && medians.count(name)) continue;
            if (median) medians.insert(name);
            // The adjusted time is in the unit the benchmark was registered with, so 850
            // microseconds are stored as 850,000. Anything but microseconds is taken as
            // nanoseconds, so a benchmark in another unit needs its own factor here.
            ns[name] =
                r.GetAdjustedRealTime() * (r.time_unit == benchmark::kMicrosecond ? 1000.0 : 1.0);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> ns;
    std::set<std::string> medians;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Collector collector;
    std::printf("pixel kernels: %s\n", kernels::InstructionSet());
    benchmark::RunSpecifiedBenchmarks(&collector);
    auto ratio = [&](const char* name, const char* ours, const char* other,
                     const char* otherName = "sdl") {
        auto a = collector.ns.find(ours), b = collector.ns.find(other);
        // A benchmark that was filtered out or failed has no entry, and its ratio line is left
        // out. The last test keeps the division from having a zero divisor.
        if (a == collector.ns.end() || b == collector.ns.end() || b->second <= 0) return;
        std::printf("ratio %s ours/%s %.2f\n", name, otherName, a->second / b->second);
    };
    ratio("keyed", "BM_KeyedOurs", "BM_KeyedSdl");
    ratio("keyed_rle", "BM_KeyedOurs", "BM_KeyedSdlRle");
    ratio("keyed_uncached", "BM_KeyedOursUncached", "BM_KeyedSdl");
    ratio("additive", "BM_AdditiveOurs", "BM_AdditiveSdl");
    ratio("additive_sdl_unkeyed", "BM_AdditiveOurs", "BM_AdditiveSdlNoKey");
    ratio("alpha", "BM_AlphaOurs", "BM_AlphaSdl");
    ratio("alpha565", "BM_Alpha565Ours", "BM_Alpha565Sdl");
    ratio("frame100", "BM_FrameOurs", "BM_FrameSdl");
    ratio("frame100_rle", "BM_FrameOurs", "BM_FrameSdlRle");
    // The names alpha and alpha565 appear a second time, told apart only by the ours/reference
    // part of the line.
    ratio("alpha", "BM_AlphaOurs", "BM_AlphaReference", "reference");
    ratio("alpha565", "BM_Alpha565Ours", "BM_Alpha565Reference", "reference");
    auto frame = collector.ns.find("BM_FrameOurs");
    if (frame != collector.ns.end())
        std::printf("frame of %d sprites: %.3f ms\n", kSprites, frame->second / 1e6);
    // The ratios are only reported: a slow result does not change the exit code.
    return 0;
}
