#include "game/scene/scenery.h"

#include <algorithm>

#include "cvdx/cvdx_sprite.h"
#include "game/scene/effects.h"

namespace cv {

void SceneryList::Add(const LifeToken& owner, Callback tick) {
    if (tick) entries_.push_back({owner.Watch(), std::move(tick)});
}

void SceneryList::Tick() {
    // By index over a copy of each callback: one may add entries (they first run on the
    // next tick) or clear the list while it runs.
    const size_t n = entries_.size();
    for (size_t i = 0; i < n && i < entries_.size(); ++i) {
        if (entries_[i].owner.expired()) continue;
        Callback tick = entries_[i].tick;
        tick();
    }
    std::erase_if(entries_, [](const Entry& e) { return e.owner.expired(); });
}

SceneryList& Scenery() {
    static SceneryList list;
    return list;
}

void TickScenery() {
    Effects().Tick();
    Scenery().Tick();
}

void ClearSpritesAndEffects() {
    Effects().Clear();
    Scenery().Clear();
    Sprites().Clear();
}

}  // namespace cv
