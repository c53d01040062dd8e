// Textures made in code for the sprite tests, the frame test and the benchmark.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "cvdx/cvdx_texture.h"
#include "cvutil/cvu_namekey.h"

namespace cv::test {

// colour(x, y, frame) gives 0xRRGGBB; y counts within the frame.
inline std::unique_ptr<Texture> MakeStrip(const std::string& name, int width, int frameHeight,
                                          int frames,
                                          const std::function<uint32_t(int, int, int)>& colour) {
    auto t = std::make_unique<Texture>();
    t->width = static_cast<int16_t>(width);
    t->height = static_cast<int16_t>(frameHeight * frames);
    t->key = NameKey(name);
    t->pixels.resize(static_cast<size_t>(width) * t->height * 3);
    for (int f = 0; f < frames; ++f)
        for (int y = 0; y < frameHeight; ++y)
            for (int x = 0; x < width; ++x) {
                uint32_t c = colour(x, y, f);
                uint8_t* p = &t->pixels[(static_cast<size_t>(f * frameHeight + y) * width + x) * 3];
                p[0] = static_cast<uint8_t>(c >> 16);
                p[1] = static_cast<uint8_t>(c >> 8);
                p[2] = static_cast<uint8_t>(c);
            }
    return t;
}

// A set of its own in the texture manager, freed by the caller (Textures().FreeSet).
inline TextureSet& MakeTestSet(const std::string& name) {
    auto set = std::make_unique<TextureSet>();
    set->SetName(name);
    return *Textures().AddSet(std::move(set));
}

// A round shape with a magenta surround: a keyed sprite frame.
inline uint32_t Ball(int x, int y, int size, uint32_t colour) {
    int dx = 2 * x + 1 - size, dy = 2 * y + 1 - size;
    return dx * dx + dy * dy <= size * size ? colour : 0xFF00FF;
}

}  // namespace cv::test
