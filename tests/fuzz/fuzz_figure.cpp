// An animation description file as the knight's figure reads it, on a "character" set of
// part pictures made here: every part is given a picture (its own name's when there is
// one), the figure is composed and its sprite made, then each animation is played for a
// few ticks and the first frames are drawn plain and mirrored, as riders facing left are.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cvdx/cvdx_dd.h"
#include "cvdx/cvdx_figure.h"
#include "cvdx/cvdx_sprite.h"
#include "cvdx/cvdx_texture.h"
#include "cvutil/cvu_namekey.h"
#include "cvutil/cvu_paths.h"
#include "fuzz/fuzz_env.h"
#include "platform/platform_headless.h"

namespace figure_harness {

struct Part {
    const char* name;
    int width, height;
};
// The parts the knight's file names, then odd shapes for any other name.
constexpr Part kParts[] = {{"head", 40, 24 * 12}, {"body", 48, 24 * 16}, {"rider", 64, 64},
                           {"dot", 1, 1},         {"strip", 7, 300},     {"wide", 1100, 3}};
constexpr int kNamedParts = 3;
constexpr double kPixelBudget = 1 << 19;

std::unique_ptr<cv::Texture> PartPicture(const Part& p, int seed) {
    auto t = std::make_unique<cv::Texture>();
    t->width = static_cast<int16_t>(p.width);
    t->height = static_cast<int16_t>(p.height);
    t->key = cv::NameKey(p.name);
    t->pixels.resize(static_cast<size_t>(p.width) * p.height * 3);
    for (size_t i = 0; i < t->pixels.size(); i += 3) {
        // Key-coloured holes between solid runs.
        const bool hole = (i / 3 + seed) % 5 == 0;
        t->pixels[i] = hole ? 255 : static_cast<uint8_t>(i * 7);
        t->pixels[i + 1] = hole ? 0 : static_cast<uint8_t>(seed * 40);
        t->pixels[i + 2] = hole ? 255 : 90;
    }
    return t;
}

void World() {
    static const bool ready = [] {
        const std::string& dir = cvfuzz::ScratchDir("figure");
        cvfuzz::Headless();
        cv::SetBaseDir(dir);
        cv::SetUserDir(dir);
        cv::InitNameKeys();
        return true;
    }();
    (void)ready;
}

// Depth-first: the keys of every part below the root.
void Keys(const cv::ImageNode& n, std::vector<uint32_t>& out) {
    for (const auto& c : n.children) {
        out.push_back(c->key);
        Keys(*c, out);
    }
}

}  // namespace figure_harness

namespace cvfuzz {

int RunFigure(const uint8_t* data, size_t size) {
    figure_harness::World();
    auto set = std::make_unique<cv::TextureSet>();
    set->SetName("character");
    static const std::vector<std::unique_ptr<cv::Texture>> pictures = [] {
        std::vector<std::unique_ptr<cv::Texture>> v;
        int seed = 0;
        for (const auto& p : figure_harness::kParts)
            v.push_back(figure_harness::PartPicture(p, seed++));
        return v;
    }();
    for (const auto& p : pictures) set->Add(std::make_unique<cv::Texture>(*p));
    cv::Textures().AddSet(std::move(set));

    cv::FigureDescription figure;
    size_t pos = 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const bool parsed = figure.Parse(text, pos, "fuzzed.bch");
    FUZZ_CHECK(pos <= size);
    if (parsed) {
        FUZZ_CHECK(figure.Root() != nullptr);
        std::vector<uint32_t> keys;
        figure_harness::Keys(*figure.Root(), keys);
        for (size_t i = 0; i < keys.size(); ++i) {
            cv::ImageNode* n = figure.FindNode(keys[i]);
            FUZZ_CHECK(n != nullptr);
            if (!n->SetTexture(n->name))
                n->SetTexture(figure_harness::kParts[figure_harness::kNamedParts +
                                                     i % (std::size(figure_harness::kParts) -
                                                          figure_harness::kNamedParts)]
                                  .name);
        }
    }
    // Figures past this size only repeat the same loops for longer. In floating point:
    // three sizes from the file overflow any integer.
    const double pixels = static_cast<double>(figure.Width()) * figure.Height() *
                          (figure.Root() ? figure.Root()->frameCount : 0);
    std::unique_ptr<cv::AnimatedSprite> built;
    if (pixels <= figure_harness::kPixelBudget) built = figure.Build();
    if (built) {
        FUZZ_CHECK(figure.BuiltSprite() == built.get());
        const int frames = figure.Root()->frameCount;
        const cv::Texture* composed = cv::Textures().FindTexture(figure.Root()->key);
        FUZZ_CHECK(composed && composed->width == figure.Width() &&
                   composed->height == figure.Height() * frames);
        cv::AnimatedSprite* s =
            static_cast<cv::AnimatedSprite*>(cv::Sprites().Add(std::move(built)));
        s->x = 350;
        s->y = 150;
        for (int a = 0; a < figure.AnimationCount() && a < 8; ++a) {
            s->SetAnimation(a, -1, cv::kAnimLoop);
            for (int t = 0; t < 3 * cv::kFigureAnimationDelay; ++t) cv::Sprites().Tick();
            cv::Sprites().Draw(*cv::BackBuffer);
        }
        for (int f = 0; f < frames && f < 4; ++f) {
            s->SetFrame(f);
            cv::Sprites().Draw(*cv::BackBuffer);
            s->flags |= cv::kSpriteMirrored | cv::kSpriteFrameChanged;
            cv::Sprites().Draw(*cv::BackBuffer);
            s->flags &= ~cv::kSpriteMirrored;
            s->flags |= cv::kSpriteFrameChanged;
        }
    }
    cv::Sprites().Clear();
    cv::Textures().FreeSet("character");
    return 0;
}

}  // namespace cvfuzz

CVFUZZ_ENTRY(cvfuzz::RunFigure)
