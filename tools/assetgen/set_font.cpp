// Set "font": the six bitmap fonts.
#include <cstdio>

#include "assetgen/fonts.h"
#include "assetgen/palette.h"
#include "assetgen/textures.h"

namespace cv::assetgen {

namespace {

const char* const kBlackletter = kFaceBlackletter;
const char* const kOldStyle = kFaceOldStyle;

FontStyle Small(const char* texture, uint32_t top, uint32_t bottom, uint32_t outline) {
    FontStyle s;
    s.texture = texture;
    s.face = kOldStyle;
    s.cell = 16;
    s.pixelSize = 14;
    s.baseline = 11;
    s.fillTop = top;
    s.fillBottom = bottom;
    s.outline = outline;
    s.outlineWidth = 1;
    s.shadow = false;
    s.gap = -1;  // the right outline column is the marker: neighbours share one outline
    s.embolden = 24;
    return s;
}

}  // namespace

TextureList MakeFontSet(const std::string&) {
    std::vector<FontStyle> styles;

    FontStyle big;
    big.texture = "fontblu";
    big.face = kBlackletter;
    big.cell = 32;
    big.pixelSize = 28;
    big.baseline = 23;
    big.fillTop = kSkyPale;
    big.fillBottom = kSkyBlue;
    big.outline = kNavy;
    big.outlineWidth = 1;
    big.shadow = true;
    big.gap = 1;  // spacing -2 lays the next letter's outline over this one's shadow
    styles.push_back(big);

    FontStyle small = Small("smallblu", kSkyPale, kSkyBlue, kNavy);
    small.gap = 0;  // spacing -1 lays the next letter's outline over this one's
    styles.push_back(small);

    FontStyle black = Small("black16", kInk, kInk, kColourKey);
    black.outlineWidth = 0;
    black.matte = kParchment;
    black.embolden = 16;
    black.gap = 1;
    styles.push_back(black);

    styles.push_back(Small("blue16", kAzureLight, kAzure, kWhiteOutline));
    styles.push_back(Small("yellow16", kGoldPale, kGold, kNavy));
    styles.push_back(Small("white16", 0xFFFFFF, kSilver, kNavy));

    TextureList out;
    for (const FontStyle& st : styles) {
        Texture t;
        t.name = st.texture;
        std::string error;
        if (!RenderFontAtlas(st, t.image, error)) {
            std::fprintf(stderr, "assetgen: font %s: %s\n", st.texture.c_str(), error.c_str());
            return {};
        }
        out.push_back(std::move(t));
    }
    return out;
}

}  // namespace cv::assetgen
