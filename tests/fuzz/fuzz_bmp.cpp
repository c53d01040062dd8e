// A BMP as the texture sets read it, kept as a texture, cut into sprite frames, uploaded
// into the frame surface of the display's layout (plain, flipped and mirrored) and drawn
// onto a screen-sized surface, plain and blended.
#include <cstdint>

#include "cvdx/cvdx_dd.h"
#include "cvdx/cvdx_sprite.h"
#include "cvdx/cvdx_texture.h"
#include "cvutil/cvu_formats.h"
#include "cvutil/cvu_namekey.h"
#include "fuzz/fuzz_env.h"

namespace bmp_harness {

constexpr int kScreenW = 320, kScreenH = 240;

void DrawAs(uint32_t flags, int frames) {
    cv::Sprite s;
    if (!s.Create(kScreenW / 2.0f, kScreenH / 2.0f, 1, frames, flags | cv::kSpriteScreenFixed,
                  "fuzzed"))
        return;
    auto screen = cv::CVDX_CreateSurface(kScreenW, kScreenH);
    s.opacity = 128;
    for (int f = 0; f < frames; ++f) {
        s.SetFrame(f);
        s.UploadFrame();
        if (flags & cv::kSpriteBlended)
            s.DrawBlended(*screen);
        else
            s.Draw(*screen);
    }
}

}  // namespace bmp_harness

using namespace bmp_harness;

namespace cvfuzz {

int RunBmp(const uint8_t* data, size_t size) {
    int w = 0, h = 0;
    auto image = cv::LoadBmp({data, size}, w, h);
    if (!image) return 0;
    FUZZ_CHECK(w > 0 && h > 0 && w <= cv::kBmpMaxSide && h <= cv::kBmpMaxSide);
    FUZZ_CHECK(image->size() == static_cast<size_t>(w) * static_cast<size_t>(h) * 3);

    // Every pixel layout's kernels, chosen by the input's size so each run is repeatable.
    static const cv::platform::PixelLayout layouts[] = {cv::platform::PixelLayout::RGB32,
                                                        cv::platform::PixelLayout::RGB565,
                                                        cv::platform::PixelLayout::BGR555};
    FUZZ_CHECK(cv::CVDX_SelectPixelFormat(cv::CVDX_FormatOf(layouts[size % 3])));

    auto set = std::make_unique<cv::TextureSet>();
    set->SetName("fuzz");
    auto t = std::make_unique<cv::Texture>();
    t->pixels = std::move(*image);
    t->width = static_cast<int16_t>(w);
    t->height = static_cast<int16_t>(h);
    t->key = cv::NameKey("fuzzed");
    set->Add(std::move(t));
    cv::Textures().AddSet(std::move(set));

    DrawAs(cv::kSpriteKeyed, 1);
    DrawAs(cv::kSpriteFlipped | cv::kSpriteMirrored, h >= 3 ? 3 : 1);
    DrawAs(cv::kSpriteBlended | cv::kSpriteBlendedMark | cv::kSpriteKeyed, h >= 2 ? 2 : 1);
    DrawAs(cv::kSpriteBlended | cv::kSpriteBlendedMark | cv::kSpriteAdditive, 1);
    cv::Textures().FreeAll();
    return 0;
}

}  // namespace cvfuzz

CVFUZZ_ENTRY(cvfuzz::RunBmp)
