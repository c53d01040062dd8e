#include "game/screens/kit/knight_portrait.h"

#include <memory>

#include "cvdx/cvdx_sprite.h"
#include "cvdx/cvdx_texture.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_namekey.h"

namespace cv {

std::string ReceivedKnightTexture(KnightPart part, int number) {
    std::string name = KnightTextureName(part, number);
    if (Textures().FindTexture(NameKeyLower(name))) return name;
    return KnightTextureName(part, 0);
}

void AddKnightPortrait(std::string_view screen, const KnightEntry& k, float x, float y,
                       bool mirrored) {
    const std::string who(screen);
    const float d = mirrored ? 1.0f : -1.0f;
    const uint32_t flags = kSpriteScreenFixed | kSpriteKeyed | (mirrored ? kSpriteMirrored : 0);
    auto part = [&](KnightPart kind, int number, int frames, int frame, float px,
                    float py) -> std::unique_ptr<Sprite> {
        auto s = std::make_unique<Sprite>();
        const std::string texture = ReceivedKnightTexture(kind, number);
        if (!s->Create(px, py, 0, frames, flags, texture)) {
            LogMessage("%s: knight part %s not shown\n", who.c_str(), texture.c_str());
            return nullptr;
        }
        s->SetFrame(frame);
        return s;
    };
    std::unique_ptr<Sprite> horse;
    {
        auto h = std::make_unique<AnimatedSprite>();
        const std::string texture = ReceivedKnightTexture(KnightPart::Horse, k.Horse);
        if (h->Create(x, y, 0, 21, 1, flags | kSpriteAnimated, texture)) {
            h->DefineAnimation(0, 2, {20});
            h->SetAnimation(0, -1, kAnimLoop);
            horse = std::move(h);
        } else {
            LogMessage("%s: knight part %s not shown\n", who.c_str(), texture.c_str());
        }
    }
    const float bx = x - 15 * d, by = y - 25;
    const float ax = bx + 4 * d, ay = by + 8;
    auto body = part(KnightPart::Body, k.Armour, 24, 1, bx, by);
    auto head = part(KnightPart::Head, k.Character, 24, 1, bx, by);
    auto rightArm = part(KnightPart::RightArm, k.Armour, 3, 2, ax, ay);
    auto leftArm = part(KnightPart::LeftArm, k.Armour, 5, 2, ax, ay);
    auto lance = part(KnightPart::Lance, k.Lance, 6, 2, ax - 54 * d, ay - 50);
    auto shield = part(KnightPart::Shield, k.Shield, 8, 7, ax - 3 * d, ay + 18);
    // Sprites added earlier are drawn above: the side facing the viewer covers the horse.
    auto add = [](std::unique_ptr<Sprite>& s) {
        if (s) Sprites().Add(std::move(s));
    };
    if (!mirrored) {
        for (auto* s : {&rightArm, &lance, &body, &head, &horse, &leftArm, &shield}) add(*s);
    } else {
        for (auto* s : {&shield, &leftArm, &body, &head, &horse, &lance, &rightArm}) add(*s);
    }
}

}  // namespace cv
