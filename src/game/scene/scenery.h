// The self-moving scenery of the main loop's tick: the special effects, and any object
// a screen registers with a per-tick callback of its own for as long as it lives.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "cvutil/cvu_lifetoken.h"

namespace cv {

class SceneryList {
public:
    using Callback = std::function<void()>;
    // The callback runs once a tick, in the order added, until the owner is destroyed or
    // the list is cleared.
    void Add(const LifeToken& owner, Callback tick);
    void Tick();
    void Clear() { entries_.clear(); }
    int Count() const { return static_cast<int>(entries_.size()); }

private:
    struct Entry {
        std::weak_ptr<char> owner;
        Callback tick;
    };
    std::vector<Entry> entries_;
};

// The one scenery list of the program.
SceneryList& Scenery();

// One tick of everything that moves by itself: the running effects, then the list.
void TickScenery();

// Empties the effects and the scenery list before the sprite list they point into, so
// nothing is left holding a sprite. Every path that clears the sprites goes through here.
void ClearSpritesAndEffects();

}  // namespace cv
