#include "game/screens/titles.h"

#include <array>
#include <cctype>
#include <memory>
#include <string>

#include "cvdx/cvdx_dd.h"
#include "cvdx/cvdx_font.h"
#include "cvdx/cvdx_gui.h"
#include "cvdx/cvdx_input.h"
#include "cvdx/cvdx_random.h"
#include "cvdx/cvdx_sound.h"
#include "cvdx/cvdx_sprite.h"
#include "cvdx/cvdx_texture.h"
#include "cvdx/cvdx_widgets.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_text.h"
#include "game/shell/incoming.h"
#include "game/match/profiles.h"
#include "cvdf/records.h"
#include "game/scene/scenery.h"
#include "game/screens/kit/screen_gui.h"
#include "game/scene/effects.h"
#include "game/screens/splash.h"
#include "game/scene/taskman.h"
#include "game/scene/weather.h"
#include "game/match/match_context.h"

namespace cv {
namespace {

constexpr const char* kMenuButtons[] = {"buttonOne", "buttonTwo", "buttonThree", "buttonFour",
                                        "buttonFive"};
constexpr float kLogoDropY = 500;
constexpr float kLogoDropSpeed = 20;
constexpr int kQueuedX = 650, kQueuedY = 270;

struct Creature {
    Watched<SpecialEffect> effect;
    int speed = 0;
};

struct TitlesState {
    bool clickToStart = false;
    Watched<Sprite> logo, door1, door2;  // the splash's, while they live
    Watched<TextItem> clickToStartText;
    std::unique_ptr<Weather> weather;
    std::array<Creature, 3> creatures;
};

TitlesState g_titles;
bool g_splashHandedOver = false;

// The envelope address the titles replaced by the local player's alias, so that a later
// visit can match the file to its profile again.
struct RenamedPlayer {
    bool active = false;
    int index = 0;
    FixedText<64> address;
    FixedText<64> alias;
};
RenamedPlayer g_renamed;

GuiElement* Element(const char* name) {
    GuiElement* e = TheGui().Find(name);
    if (!e) LogMessage("titles: no element %s in the GUI\n", name);
    return e;
}

void SetActive(const char* name, bool active) {
    if (GuiElement* e = Element(name)) active ? e->Activate() : e->Deactivate();
}

void SetMenuButtons(int first, bool active) {
    for (int i = first; i < 5; ++i) SetActive(kMenuButtons[i], active);
}

TextItem* AddText(int x, int y, uint32_t align, std::string_view text, FontId font) {
    return Texts().Add(TextItem::Create(x, y, kTextVisible | align, text, &GetFont(font)));
}

Sprite* AddScreenSprite(const char* texture, float x, float y) {
    auto s = std::make_unique<Sprite>();
    if (!s->Create(x, y, 0, 1, kSpriteScreenFixed | kSpriteKeyed, texture)) {
        LogMessage("titles: no texture %s\n", texture);
        return nullptr;
    }
    return Sprites().Add(std::move(s));
}

// The "character" set, made empty when its folder gives nothing.
TextureSet* CharacterSet() {
    if (TextureSet* set = Textures().FindSet("character")) return set;
    if (Textures().LoadSet("character"))
        if (TextureSet* set = Textures().FindSet("character")) return set;
    auto set = std::make_unique<TextureSet>();
    set->SetName("character");
    return Textures().AddSet(std::move(set));
}

void MakeHorse() {
    auto horse = std::make_unique<AnimatedSprite>();
    if (!horse->Create(100, 220, 4, 21, 1, kSpriteAnimated | kSpriteParallax | kSpriteKeyed,
                       "horse1")) {
        LogMessage("titles: no texture horse1\n");
        return;
    }
    horse->DefineAnimation(0, 2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    horse->SetAnimation(0, -1, kAnimLoop);
    Sprites().Add(std::move(horse));
}

void MakeCreatures(bool insects) {
    struct Kind {
        int kind;
        const char* texture;
        int y;
        int speed;
    };
    const Kind kinds[] = {{kEffectBird, "bird", 100, 10},
                          {kEffectBee, "bee", 240, 5},
                          {kEffectButterfly, "butterfly", 240, 5}};
    for (size_t i = 0; i < g_titles.creatures.size(); ++i) {
        g_titles.creatures[i] = {};
        if (i > 0 && !insects) continue;
        auto e = std::make_unique<SpecialEffect>();
        e->Create(kinds[i].kind, -500, kinds[i].y, 5, 0, kinds[i].texture);
        SpecialEffect* added = Effects().Add(std::move(e));
        if (added)
            g_titles.creatures[i] = {Watched<SpecialEffect>(added, added->Token()), kinds[i].speed};
    }
}

void ShowQueuedChallenges() {
    int32_t queued = Profiles().ChallengesQueued;
    // The count comes from a received file: a negative one means nothing to show.
    if (queued <= 0) return;
    AddText(610, kQueuedY, kTextRightAligned, std::to_string(queued) + " Challenges",
            FontId::Small);
    if (GuiElement* marker = Element("challengesQueued")) {
        marker->MoveTo(kQueuedX - marker->width / 2, kQueuedY - marker->height / 2);
        marker->Activate();
        // The marker overlaps the console's bottom bar, which the splash may have added
        // first (and so drawn above): it goes last in its layer.
        if (Sprite* s = marker->GetSprite())
            if (auto owned = Sprites().Remove(s)) {
                owned->flags |= kSpriteLast;
                Sprites().Add(std::move(owned));
            }
    }
}

void ApplyOffer(const TitlesOffer& offer) {
    GuiElement* main = Element("buttonOne");
    if (!main) return;
    if (!offer.data.empty()) main->SetProperty("DATA", offer.data);
    if (!offer.label.empty()) {
        if (auto* button = dynamic_cast<GuiButton*>(main))
            button->SetLabel(offer.label);
        else
            LogMessage("titles: buttonOne is not a button\n");
    }
    if (g_titles.clickToStart) main->Deactivate();
}

void TakeSplashSprites() {
    g_titles.logo = {};
    g_titles.door1 = {};
    g_titles.door2 = {};
    if (g_splashHandedOver) return;
    g_splashHandedOver = true;
    const SplashHandOver& s = SplashSprites();
    g_titles.logo = s.logo;
    g_titles.door1 = s.lance1;
    g_titles.door2 = s.lance2;
}

bool Enter() {
    TakeSplashSprites();
    g_titles.clickToStart = g_titles.logo.Get() != nullptr;
    g_titles.clickToStartText = {};

    // 1. The galloping horse's picture.
    TextureSet* character = CharacterSet();
    if (!character) return false;
    character->LoadSingle("character\\horse\\", "horse1");
    // The splash's logo, lances, texts and script stay while it is handed over.
    if (!g_titles.clickToStart) {
        Tasks.Clear();
        Texts().Clear();
        ClearSpritesAndEffects();
    }

    // 2. to 5. The scene.
    MakeHorse();
    const MatchContext& m = Match();
    const bool result = m.GameDataType == kGameResult && m.Result;
    const uint32_t flags = result ? m.Result->WeatherFlags : kDefaultWeatherFlags;
    g_titles.weather = std::make_unique<Weather>();
    g_titles.weather->Create(flags);
    MakeCreatures(!(result && (flags & (kWeatherDull | kWeatherCold))));
    g_titles.weather->SetLayerSpeed(-8);

    // 6. The menu.
    if (!LoadScreenGui("brc\\titles.brc")) return false;
    if (GuiElement* marker = Element("challengesQueued")) marker->Deactivate();
    Sprites().ViewX = 200;
    Sprites().PreviousViewX = 200;
    Sprites().ViewY = 0;

    // 7.
    if (g_titles.clickToStart) {
        if (TextItem* t = AddText(350, 250, kTextCentred, "Click To Start", FontId::Small))
            g_titles.clickToStartText = Watched<TextItem>(t, t->Token());
        SetMenuButtons(1, false);
    } else {
        LoadScreenGui("brc\\console.brc");
        RefreshBanner();
        if (!Audio().HasTrack()) Audio().LoadTrack("music\\jolly4_1.xm", true);
        Audio().PlayTrack();
    }

    // 8. to 11.
    TitlesOffer offer = DecideTitlesOffer();
    if (offer.showQueued) ShowQueuedChallenges();
    ApplyOffer(offer);
    LogMessage("titles: LocalIndex %d\n", Match().LocalIndex);
    return true;
}

void Leave() {
    g_titles.logo = {};
    g_titles.door1 = {};
    g_titles.door2 = {};
    g_titles.clickToStart = false;
    Tasks.Clear();
    TheGui().Clear();
    Texts().Clear();
    ClearSpritesAndEffects();
    Audio().StopAllSamples();
    Audio().FreeTrack();
    ClearGameState();
    g_titles.weather.reset();
    g_titles.creatures = {};
}

void HandleInput() {
    CVDX_ReadKeyboard();
    TickScreenGui();
}

void EndClickToStart() {
    g_titles.clickToStart = false;
    if (TextItem* t = g_titles.clickToStartText.Get()) t->flags &= ~kTextVisible;
    SetMenuButtons(0, true);
    if (Sprite* logo = g_titles.logo.Get()) {
        TaskMoveSprite(logo, logo->x, kLogoDropY, kLogoDropSpeed, -2);
        TaskShowSprite(logo, false, -1);
    }
}

void StartCreatures() {
    for (Creature& c : g_titles.creatures) {
        SpecialEffect* e = c.effect.Get();
        if (!e || e->Running()) continue;
        if (CVDX_RandomBelow(256) != 0) continue;
        const bool fromRight = (CVDX_Random() & 1) != 0;
        e->x = static_cast<int16_t>(fromRight ? 1500 : -200);
        e->dx = static_cast<int16_t>(fromRight ? -c.speed : c.speed);
        e->Start();
    }
}

void Update() {
    // The band between the console's bars; the bars draw themselves.
    if (BackBuffer && BackgroundSurface) {
        Rect band{0, 64, ScreenWidth, ScreenHeight - 40};
        CVDX_BltAt(*BackBuffer, 0, 64, *BackgroundSurface, &band);
    }
    Tasks.Run();
    if (g_titles.clickToStart && (Input.buttonPressed[0] || Input.buttonPressed[1]))
        EndClickToStart();
    if (GuiElement* main = TheGui().Find("buttonOne"); main && main->IsClicked()) {
        AddScreenSprite("textback3", 350, 180);
        AddText(350, 180, kTextCentred, "Loading...", FontId::Small);
        SetMenuButtons(1, false);
        if (auto* button = dynamic_cast<GuiButton*>(main)) button->SetLabel("");
    }
    StartCreatures();
    if (g_titles.weather) g_titles.weather->Tick();
}

// While the lances part, the scene shows only in the gap between them.
void Draw() {
    Sprite* door1 = g_titles.door1.Get();
    if (!door1 || !(door1->flags & kSpriteVisible) || !BackBuffer) return;
    Sprite* door2 = g_titles.door2.Get();
    const int top = 65;
    Rect r1 = door1->ScreenRect();
    CVDX_FillRect(*BackBuffer, r1.left - 1, top, ScreenWidth, ScreenHeight, 0, 0, 0);
    if (door2) {
        Rect r2 = door2->ScreenRect();
        CVDX_FillRect(*BackBuffer, 0, top, r2.right + 1, ScreenHeight, 0, 0, 0);
    }
    // The logo stays above both lances, as the splash drew them.
    door1->Draw(*BackBuffer);
    if (door2 && (door2->flags & kSpriteVisible)) door2->Draw(*BackBuffer);
    if (Sprite* logo = g_titles.logo.Get(); logo && (logo->flags & kSpriteVisible)) {
        if (logo->flags & kSpriteBlended)
            logo->DrawBlended(*BackBuffer);
        else
            logo->Draw(*BackBuffer);
    }
}

}  // namespace

TitlesOffer DecideTitlesOffer() {
    MatchContext& m = Match();
    if (g_renamed.active && m.PlayerNames[g_renamed.index] == g_renamed.alias)
        m.PlayerNames[g_renamed.index] = g_renamed.address;
    g_renamed.active = false;

    TitlesOffer offer;
    offer.profile = FindProfileForFile();
    m.LocalIndex = 0;
    if (offer.profile == -1 || offer.profile == -2) {
        // Nobody here can be matched to the file: a received one counts as sent to
        // player 1, its addressee.
        m.LocalIndex = m.GameDataType != 0 ? 1 : 0;
        offer.localIndex = m.LocalIndex;
        offer.createProfile = true;
        offer.data = "14 0";
        offer.label = "Create Profile";
        return offer;
    }
    if (offer.profile >= 0) {
        SelectProfile(offer.profile);
        offer.showQueued = true;
    }
    // No file and a current slot left empty: use the first profile there is.
    if (!CurrentProfile())
        for (int i = 0; i < kProfileSlots; ++i)
            if (Profiles().Slots[i]) {
                SelectProfile(i);
                break;
            }
    const Profile* profile = CurrentProfile();
    switch (m.GameDataType) {
        case kGameChallengeNotice:
            m.LocalIndex = 1;
            offer.data = "2 0";
            offer.label = "Respond";
            break;
        case kGameResult:
            m.LocalIndex =
                profile && EqualsIgnoreCase(m.PlayerNames[0].View(), profile->Email.View()) ? 0 : 1;
            offer.data = "2 0";
            offer.label = "View Match";
            break;
        default:
            m.LocalIndex = 0;
            if (FilledProfileCount() == 1) offer.data = "4 0";
            break;
    }
    offer.localIndex = m.LocalIndex;
    if (profile) {
        g_renamed.active = true;
        g_renamed.index = m.LocalIndex;
        g_renamed.address = m.PlayerNames[m.LocalIndex];
        m.PlayerNames[m.LocalIndex].Set(profile->Alias.View());
        g_renamed.alias = m.PlayerNames[m.LocalIndex];
    }
    return offer;
}

bool TitlesClickToStart() {
    return g_titles.clickToStart;
}

GameStateHooks TitlesHooks() {
    return {Enter, Leave, HandleInput, Update, Draw};
}

}  // namespace cv
