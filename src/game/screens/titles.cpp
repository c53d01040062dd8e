/*
 * Runs the main menu, from the splash's hand-over to the press of a menu button. Enter takes over
 * the splash's sprites, builds the scene and the GUI, then lets DecideTitlesOffer adjust the match
 * context and ApplyOffer put the answer on the main button. While the splash's logo still lives,
 * the menu stays hidden until a mouse button ends that phase in EndClickToStart. Update then polls
 * clicks, inbox arrivals and the resend worker once a frame, and ShowInbox redraws the mail lines
 * after each change. The worker thread uses members of the screen, so Leave joins it before the
 * screen can go.
 */
#include "game/screens/titles.h"

#include <array>
#include <atomic>
#include <cctype>
#include <memory>
#include <string>
#include <thread>

#include "cvdf/records.h"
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
#include "game/match/match_context.h"
#include "game/match/profiles.h"
#include "game/scene/effects.h"
#include "game/scene/scenery.h"
#include "game/scene/taskman.h"
#include "game/scene/weather.h"
#include "game/screens/kit/screen_kit.h"
#include "game/screens/splash.h"
#include "game/services/inbox.h"
#include "game/services/incoming.h"
#include "game/services/ledger.h"
#include "game/services/local_herald.h"

namespace cv {
namespace {

// The order matters: SetMenuButtons(1, ...) skips buttonOne, whose state ApplyOffer and
// EndClickToStart handle apart from the rest.
constexpr const char* kMenuButtons[] = {"buttonOne",  "buttonTwo",  "buttonThree",
                                        "buttonFour", "buttonFive", "buttonHistory"};
constexpr float kLogoDropY = 500;
constexpr float kLogoDropSpeed = 20;
constexpr int kQueuedX = 650, kQueuedY = 270;

// The speed is kept without direction; StartCreatures gives it a sign when it picks the side to
// enter from.
struct Creature {
    Watched<SpecialEffect> effect;
    int speed = 0;
};

constexpr const char* kScreen = "titles";
constexpr const char* kTitlesTrack = "music\\jolly4_1.xm";

class TitlesScreen : public Screen {
public:
    bool Enter() override;
    void Leave() override;
    void Update() override;
    void Draw() override;
    bool ClickToStart() const { return clickToStart_; }

private:
    void SetMenuButtons(int first, bool active);
    void MakeCreatures(bool insects);
    void ApplyOffer(const TitlesOffer& offer);
    void TakeSplashSprites();
    void EndClickToStart();
    void StartCreatures();
    void ShowPlayMode();
    void TakeInboxMail();
    void ShowInbox();
    void OpenInboxFile();
    void StartResend();
    void ShowLine(Watched<TextItem>& item, int x, int y, uint32_t align, const std::string& text);

