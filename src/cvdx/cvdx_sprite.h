// Sprites: picture strips cut into frames, moved and animated once per tick, drawn in
// depth layers against a horizontally scrolling view.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "cvdx/cvdx_surface.h"
#include "cvutil/cvu_lifetoken.h"

namespace cv {

// Sprite flags.
constexpr uint32_t kSpriteKeyed = 0x1;            // magenta is transparent
constexpr uint32_t kSpriteBlended = 0x2;          // mixed in software, last in its layer
constexpr uint32_t kSpriteBlendedMark = 0x4;      // set together with kSpriteBlended
constexpr uint32_t kSpriteAdditive = 0x10;        // blended additively, else by opacity
constexpr uint32_t kSpriteFlipped = 0x100;        // frames uploaded upside down
constexpr uint32_t kSpriteMirrored = 0x200;       // frames uploaded left to right reversed
constexpr uint32_t kSpriteTiled = 0x400;          // repeated across the screen
constexpr uint32_t kSpriteParallax = 0x10000;     // scrolled by the view times its scale
constexpr uint32_t kSpriteScreenFixed = 0x20000;  // x is a screen coordinate
constexpr uint32_t kSpriteVisible = 0x40000;
constexpr uint32_t kSpriteActive = 0x80000;  // Tick runs
constexpr uint32_t kSpriteLast = 0x100000;   // last in its layer though not blended
constexpr uint32_t kSpriteAnimated = 0x1000000;
constexpr uint32_t kSpriteOffScreen = 0x40000000;     // off screen at the last draw
constexpr uint32_t kSpriteFrameChanged = 0x80000000;  // upload needed

// Animation play flags.
constexpr uint32_t kAnimLoop = 0x1;
constexpr uint32_t kAnimPingPong = 0x2;
constexpr uint32_t kAnimForward = 0x4;
constexpr uint32_t kAnimBackward = 0x8;
constexpr uint32_t kAnimRandom = 0x10;
constexpr uint32_t kAnimOnce = 0x20;
constexpr uint32_t kAnimQueue = 0x40;  // request only: wait for the current one to end

constexpr int kAnimMaxFrames = 15;
constexpr int kAnimStackSize = 5;

// Nearest integer, ties to even; positions far outside the screen or not a number are
// first clamped into +-1000000.
int RoundPosition(float v);

class Sprite {
public:
    Sprite() = default;
    virtual ~Sprite() = default;
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;

    // A strip of frameCount frames of the named texture (lower-cased before it is keyed).
    // Fails when the texture is not loaded or the frame count is below 1 or above its
    // height.
    bool Create(float x, float y, int depth, int frameCount, uint32_t flags,
                const std::string& textureName);
    // Shows an existing surface whole, shared with its maker; never uploaded.
    bool CreateFromSurface(float x, float y, int depth, int frameCount, uint32_t flags,
                           std::shared_ptr<Surface> surface);

    void SetVisible(bool visible);
    // Ignored when n is the current frame or not one of the sprite's frames.
    void SetFrame(int n);
    int GetFrame() const { return frame; }
    bool Active() const { return (flags & kSpriteActive) != 0; }
    void SetActive(bool active);

    virtual void Tick();
    virtual void UploadFrame();
    virtual void Draw(Surface& dst);
    virtual void DrawBlended(Surface& dst);

    // Where the frame lands on screen for the current view.
    Rect ScreenRect() const;
    const Surface* FrameSurface() const { return frameSurface.get(); }

    // Expires when the sprite is destroyed; tasks and figures watch it before each use.
    const LifeToken& Token() const { return token_; }

    uint32_t flags = 0;
    uint8_t opacity = 0;
    float x = 0, y = 0;
    float vx = 0, vy = 0;
    int width = 0;
    int frameHeight = 0;
    int depth = 0;
    float parallaxScale = 1;
    int startDelay = 0;
    int frameCount = 0;
    int frame = 0;

protected:
    bool Begin(float x, float y, int depth, int frameCount, uint32_t flags);
    bool MakeWorkSurface();

    const uint8_t* pixels = nullptr;  // into a texture's image; not owned
    std::shared_ptr<Surface> frameSurface;
    std::unique_ptr<Surface> work;

private:
    LifeToken token_;
};

struct Animation {
    uint32_t playFlags = 0;
    int length = 0;
    int position = 0;
    int frames[kAnimMaxFrames] = {};
    int delay = 0;
    int countdown = 0;
};

class AnimatedSprite : public Sprite {
public:
    bool Create(float x, float y, int depth, int frameCount, int animationCount, uint32_t flags,
                const std::string& textureName);

    // Frame numbers up to a terminating -1 (or the end of the span), at most 15 kept.
    bool DefineAnimation(int index, int delay, std::span<const int> frames);
    bool DefineAnimation(int index, int delay, std::initializer_list<int> frames) {
        return DefineAnimation(index, delay, std::span<const int>(frames.begin(), frames.size()));
    }
    // Starts animation index now, or with kAnimQueue when the current one ends. A delay
    // of 0 or more replaces the defined delay; -1 keeps it.
    void SetAnimation(int index, int delay, uint32_t playFlags);
    int GetAnimDelay() const;
    void SetAnimDelay(int n);

    void Tick() override;

    int CurrentAnimation() const { return current_; }
    int AnimationCount() const { return static_cast<int>(animations_.size()); }
    const Animation* GetAnimation(int index) const;
    int PendingRequests() const { return stackTop_ + 1; }

private:
    struct Request {
        int16_t index;
        int16_t delay;
        uint32_t flags;
    };
    void StartNext();
    bool ShowEntry(const Animation& a, int position);

    int current_ = 0;
    std::vector<Animation> animations_;
    Request stack_[kAnimStackSize] = {};
    int stackTop_ = -1;
};

class SpriteManager {
public:
    SpriteManager() = default;
    ~SpriteManager();
    SpriteManager(const SpriteManager&) = delete;
    SpriteManager& operator=(const SpriteManager&) = delete;

    // Takes the sprite into its depth's layer; returns it.
    Sprite* Add(std::unique_ptr<Sprite> sprite);
    // Hands the sprite back to the caller; none when it is not here.
    std::unique_ptr<Sprite> Remove(Sprite* sprite);
    void Clear();
    void Tick();
    void Draw(Surface& dst);

    int Count() const { return count_; }
    int LayerCount() const { return static_cast<int>(layers_.size()); }
    // Every sprite in drawing order.
    std::vector<Sprite*> DrawingOrder() const;
    std::vector<int> LayerDepths() const;

    float ViewX = 0;
    float ViewY = 0;
    float PreviousViewX = 0;

private:
    struct Layer {
        int depth;
        std::vector<std::unique_ptr<Sprite>> sprites;
    };
    std::vector<Layer> layers_;  // largest depth first
    int count_ = 0;
};

// The one sprite manager of the program.
SpriteManager& Sprites();

}  // namespace cv
