/*
 * Rolls a table of credit lines up a clipped band in front of a small animated sunset. Enter makes
 * one hidden text per line with text and adds the scene's sprites; after that Update copies the
 * background, moves the lines, advances the credits clock and animates bee, clouds and sun. The
 * clock ties table and roll together: a line appears when it equals the line's start tick. Texts,
 * sprites and the bee are held by watched handles, so missing ones are passed over.
 */
#include "game/screens/options_credits.h"

#include <array>
#include <memory>
#include <vector>

#include "cvdx/cvdx_dd.h"
#include "cvdx/cvdx_font.h"
#include "cvdx/cvdx_random.h"
#include "cvdx/cvdx_sound.h"
#include "cvdx/cvdx_sprite.h"
#include "cvdx/cvdx_texture.h"
#include "cvutil/cvu_log.h"
#include "game/scene/effects.h"
#include "game/screens/kit/screen_kit.h"

namespace cv {
namespace {

constexpr const char* kScreen = "credits";
constexpr const char* kSceneSet = "level";
constexpr const char* kSceneryFolder = "level\\weather\\";
constexpr int kCloudCount = 5;
constexpr float kSunX = 550, kSunY = 180;
// The console's bars (rows 0 to 63 and 260 on) are opaque sprites, and texts are drawn
// after sprites: the lines are clipped to the band between the bars so that they roll
// out from under the bottom bar instead of across it.
constexpr int kBandTop = 64, kBandBottom = 260;

// Lines move a pixel a tick, so a difference in start ticks is also the distance in pixels: 420
// and 440 stand 20 pixels apart. Start ticks must stay below kCreditsCycle, or the clock never
// reaches them. The last text starts at 2030 and is hidden again 229 ticks later, at 2259, well
// before the roll repeats.
constexpr CreditsLine kCredits[] = {
    {"Game Design...", CreditsKind::Heading, 30},
    {"Corvane Tiltmatch! contributors", CreditsKind::Name, 80},
    {"Programming...", CreditsKind::Heading, 180},
    {"Corvane Tiltmatch! contributors", CreditsKind::Name, 230},
    {"Graphics...", CreditsKind::Heading, 330},
    {"Corvane Tiltmatch! contributors", CreditsKind::Name, 380},
    {"\tknights, horses and scenery", CreditsKind::Roll, 420},
    {"\t    painted by tools/knightgen", CreditsKind::Roll, 440},
    {"\tmenus, buttons and lettering", CreditsKind::Roll, 460},
    {"\t    drawn by tools/assetgen", CreditsKind::Roll, 480},
    {"Sounds...", CreditsKind::Heading, 580},
    {"Corvane Tiltmatch! contributors", CreditsKind::Name, 630},
    {"\tevery effect and instrument", CreditsKind::Roll, 670},
    {"\t    synthesized by tools/sfxgen", CreditsKind::Roll, 690},
    {"Music...", CreditsKind::Heading, 790},
    {"Corvane Tiltmatch! contributors", CreditsKind::Name, 840},
    {"\tour own arrangements, written", CreditsKind::Roll, 880},
    {"\tout by tools/xmwriter, of tunes", CreditsKind::Roll, 900},
    {"\tin the public domain:", CreditsKind::Roll, 920},
    {"\tTempus adest floridum,", CreditsKind::Roll, 940},
    {"\t    Piae Cantiones, 1582", CreditsKind::Roll, 960},
    {"\tBranle de l'Official,", CreditsKind::Roll, 980},
    {"\t    Thoinot Arbeau, 1589", CreditsKind::Roll, 1000},
    {"\tL'homme arme, 15th century", CreditsKind::Roll, 1020},
    {"\tGreensleeves, before 1580", CreditsKind::Roll, 1040},
    {"\tVeni Emmanuel, 15th century", CreditsKind::Roll, 1060},
    {"Fonts...", CreditsKind::Heading, 1160},
    {"\tBlankenburg, by Peter Wiegel,", CreditsKind::Roll, 1200},
    {"\t    SIL Open Font License 1.1", CreditsKind::Roll, 1220},
    {"\tGoudy Bookletter 1911,", CreditsKind::Roll, 1240},
    {"\t    by Barry Schwartz, after", CreditsKind::Roll, 1260},
    {"\t    Frederic W. Goudy's Kennerley,", CreditsKind::Roll, 1280},
    {"\t    public domain", CreditsKind::Roll, 1300},
    {"Built With...", CreditsKind::Heading, 1400},
    {"\tSDL2: window, input and sound", CreditsKind::Roll, 1440},
    {"\tlibxmp: the music", CreditsKind::Roll, 1460},
    {"\tlibpng and zlib: pictures", CreditsKind::Roll, 1480},
    {"\t    and the advert banner", CreditsKind::Roll, 1500},
    {"\tlibcurl: sending mail", CreditsKind::Roll, 1520},
    {"\tGMime and GLib: the mail itself", CreditsKind::Roll, 1540},
    {"\tSQLite: the herald's records", CreditsKind::Roll, 1560},
    {"\tcairo, librsvg and FreeType:", CreditsKind::Roll, 1580},
    {"\t    drawing the art", CreditsKind::Roll, 1600},
    {"\tGoogleTest: the tests", CreditsKind::Roll, 1620},
    {"\tCMake and Ninja: the build", CreditsKind::Roll, 1640},
    {"Inside The Game...", CreditsKind::Heading, 1740},
    {"\tthe herald, our own scheduler,", CreditsKind::Roll, 1780},
    {"\t    decides every match by the", CreditsKind::Roll, 1800},
    {"\t    rules in docs/rules.md", CreditsKind::Roll, 1820},
    {"\tevery picture, sound and tune", CreditsKind::Roll, 1840},
    {"\t    is made by the build from", CreditsKind::Roll, 1860},
    {"\t    the game's own sources", CreditsKind::Roll, 1880},
    {"Thank You...", CreditsKind::Heading, 1980},
    {"for playing!", CreditsKind::Name, 2030},
    {"", CreditsKind::None, 2070},
};

class CreditsPage : public Screen {
public:
    bool Enter() override;
    void Update() override;
    void Leave() override;

private:
    void MakeLines();
    void MakeScene();
    void RollLines();
    void StartBee();
    void WrapClouds();

