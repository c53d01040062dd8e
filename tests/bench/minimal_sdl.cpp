// The yardstick for the game's frame cost: the least an SDL2 program can do to show a
// 700 x 300 picture at a whole-number scale, 30 times a second, the way the game used
// to: a software renderer, a streaming texture of the game's pixel format, the whole
// background uploaded, scaled and presented every frame. With --sprites N it also
// composes N moving colour-keyed sprites onto the background first (SDL's own keyed
// blit), as a busier screen would.
//
//   minimal_sdl [--scale S] [--sprites N] [--seconds T]
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 700;
constexpr int kHeight = 300;
constexpr int kSpriteSize = 48;

struct Options {
    int scale = 2;
    int sprites = 0;
    double seconds = 0;  // 0: until closed or killed
};

bool ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (i + 1 >= argc) return false;
        if (a == "--scale")
            o.scale = std::atoi(argv[++i]);
        else if (a == "--sprites")
            o.sprites = std::atoi(argv[++i]);
        else if (a == "--seconds")
            o.seconds = std::atof(argv[++i]);
        else
            return false;
    }
    return o.scale >= 1 && o.scale <= 3 && o.sprites >= 0 && o.sprites <= 1000;
}

// A background with some structure, so nothing compresses it away.
void PaintBackground(SDL_Surface* s) {
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < kWidth; ++x)
            row[x] = SDL_MapRGB(s->format, static_cast<Uint8>(x * 255 / kWidth),
                                static_cast<Uint8>(y * 255 / kHeight),
                                static_cast<Uint8>(((x / 20) ^ (y / 20)) & 1 ? 160 : 60));
    }
}

// A disc on magenta, keyed and RLE-accelerated as SDL offers.
SDL_Surface* MakeSprite(Uint32 format) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kSpriteSize, kSpriteSize, 32, format);
    if (!s) return nullptr;
    const Uint32 key = SDL_MapRGB(s->format, 255, 0, 255);
    const int r = kSpriteSize / 2;
    for (int y = 0; y < kSpriteSize; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < kSpriteSize; ++x) {
            int dx = x - r, dy = y - r;
            row[x] = dx * dx + dy * dy < r * r ? SDL_MapRGB(s->format, 230, 200, 40) : key;
        }
    }
    SDL_SetColorKey(s, SDL_TRUE, key);
    SDL_SetSurfaceRLE(s, 1);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, o)) {
        std::fprintf(stderr, "usage: minimal_sdl [--scale 1-3] [--sprites N] [--seconds T]\n");
        return 2;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "minimal_sdl: %s\n", SDL_GetError());
        return 1;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Window* window =
        SDL_CreateWindow("minimal_sdl", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         kWidth * o.scale, kHeight * o.scale, SDL_WINDOW_SHOWN);
    SDL_Renderer* renderer =
        window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    const Uint32 format = SDL_PIXELFORMAT_RGB888;  // the game's default layout, 32RGB
    SDL_Texture* texture =
        renderer ? SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight)
                 : nullptr;
    SDL_Surface* background = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, format);
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, format);
    SDL_Surface* sprite = MakeSprite(format);
    if (!texture || !background || !frame || !sprite) {
        std::fprintf(stderr, "minimal_sdl: %s\n", SDL_GetError());
        return 1;
    }
    PaintBackground(background);

    struct Mover {
        int x, y, dx, dy;
    };
    std::vector<Mover> movers;
    for (int i = 0; i < o.sprites; ++i)
        movers.push_back({(i * 97) % (kWidth - kSpriteSize), (i * 53) % (kHeight - kSpriteSize),
                          1 + i % 3, 1 + (i + 1) % 2});

    const Uint64 freq = SDL_GetPerformanceFrequency();
    const Uint64 period = freq / 30;
    const Uint64 start = SDL_GetPerformanceCounter();
    Uint64 due = start;
    for (;;) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT) goto done;
        if (o.seconds > 0 &&
            static_cast<double>(SDL_GetPerformanceCounter() - start) / freq >= o.seconds)
            break;
        const SDL_Surface* shown = background;
        if (!movers.empty()) {
            SDL_BlitSurface(background, nullptr, frame, nullptr);
            for (Mover& m : movers) {
                m.x += m.dx;
                m.y += m.dy;
                if (m.x < 0 || m.x > kWidth - kSpriteSize) m.dx = -m.dx;
                if (m.y < 0 || m.y > kHeight - kSpriteSize) m.dy = -m.dy;
                SDL_Rect at{m.x, m.y, kSpriteSize, kSpriteSize};
                SDL_BlitSurface(sprite, nullptr, frame, &at);
            }
            shown = frame;
        }
        SDL_UpdateTexture(texture, nullptr, shown->pixels, shown->pitch);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        // Sleep until the next frame is due, as the game does.
        due += period;
        Uint64 now = SDL_GetPerformanceCounter();
        if (now < due)
            SDL_Delay(static_cast<Uint32>((due - now) * 1000 / freq));
        else
            due = now;
    }
done:
    SDL_FreeSurface(sprite);
    SDL_FreeSurface(frame);
    SDL_FreeSurface(background);
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
