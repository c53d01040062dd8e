#include "cvdx/cvdx_cursor.h"

#include "cvdx/cvdx_dd.h"
#include "cvdx/cvdx_input.h"
#include "cvdx/cvdx_sprite.h"
#include "cvdx/cvdx_texture.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_namekey.h"
#include "platform/platform.h"

namespace cv {

CursorManager::~CursorManager() = default;

CursorManager& Cursors() {
    static CursorManager manager;
    return manager;
}

CursorManager::Entry* CursorManager::FindEntry(uint32_t key) const {
    for (const auto& e : entries_)
        if (e->key == key) return e.get();
    return nullptr;
}

bool CursorManager::Select(std::string_view name) {
    const uint32_t key = NameKey(name);
    if (key == 0) return false;
    Entry* entry = FindEntry(key);
    if (!entry) {
        const Texture* t = Textures().FindTexture(NameKeyLower(name));
        if (!t || t->width < 1 || t->height < 1 || !CVDX_DisplayReady()) return false;
        const size_t bytes = static_cast<size_t>(t->width) * t->height * 3;
        if (t->pixels.size() < bytes) return false;
        // Our own copy of the picture, converted once.
        std::shared_ptr<Surface> surface = CVDX_CreateSurface(t->width, t->height);
        if (!surface) return false;
        int result = CVDX_UploadImage(*surface, t->pixels.data(), t->width, t->height);
        if (result != DD_OK) CVDX_LOG_DX_ERROR(result);
        surface->SetColourKey(ColourKey);
        auto sprite = std::make_unique<Sprite>();
        if (!sprite->CreateFromSurface(
                0, 0, 0, 1, kSpriteScreenFixed | kSpriteKeyed | kSpriteVisible, std::move(surface)))
            return false;
        auto e = std::make_unique<Entry>();
        e->key = key;
        e->name = std::string(name);
        e->sprite = std::move(sprite);
        entry = e.get();
        entries_.push_back(std::move(e));
    }
    if (entry != current_) {
        previous_ = current_;
        current_ = entry;
    }
    return true;
}

void CursorManager::ShowSystemCursor(bool show) {
    const int want = show ? 1 : 0;
    if (systemCursor_ == want || !platform::Installed()) return;
    systemCursor_ = want;
    platform::Get().ShowSystemCursor(show);
}

void CursorManager::DrawCurrent(Surface& dst) {
    if (!current_ || !current_->sprite) return;
    Sprite& s = *current_->sprite;
    s.x = static_cast<float>(Input.mouseX + s.width / 2);
    s.y = static_cast<float>(Input.mouseY + s.frameHeight / 2);
    if (s.y > static_cast<float>(s.frameHeight / 2)) {
        s.Draw(dst);
        ShowSystemCursor(false);
    } else {
        ShowSystemCursor(true);
    }
}

void CursorManager::DestroyAll() {
    current_ = previous_ = nullptr;
    entries_.clear();
    // The next window starts with its own system cursor: ask it afresh.
    systemCursor_ = -1;
}

std::string CursorManager::CurrentName() const {
    return current_ ? current_->name : std::string();
}

}  // namespace cv