    std::vector<Watched<TextItem>> lines_;  // one per table line; empty for kind None
    // Runs from 0 to kCreditsCycle - 1 and is compared with the start ticks.
    int clock_ = 0;
    Watched<SpecialEffect> bee_;
    std::array<Watched<Sprite>, kCloudCount> clouds_{};
    Watched<Sprite> sun_, halo_;
};

void CreditsPage::MakeLines() {
    ClipRecord band;
    band.flags = kClipTop | kClipBottom;
    band.clipLeft = 0;
    band.clipTop = kBandTop;
    band.clipRight = ScreenWidth;
    band.clipBottom = kBandBottom;
    // Copied from the band, so headings are clipped at the same rows and wave as well.
    ClipRecord wave = band;
    wave.amplitude = 4;
    wave.spread = 1;
    wave.phase = 0;
    wave.phaseStep = 0.4f;
    wave.flags |= kClipWave;
    lines_.clear();
    for (const CreditsLine& line : kCredits) {
        Watched<TextItem> watched;
        if (line.kind != CreditsKind::None) {
            const bool heading = line.kind == CreditsKind::Heading;
            // Only names get the big font; headings and roll lines share the small one.
            Font* font = &GetFont(line.kind == CreditsKind::Name ? FontId::Big : FontId::Small);
            auto item = TextItem::Create(350, kCreditsStartY, kTextClipped, line.text, font,
                                         heading ? &wave : &band);
            // The line waits unseen at its start position until RollLines shows it.
            if (item) item->flags &= ~kTextVisible;
            TextItem* added = item ? Texts().Add(std::move(item)) : nullptr;
            if (added) watched = Watched<TextItem>(added, added->Token());
        }
        // An empty handle is pushed too, for a line without text or an item that failed. RollLines
        // uses one index for lines_ and kCredits, so leaving an entry out would shift the start
        // ticks of all lines after it.
        lines_.push_back(watched);
    }
}

// Tries a set already there, then loads it, and at last adds an empty one, so that the scenery
// pictures have a set to be loaded into.
TextureSet* SceneSet() {
    if (!Textures().FindSet(kSceneSet)) Textures().LoadSet(kSceneSet);
    if (TextureSet* set = Textures().FindSet(kSceneSet)) return set;
    auto set = std::make_unique<TextureSet>();
    set->SetName(kSceneSet);
    return Textures().AddSet(std::move(set));
}

// Null gives an empty handle, so the result of a failed add can be passed straight in.
Watched<Sprite> Watch(Sprite* s) {
    return s ? Watched<Sprite>(s, s->Token()) : Watched<Sprite>();
}

void CreditsPage::MakeScene() {
    // The bee waits off the left edge until Update sends it across.
    auto bee = std::make_unique<SpecialEffect>();
    // Created without speed; StartBee sets side and direction before each flight.
    if (bee->Create(kEffectBee, -10, 240, 0, 0, "bee")) {
        if (SpecialEffect* added = Effects().Add(std::move(bee)))
            bee_ = Watched<SpecialEffect>(added, added->Token());
    } else {
        LogMessage("%s: no texture bee\n", kScreen);
    }

    TextureSet* set = SceneSet();
    // Loaded before the sprites below ask for these pictures by name.
    for (const char* name : {"midwarm1", "backwarm2", "cloudwarm3sml", "cloudwarm3big"})
        if (set) set->LoadSingle(kSceneryFolder, name);
    AddScreenSprite(kScreen, "credits", 350, 180);
    AddScreenSprite(kScreen, "midwarm1", 200, 230, kSpriteTiled);
    AddScreenSprite(kScreen, "backwarm2", 100, 235, kSpriteTiled);
    for (int j = 0; j < kCloudCount; ++j) {
        const float x = static_cast<float>(CVDX_RandomBelow(ScreenWidth));
        const float y = static_cast<float>(80 + CVDX_RandomBelow(ScreenHeight / 3));
        // Clouds 0, 2 and 4 are small, 1 and 3 are big.
        Sprite* cloud =
            AddScreenSprite(kScreen, j % 2 == 0 ? "cloudwarm3sml" : "cloudwarm3big", x, y);
        // The handle stays empty for a cloud that could not be made, and WrapClouds skips it.
        if (!cloud) continue;
        // Gives speeds from 0.1 to 0.55: a draw of 4 makes 6 / 10 * 0.5 = 0.3.
        cloud->vx = static_cast<float>(CVDX_RandomBelow(10) + 2) / 10.0f * 0.5f;
        clouds_[j] = Watch(cloud);
    }
    // Behind the hills, which lie on depth 0: it sets behind them.
    if (auto sun = MakeScreenSprite(kScreen, "sun", kSunX, kSunY)) {
        sun->depth = 1;
        sun_ = Watch(Sprites().Add(std::move(sun)));
    }
    if (auto halo = MakeScreenSprite(kScreen, "sunhalo", kSunX, kSunY,
                                     kSpriteBlended | kSpriteBlendedMark | kSpriteAdditive)) {
        halo->depth = 1;
        halo->opacity = 50;
        halo_ = Watch(Sprites().Add(std::move(halo)));
    }
    Sprites().ViewX = 0;
    Sprites().PreviousViewX = 0;
}

bool CreditsPage::Enter() {
    MakeLines();
    // The gradient is painted once here; Update only copies it to the back buffer.
    if (BackgroundSurface) CVDX_GradientFill(*BackgroundSurface, 255, 68, 0, 254, 251, 0);
    AddScreenText(150, 85, kTextCentred, "Credits", FontId::Big);
    AddScreenText(150, 120, kTextCentred, "Tiltmatch Development Team", FontId::Small);
    clock_ = 0;
    MakeScene();
    return true;
}

// Last line first, as the roll has always gone: a line shown this tick moves first in
// the next.
void CreditsPage::RollLines() {
    for (size_t i = lines_.size(); i-- > 0;) {
        TextItem* t = lines_[i].Get();
        if (!t) continue;
        if (t->flags & kTextVisible) {
            --t->y;
            // From 300 it takes 229 moves to reach 71, the first row above the limit. The line
            // then goes back to its start position, ready for the next cycle.
            if (t->y < kCreditsTopY) {
                t->flags &= ~kTextVisible;
                t->y = kCreditsStartY;
            }
        }
        // Tested after the move, so a line spends its first tick at kCreditsStartY. The test is
        // for equality and relies on the clock advancing by exactly one a tick.
        if (kCredits[i].startTick == clock_) t->flags |= kTextVisible;
    }
}

void CreditsPage::StartBee() {
    SpecialEffect* bee = bee_.Get();
    // An idle bee has one chance in 256 on each tick; while it flies no number is drawn.
    if (!bee || bee->Running() || CVDX_RandomBelow(256) != 0) return;
    const bool fromRight = (CVDX_Random() & 1) != 0;
    // It starts 10 pixels outside one edge and flies towards the other at 2 pixels a step.
    bee->x = static_cast<int16_t>(fromRight ? ScreenWidth + 10 : -10);
    bee->dx = static_cast<int16_t>(fromRight ? -2 : 2);
    bee->Start();
}

void CreditsPage::WrapClouds() {
    for (const Watched<Sprite>& watched : clouds_) {
        Sprite* c = watched.Get();
        if (!c) continue;
        // The position is taken as the cloud's middle, so a cloud has to be wholly outside before
        // it is moved.
        const float half = static_cast<float>(c->width) / 2;
        if (c->x > static_cast<float>(ScreenWidth) + half)
            c->x = 1 - half;
        else if (c->x < -half)
            c->x = static_cast<float>(ScreenWidth) + half - 1;
    }
}

void CreditsPage::Update() {
    // Copied over the whole picture first, wiping out the last tick's drawing.
    if (BackBuffer && BackgroundSurface) CVDX_BltAt(*BackBuffer, 0, 0, *BackgroundSurface);
    RollLines();
    // Advanced after RollLines, so the first tick is seen as 0; 2499 is followed by 0.
    clock_ = (clock_ + 1) % kCreditsCycle;
    StartBee();
    WrapClouds();
    // The sun sinks a pixel every 64 ticks and drifts right every 128.
    if (StateTicks % 64 == 0)
        for (const Watched<Sprite>* w : {&sun_, &halo_})
            if (Sprite* s = w->Get()) {
                // Sun and halo take the same steps and so stay centred on each other.
                s->y += 1;
                // Nested in the 64-tick test, which works because 128 is a multiple of 64: tick 64
                // moves down only, tick 128 down and right.
                if (StateTicks % 128 == 0) s->x += 1;
            }
}

void CreditsPage::Leave() {
    // The music is stopped before its track is freed.
    Audio().StopTrack();
    Audio().FreeTrack();
}

}  // namespace

std::span<const CreditsLine> CreditsTable() {
    // The span points at the constant table itself, so it stays valid for the whole run.
    return kCredits;
}

const ScreenDescriptor& OptionsCreditsScreenDescriptor() {
    static const ScreenDescriptor d{
        .state = kStateOptions,
        .page = 4,
        .name = "credits",
        .guiFiles = {"brc\\options_credits.brc"},
        .elements = {},
        .music = "music\\tiltmatch2.xm",
        .flags = 0,
        .make = [] { return std::unique_ptr<Screen>(new CreditsPage); },
        .sourceFile = __FILE__,
    };
    return d;
}

}  // namespace cv