    bool clickToStart_ = false;
    Watched<Sprite> logo_, door1_, door2_;  // the splash's, while they live
    Watched<TextItem> clickToStartText_;
    std::unique_ptr<Weather> weather_;
    std::array<Creature, 3> creatures_;
    int arrivals_ = 0;  // the inbox's arrivals seen
    Watched<TextItem> inboxText_, resendText_;
    std::string overdueMove_;  // the Message-ID the resend button sends again
    // Joinable from StartResend until Update or Leave joins it, and that doubles as the mark that
    // a resend is under way.
    std::thread resend_;
    // The worker sets this last, after resendOk_, so the plain bool is complete once the flag
    // reads true.
    std::atomic<bool> resendDone_{false};
    bool resendOk_ = false;
};

void TitlesScreen::SetMenuButtons(int first, bool active) {
    for (size_t i = static_cast<size_t>(first); i < std::size(kMenuButtons); ++i)
        SetElementActive(kScreen, kMenuButtons[i], active);
}

// The "character" set, made empty when its folder gives nothing.
TextureSet* CharacterSet() {
    if (TextureSet* set = Textures().FindSet("character")) return set;
    if (Textures().LoadSet("character"))
        if (TextureSet* set = Textures().FindSet("character")) return set;
    // The fallback gives Enter a set to load the horse's picture into, even when the folder is
    // absent.
    auto set = std::make_unique<TextureSet>();
    set->SetName("character");
    return Textures().AddSet(std::move(set));
}

// Needs the texture horse1, so Enter loads it into the character set first. Without it the titles
// go on with no horse.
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

// Parks the creatures at x -500, not yet running; StartCreatures sends them across later. The bird
// in slot 0 is always made, the bee and the butterfly only when insects is true.
void TitlesScreen::MakeCreatures(bool insects) {
    struct Kind {
        int kind;
        const char* texture;
        int y;
        int speed;
    };
    const Kind kinds[] = {{kEffectBird, "bird", 100, 10},
                          {kEffectBee, "bee", 240, 5},
                          {kEffectButterfly, "butterfly", 240, 5}};
    for (size_t i = 0; i < creatures_.size(); ++i) {
        // A slot left out keeps an empty watch, which StartCreatures passes over.
        creatures_[i] = {};
        if (i > 0 && !insects) continue;
        auto e = std::make_unique<SpecialEffect>();
        e->Create(kinds[i].kind, -500, kinds[i].y, 5, 0, kinds[i].texture);
        SpecialEffect* added = Effects().Add(std::move(e));
        if (added) creatures_[i] = {Watched<SpecialEffect>(added, added->Token()), kinds[i].speed};
    }
}

void ShowQueuedChallenges() {
    int32_t queued = Profiles().ChallengesQueued;
    // The count comes from a received file: a negative one means nothing to show.
    if (queued <= 0) return;
    AddScreenText(610, kQueuedY, kTextRightAligned, std::to_string(queued) + " Challenges",
                  FontId::Small);
    if (GuiElement* marker = FindScreenElement(kScreen, "challengesQueued")) {
        // Turns the wanted centre into a corner position: a marker 40 wide and 20 high goes to
        // 630, 260 and so is centred on 650, 270.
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

// Puts the offer on buttonOne. A target of 0 or an empty label leaves what the GUI file gave, so
// an offer can change one without the other.
void TitlesScreen::ApplyOffer(const TitlesOffer& offer) {
    GuiElement* main = FindScreenElement(kScreen, "buttonOne");
    if (!main) return;
    if (offer.target != 0) SetElementTarget(main, offer.target);
    if (!offer.label.empty()) {
        if (auto* button = dynamic_cast<GuiButton*>(main))
            button->SetLabel(offer.label);
        else
            LogMessage("titles: buttonOne is not a button\n");
    }
    // The button takes its target and label even while hidden, so EndClickToStart has only to
    // activate it.
    if (clickToStart_) main->Deactivate();
}

// The sprites are watched, not owned: each use asks Get() again and copes with one that has gone.
// Enter calls this first because the logo decides which of its two modes it takes.
void TitlesScreen::TakeSplashSprites() {
    const SplashHandOver s = TakeSplashHandOver();
    logo_ = s.logo;
    door1_ = s.lance1;
    door2_ = s.lance2;
}

bool TitlesScreen::Enter() {
    TakeSplashSprites();
    clickToStart_ = logo_.Get() != nullptr;
    clickToStartText_ = {};

    // 1. The galloping horse's picture.
    TextureSet* character = CharacterSet();
    if (!character) return false;
    character->LoadSingle("character\\horse\\", "horse1");
    // The splash's logo, lances, texts and script stay while it is handed over.
    if (!clickToStart_) {
        Tasks.Clear();
        Texts().Clear();
        ClearSpritesAndEffects();
    }

    // 2. to 5. The scene.
    MakeHorse();
    const MatchContext& m = Match();
    // Both tests are needed: the type alone does not promise a record, and the next line reads
    // through the pointer.
    const bool result = m.GameDataType == kGameResult && m.Result;
    const uint32_t flags = result ? m.Result->WeatherFlags : kDefaultWeatherFlags;
    weather_ = std::make_unique<Weather>();
    weather_->Create(flags);
    // Insects stay away only from a received result with dull or cold weather. With no result they
    // fly whatever the default flags hold.
    MakeCreatures(!(result && (flags & (kWeatherDull | kWeatherCold))));
    weather_->SetLayerSpeed(-8);

    // 6. The menu.
    if (!LoadScreenGui("brc\\titles.brc")) return false;
    if (GuiElement* marker = FindScreenElement(kScreen, "challengesQueued")) marker->Deactivate();
    // The two view positions are set alike, so the difference between them starts at zero.
    Sprites().ViewX = 200;
    Sprites().PreviousViewX = 200;
    Sprites().ViewY = 0;

    // 7.
    if (clickToStart_) {
        if (TextItem* t = AddScreenText(350, 250, kTextCentred, "Click To Start", FontId::Small))
            clickToStartText_ = Watched<TextItem>(t, t->Token());
        // Index 1 leaves buttonOne out; ApplyOffer hides that one further down, once it has its
        // offer.
        SetMenuButtons(1, false);
    } else {
        LoadScreenGui("brc\\console.brc");
        RefreshScreenBanner();
        // The splash's tune plays on; any other (the intro's match tune, loaded once
        // and not looping) gives way to the titles' own.
        if (Audio().TrackPath() != kTitlesTrack) Audio().LoadTrack(kTitlesTrack, true);
        Audio().PlayTrack();
    }

    // 8. to 11. In local play a file the herald sent is offered as a received one.
    arrivals_ = InboxArrivals();
    if (Match().GameDataType == 0) OpenNextInboxFile();
    ShowPlayMode();
    ShowInbox();
    TitlesOffer offer = DecideTitlesOffer();
    if (offer.showQueued) ShowQueuedChallenges();
    ApplyOffer(offer);
    LogMessage("titles: LocalIndex %d\n", Match().LocalIndex);
    return true;
}

// Which herald decides: the one of this machine, or the scheduler's address.
void TitlesScreen::ShowPlayMode() {
    // In the middle of the bottom bar, clear of the History button on the left and the
    // queued challenges on the right.
    AddScreenText(350, 280, kTextCentred, PlayModeText(), FontId::Small);
}

// Mail that came while the titles show (a herald pass ended, a fetch kept some) may
// bring a file to open, a receipt, or more to count.
void TitlesScreen::TakeInboxMail() {
    if (InboxArrivals() == arrivals_) return;
    arrivals_ = InboxArrivals();
    // A file is opened unasked only while none is loaded, so new mail does not push out the one on
    // offer. A click on the inbox button goes through OpenInboxFile, which has no such test.
    if (Match().GameDataType == 0 && OpenNextInboxFile()) {
        TitlesOffer offer = DecideTitlesOffer();
        if (offer.showQueued) ShowQueuedChallenges();
        ApplyOffer(offer);
    }
    ShowInbox();
}

// Keeps one line of text up to date without adding a new item each time. The item is made at the
// first text that is not empty, hidden when the text is empty, and reused afterwards. If it was
// destroyed meanwhile, the watch gives null and the next text makes a new one.
void TitlesScreen::ShowLine(Watched<TextItem>& item, int x, int y, uint32_t align,
                            const std::string& text) {
    TextItem* t = item.Get();
    if (!t && !text.empty()) {
        t = AddScreenText(x, y, align, text, FontId::Small);
        if (t) item = Watched<TextItem>(t, t->Token());
        return;
    }
    if (!t) return;
    if (text.empty()) {
        t->flags &= ~kTextVisible;
        return;
    }
    // The new text can be longer than the one the item was made for, as when "1 new file" (10
    // characters) becomes "12 new files" (12), so the room is set first.
    t->SetCapacity(static_cast<int>(text.size()));
    t->SetText(text);
    t->flags |= kTextVisible;
}

// How many files wait, and a move the scheduler never confirmed.
void TitlesScreen::ShowInbox() {
    const int unread = UnreadInboxCount();
    const bool menu = !clickToStart_;
    SetElementActive(kScreen, "inboxButton", menu && unread > 0);
    ShowLine(inboxText_, 110, 176, kTextCentred,
             unread <= 0 ? std::string()
                         : std::to_string(unread) + (unread == 1 ? " new file" : " new files"));
    std::vector<LedgerEntry> overdue = OverdueMoves(WallClockNow(), ResendDelaySeconds());
    // One click resends one move, the first in the list. With three overdue the line reads "3
    // moves were not received" while the button sends just the front one.
    overdueMove_ = overdue.empty() ? std::string() : overdue.front().messageId;
    // The button goes off while a worker exists, and the line says so instead of counting overdue
    // moves.
    const bool resending = resend_.joinable();
    SetElementActive(kScreen, "resendButton", menu && !overdueMove_.empty() && !resending);
    std::string line;
    if (resending)
        line = "Sending the move again...";
    else if (!overdueMove_.empty())
        line = overdue.size() == 1 ? "A move was not received"
                                   : std::to_string(overdue.size()) + " moves were not received";
    // Beside its button: below it lies the bottom bar with the History button.
    ShowLine(resendText_, 208, 239, 0, line);
}

void TitlesScreen::OpenInboxFile() {
    if (OpenNextInboxFile()) {
        TitlesOffer offer = DecideTitlesOffer();
        if (offer.showQueued) ShowQueuedChallenges();
        ApplyOffer(offer);
    }
    ShowInbox();
}

// The transport may take its time: the move goes from a worker while the titles run on.
void TitlesScreen::StartResend() {
    // Assigning to a std::thread that is still joinable ends the program, so a second start is
    // turned away here as well as by the hidden button.
    if (overdueMove_.empty() || resend_.joinable()) return;
    // Cleared before the thread starts: a true left from the last resend would make Update join at
    // once and stall the frame until the sending ends.
    resendDone_ = false;
    // The worker gets its own copy, because ShowInbox rewrites overdueMove_ on the main thread
    // while the sending runs.
    const std::string id = overdueMove_;
    const int64_t now = WallClockNow();
    resend_ = std::thread([this, id, now] {
        resendOk_ = ResendMove(id, now);
        resendDone_ = true;
    });
    ShowInbox();
}

// Waits for a running resend to end, however long that takes, since the worker writes to members
// of this screen. Its outcome is then not logged or acted on.
void TitlesScreen::Leave() {
    if (resend_.joinable()) resend_.join();
    Audio().FreeTrack();
}

void TitlesScreen::EndClickToStart() {
    // Goes first, because ShowInbox below reads it to decide whether its buttons may appear.
    clickToStart_ = false;
    if (TextItem* t = clickToStartText_.Get()) t->flags &= ~kTextVisible;
    // Index 0 includes buttonOne, which ApplyOffer had hidden.
    SetMenuButtons(0, true);
    ShowInbox();
    if (Sprite* logo = logo_.Get()) {
        TaskMoveSprite(logo, logo->x, kLogoDropY, kLogoDropSpeed, -2);
        TaskShowSprite(logo, false, -1);
    }
}

// Called once a frame. Each idle creature has a chance of 1 in 256 to set off, so it waits 256
// frames on average; one under way is left alone.
void TitlesScreen::StartCreatures() {
    for (Creature& c : creatures_) {
        SpecialEffect* e = c.effect.Get();
        if (!e || e->Running()) continue;
        if (CVDX_RandomBelow(256) != 0) continue;
        const bool fromRight = (CVDX_Random() & 1) != 0;
        // From the right the bird starts at 1500 with a dx of -10, from the left at -200 with +10,
        // so it always heads across the scene.
        e->x = static_cast<int16_t>(fromRight ? 1500 : -200);
        e->dx = static_cast<int16_t>(fromRight ? -c.speed : c.speed);
        e->Start();
    }
}

void TitlesScreen::Update() {
    // The band between the console's bars; the bars draw themselves.
    if (BackBuffer && BackgroundSurface) {
        // The source band starts at the same row as the target, 64, so the picture keeps its
        // place.
        Rect band{0, 64, ScreenWidth, ScreenHeight - 40};
        CVDX_BltAt(*BackBuffer, 0, 64, *BackgroundSurface, &band);
    }
    Tasks.Run();
    if (clickToStart_ && (Input.buttonPressed[0] || Input.buttonPressed[1])) EndClickToStart();
    if (GuiElement* main = TheGui().Find("buttonOne"); main && main->IsClicked()) {
        AddScreenSprite(kScreen, "textback3", 350, 180);
        AddScreenText(350, 180, kTextCentred, "Loading...", FontId::Small);
        // Only the other five buttons go off. buttonOne stays active with its label emptied, so
        // that the words do not show beside "Loading...".
        SetMenuButtons(1, false);
        if (auto* button = dynamic_cast<GuiButton*>(main)) button->SetLabel("");
    }
    if (GuiElement* b = TheGui().Find("inboxButton"); b && b->IsClicked()) OpenInboxFile();
    if (GuiElement* b = TheGui().Find("resendButton"); b && b->IsClicked()) StartResend();
    // Joins only once the worker has reported, so the frame hardly waits. The join comes before
    // ShowInbox, which would otherwise still find the thread joinable and keep the "Sending" line.
    if (resend_.joinable() && resendDone_) {
        resend_.join();
        LogMessage("titles: resend %s\n", resendOk_ ? "done" : "failed");
        if (resendOk_) {
            WakeLocalHerald();
            FetchInboxSoon();
        }
        ShowInbox();
    }
    TakeInboxMail();
    StartCreatures();
    if (weather_) weather_->Tick();
}

// While the lances part, the scene shows only in the gap between them.
void TitlesScreen::Draw() {
    Sprite* door1 = door1_.Get();
    if (!door1 || !(door1->flags & kSpriteVisible) || !BackBuffer) return;
    Sprite* door2 = door2_.Get();
    const int top = 65;
    Rect r1 = door1->ScreenRect();
    // The first lance bounds the gap on the right, the second on the left. With a left edge at 400
    // and a right edge at 240, black runs from 399 to the right and from 0 to 241, and the scene
    // shows between.
    CVDX_FillRect(*BackBuffer, r1.left - 1, top, ScreenWidth, ScreenHeight, 0, 0, 0);
    if (door2) {
        Rect r2 = door2->ScreenRect();
        CVDX_FillRect(*BackBuffer, 0, top, r2.right + 1, ScreenHeight, 0, 0, 0);
    }
    // The logo stays above both lances, as the splash drew them.
    door1->Draw(*BackBuffer);
    if (door2 && (door2->flags & kSpriteVisible)) door2->Draw(*BackBuffer);
    if (Sprite* logo = logo_.Get(); logo && (logo->flags & kSpriteVisible)) {
        if (logo->flags & kSpriteBlended)
            logo->DrawBlended(*BackBuffer);
        else
            logo->Draw(*BackBuffer);
    }
}

}  // namespace

TitlesOffer DecideTitlesOffer() {
    MatchContext& m = Match();
    // Undoes the alias of an earlier call before anything compares names. The address goes back
    // only if the slot still holds that alias; a file loaded since then has brought its own names,
    // which must stay.
    if (m.LocalRename.active && m.PlayerNames[m.LocalRename.index] == m.LocalRename.alias)
        m.PlayerNames[m.LocalRename.index] = m.LocalRename.address;
    m.LocalRename.active = false;

    TitlesOffer offer;
    offer.profile = FindProfileForFile();
    m.LocalIndex = 0;
    if (offer.profile == -1 || offer.profile == -2) {
        // Nobody here can be matched to the file: a received one counts as sent to
        // player 1, its addressee.
        m.LocalIndex = m.GameDataType != 0 ? 1 : 0;
        offer.localIndex = m.LocalIndex;
        offer.createProfile = true;
        offer.target = kStateProfileCreate;
        offer.label = "Create Profile";
        // Leaves before the renaming at the end, so both names stay as the file has them and
        // LocalRename stays inactive.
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
            offer.target = kStateIntro;
            offer.label = "Respond";
            break;
        case kGameResult:
            // The comparison needs the mail address in slot 0, which the undoing at the top has
            // put back. With no profile the local player counts as 1.
            m.LocalIndex =
                profile && EqualsIgnoreCase(m.PlayerNames[0].View(), profile->Email.View()) ? 0 : 1;
            offer.target = kStateIntro;
            offer.label = "View Match";
            break;
        default:
            m.LocalIndex = 0;
            // With exactly one profile there is nothing to choose, so the button leads straight to
            // the opponent. With more, target stays 0 and the GUI file's own target holds.
            if (FilledProfileCount() == 1) offer.target = kStateOpponent;
            break;
    }
    offer.localIndex = m.LocalIndex;
    if (profile) {
        m.LocalRename.active = true;
        m.LocalRename.index = m.LocalIndex;
        m.LocalRename.address = m.PlayerNames[m.LocalIndex];
        m.PlayerNames[m.LocalIndex].Set(profile->Alias.View());
        // Read back from the slot, not taken from the profile, so the test at the next call
        // compares with exactly what Set stored.
        m.LocalRename.alias = m.PlayerNames[m.LocalIndex];
    }
    return offer;
}

// False as well when another screen, or none, is current, since the cast then gives null.
bool TitlesClickToStart() {
    auto* titles = dynamic_cast<TitlesScreen*>(CurrentScreen());
    return titles && titles->ClickToStart();
}

const ScreenDescriptor& TitlesScreenDescriptor() {
    // Built at the first call and kept for the program's life, so the reference stays valid. The
    // element names must match the strings the code above looks up.
    static const ScreenDescriptor d{
        .state = kStateTitles,
        .name = "titles",
        .guiFiles = {"brc\\titles.brc"},
        .elements = {"buttonOne", "buttonTwo", "buttonThree", "buttonFour", "buttonFive",
                     "buttonHistory", "challengesQueued", "inboxButton", "resendButton"},
        .music = "",
        .flags = kScreenOwnGui,
        .make = [] { return std::unique_ptr<Screen>(new TitlesScreen); },
        .sourceFile = __FILE__,
    };
    return d;
}

}  // namespace cv
