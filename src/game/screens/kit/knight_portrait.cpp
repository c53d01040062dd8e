/*
 * Builds a still knight out of up to seven separate sprites and puts them on the sprite list. Each
 * item number first becomes a texture name, falling back to number 0, then a sprite on a fixed
 * frame. AddKnightPortrait places the parts relative to one another and adds them in drawing
 * order, front to back.
 */
#include "game/screens/kit/knight_portrait.h"

#include <memory>

#include "cvdx/cvdx_sprite.h"
#include "cvdx/cvdx_texture.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_namekey.h"
#include "cvutil/cvu_text.h"

namespace cv {

std::string ReceivedKnightTexture(KnightPart part, int number) {
    std::string name = KnightTextureName(part, number);
    if (Textures().FindTexture(NameKeyLower(name))) return name;
    // Number 0 is returned without a lookup of its own; if that picture is missing too, it shows
    // up when the sprite's Create fails.
    return KnightTextureName(part, 0);
}

std::unique_ptr<Sprite> MakeStandingKnightPart(std::string_view screen, KnightPart part,
                                               const std::string& texture, int frame, float x,
                                               float y, uint32_t flags) {
    constexpr int kStandingHorseFrame = 20;
    const int frames = KnightPartFrames(part);
    std::unique_ptr<Sprite> s;
    if (part == KnightPart::Horse) {
        // The horse stands: its one animation holds the standing frame.
        auto h = std::make_unique<AnimatedSprite>();
        if (h->Create(x, y, 0, frames, 1, flags | kSpriteAnimated, texture)) {
            h->DefineAnimation(0, 2, {kStandingHorseFrame});
            h->SetAnimation(0, -1, kAnimLoop);
            // Handed over only after Create succeeded, so a null s means failure for the horse and
            // for the other parts alike.
            s = std::move(h);
        }
    } else {
        auto p = std::make_unique<Sprite>();
        if (p->Create(x, y, 0, frames, flags, texture)) s = std::move(p);
    }
    if (!s) {
        LogMessage("%s: knight part %s not shown\n", std::string(screen).c_str(),
                   Printable(texture).c_str());
        return nullptr;
    }
    s->SetFrame(frame);
    return s;
}

void AddKnightPortrait(std::string_view screen, const KnightEntry& k, float x, float y,
                       bool mirrored) {
    // The sign flips every horizontal offset. Facing right, d is -1: the body lies at x + 15, the
    // arms at x + 11 and the lance at x + 65; mirrored, they lie at x - 15, x - 11 and x - 65.
    // Vertical offsets stay the same.
    const float d = mirrored ? 1.0f : -1.0f;
    const uint32_t flags = kSpriteScreenFixed | kSpriteKeyed | (mirrored ? kSpriteMirrored : 0);
    auto part = [&](KnightPart kind, int number, int frame, float px, float py) {
        return MakeStandingKnightPart(screen, kind, ReceivedKnightTexture(kind, number), frame, px,
                                      py, flags);
    };
    std::unique_ptr<Sprite> horse = part(KnightPart::Horse, k.Horse, 0, x, y);
    const float bx = x - 15 * d, by = y - 25;
    const float ax = bx + 4 * d, ay = by + 8;
    auto body = part(KnightPart::Body, k.Armour, 1, bx, by);
    auto head = part(KnightPart::Head, k.Character, 1, bx, by);
    auto rightArm = part(KnightPart::RightArm, k.Armour, 2, ax, ay);
    auto leftArm = part(KnightPart::LeftArm, k.Armour, 2, ax, ay);
    auto lance = part(KnightPart::Lance, k.Lance, 2, ax - 54 * d, ay - 50);
    auto shield = part(KnightPart::Shield, k.Shield, 7, ax - 3 * d, ay + 18);
    // Sprites added earlier are drawn above: the side facing the viewer covers the horse.
    auto add = [](std::unique_ptr<Sprite>& s) {
        // A part that could not be made is null here and already logged; skipping it leaves the
        // rest of the knight standing.
        if (s) Sprites().Add(std::move(s));
    };
    if (!mirrored) {
        for (auto* s : {&rightArm, &lance, &body, &head, &horse, &leftArm, &shield}) add(*s);
    } else {
        // Mirroring turns the shield side to the viewer, so the two arm groups trade places around
        // body, head and horse.
        for (auto* s : {&shield, &leftArm, &body, &head, &horse, &lance, &rightArm}) add(*s);
    }
}

}  // namespace cv
