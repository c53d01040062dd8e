// Animation description files: a figure composed from part pictures. The file gives a
// tree of images, each with a frame strip and per-frame offsets relative to its parent,
// the frame size of the result and the frame sequences of its animations. Building it
// composes every frame into a new texture of the "character" set and makes an
// AnimatedSprite that plays it.
//
// The reader trusts nothing in the text: lines, names, counts, depths and part sizes
// that break the format's limits are cut or refused with a log line that names the
// line of the file, and composing never reads or writes outside either picture.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cvdx/cvdx_sprite.h"
#include "cvutil/cvu_lifetoken.h"

namespace cv {

struct Texture;

constexpr size_t kFigureNameMax = 31;  // characters of a node name
constexpr int kFigureMaxDepth = 32;    // IMAGE levels below the root
constexpr int kFigureMaxNodes = 1024;
constexpr int kFigureMaxWidth = 1024;  // mirrored uploads hold at most this many pixels
constexpr int kFigureMaxRows = 32767;  // a texture's height is 16-bit
constexpr uint32_t kFigureSpriteFlags = kSpriteAnimated | kSpriteParallax | kSpriteKeyed;
constexpr int kFigureAnimationDelay = 2;

struct FigureOffset {
    int16_t x = 0;
    int16_t y = 0;
};

class ImageNode {
public:
    // Finds the texture by the key of the name exactly as given (no lower-casing) and
    // attaches it. False, with the node drawing nothing itself, when it is not loaded.
    bool SetTexture(const std::string& textureName);

    std::vector<std::unique_ptr<ImageNode>> children;  // newest first
    uint32_t textureKey = 0;                           // 0: none set
    uint32_t key = 0;                                  // NameKey of the lower-cased name
    std::string name;                                  // lower-cased, at most 31 characters
    std::vector<FigureOffset> offsets;                 // one pair per frame position
    int frameCount = 0;                                // NUMFRAMES; 0 until given
    int line = 0;                                      // where its IMAGE stands, for the log
};

class FigureDescription {
public:
    FigureDescription() = default;
    FigureDescription(const FigureDescription&) = delete;
    FigureDescription& operator=(const FigureDescription&) = delete;

    // Reads from text at position (which it advances) up to the root image's END. True
    // when a root IMAGE was read. source names the file in log lines. The text may be
    // anything: what breaks the format's limits is cut or refused, never trusted.
    bool Parse(std::string_view text, size_t& position, std::string_view source = "figure");

    // Depth-first over the root's descendants (not the root itself).
    ImageNode* FindNode(uint32_t key) const;

    // Composes the figure into a new texture of the loaded "character" set and returns
    // a sprite that plays it (the caller hands it to the sprite manager). None when the
    // figure cannot be built: the reason goes to failure when one is given (the caller
    // logs it in its own words), else it is logged as one line.
    std::unique_ptr<AnimatedSprite> Build(std::string* failure = nullptr);
    // The sprite of the last Build while it lives.
    AnimatedSprite* BuiltSprite() const { return sprite_.Get(); }

    const ImageNode* Root() const { return root_.get(); }
    // Each ends with -1.
    const std::vector<std::vector<int>>& Animations() const { return animations_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    int AnimationCount() const { return animationCount_; }

private:
    struct Reader;

    std::unique_ptr<ImageNode> root_;
    std::vector<std::vector<int>> animations_;
    int width_ = 0;
    int height_ = 0;
    int animationCount_ = 0;
    int animationCountLine_ = 0;
    std::string source_ = "figure";
    Watched<AnimatedSprite> sprite_;
};

}  // namespace cv
