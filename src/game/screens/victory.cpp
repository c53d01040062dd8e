/*
 * Shows a received result as a short scene that the Next button moves along. Enter reads the
 * winner from the match context, loads the knights' textures, builds both figures unless the match
 * was drawn, and either starts the ride or shows the herald's advice. From then on Update runs the
 * tasks and the weather and passes each click to DrawnStep or WinnerStep, which count it in
 * speechStep_. Draw adds the rope between the two figures, and Leave releases the figures, the
 * music and the weather.
 */
#include "game/screens/victory.h"

#include <cmath>
#include <memory>

#include "cvdx/cvdx_dd.h"
#include "cvdx/cvdx_gui.h"
#include "cvdx/cvdx_sound.h"
#include "cvdx/cvdx_sprite.h"
#include "cvdx/cvdx_textbox.h"
#include "cvdx/cvdx_texture.h"
#include "cvutil/cvu_lifetoken.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_text.h"
#include "game/match/match_context.h"
#include "game/match/result_points.h"
#include "game/scene/lane.h"
#include "game/scene/player.h"
#include "game/scene/taskman.h"
#include "game/scene/weather.h"
#include "game/screens/kit/screen_kit.h"

namespace cv {
namespace {

constexpr const char* kScreen = "victory";
constexpr const char* kDrawAdvice = "The round was a draw! Maybe you should have a rematch?";

// The knights start 350 apart and stop 350 apart, and StartRide moves them at one speed, so the
// distance between them holds during the ride.
constexpr float kWinnerStartX = -1000;
constexpr float kLoserStartX = -1350;
// The dragged knight lies on the grass in front of the winner, above the console's
// bottom bar (rows 260 on), which would hide him lower down.
constexpr float kLoserStartY = 300;
constexpr float kWinnerStopX = 0;
constexpr float kLoserStopX = -350;
constexpr int kRiderLying = 10;
constexpr int kHorseGallop = 1;
constexpr int kHorseStanding = 2;
// The scene between the console's bars: the rope is never drawn over them.
constexpr int kSceneTop = 70;
constexpr int kSceneBottom = 259;
// The verdict keeps within the bubble's three lines (274 pixels each): a name takes at
// most half of one.
constexpr int kHeraldNameWidth = 137;

// Checks the kind before the static_cast, which itself checks nothing. A wrong kind is logged, a
// missing element just gives null, and the callers test for null.
GuiTextBox* TextBox(const char* name) {
    GuiElement* e = FindScreenElement(kScreen, name);
    if (e && e->kind != kGuiTextBox) {
        LogMessage("%s: %s is not a text box\n", kScreen, name);
        return nullptr;
    }
    return static_cast<GuiTextBox*>(e);
}

// The sprite manager takes ownership and the caller gets a borrowed pointer, or null when the
// texture is missing.
Sprite* SceneSprite(const char* texture, float x, float y, int depth) {
    auto s = std::make_unique<Sprite>();
    if (!s->Create(x, y, depth, 1, kSpriteParallax | kSpriteKeyed, texture)) {
        LogMessage("%s: no texture %s\n", kScreen, texture);
        return nullptr;
    }
    return Sprites().Add(std::move(s));
}

class VictoryScreen : public Screen {
public:
    bool Enter() override;
    void Update() override;
    void Draw() override;
    void Leave() override;

private:
    void BuildKnights();
    void StartRide();
    void DrawnStep(bool next);
    void WinnerStep(bool next);
    void ShowHerald(std::string_view words);
    void ShowCry();
    // On to level-up, or play again for a tournament; false when the change was refused.
    bool LeaveForNext();

    int winner_ = -1;
    // With a winner it rests at 0 (riding in), 2 (the herald speaks) or 4 (the cry), and each
    // click adds one, so the odd values 1, 3 and 5 are the steps to act on. In a draw it just
    // counts clicks.
    int speechStep_ = 0;
    GuiElement* next_ = nullptr;
    GuiTextBox* heraldText_ = nullptr;
    GuiTextBox* cryText_ = nullptr;
    Watched<Sprite> heraldBubble_, cryBubble_, herald_;
    std::unique_ptr<Weather> weather_;
};

// Refuses to open without a received result; the other methods rely on this and read
// Match().Result untested.
bool VictoryScreen::Enter() {
    MatchContext& m = Match();
    if (m.GameDataType != kGameResult || !m.Result) {
        LogMessage("%s: no received result to show\n", kScreen);
        return false;
    }
    const ResultRecord& r = *m.Result;
    // 0 or 1 for a player, negative for a draw. Code that indexes a knight by it must rule out the
    // draw first.
    winner_ = OutcomeOf(m).winner;
    m.WinnerIndex = winner_;
    const int local = m.LocalIndex == 1 ? 1 : 0;

    if (!Textures().FindSet("character")) CreateCharacterSet();
    // The textures must be there before BuildKnights makes sprites from them.
    LoadResultKnightTextures(0);
    LoadResultKnightTextures(1);
    if (winner_ >= 0) BuildKnights();

    weather_ = std::make_unique<Weather>();
    weather_->Create(r.WeatherFlags);
    SpriteManager& sprites = Sprites();
    // Puts world x 0, where the winner stops, in the middle of the screen: a width of 700 gives a
    // view of -350 and column 350 for x 0.
    sprites.ViewX = sprites.PreviousViewX = -static_cast<float>(ScreenWidth / 2);
    sprites.ViewY = 0;

    Audio().FreeTrack();
    // A draw leaves winner_ negative, which never equals local, so it gets the same tune as a
    // defeat.
    Audio().LoadTrack(winner_ == local ? "music\\tourn1_2.xm" : "music\\tourn2.xm", false);
    Audio().PlayTrack();

    next_ = FindScreenButton(kScreen, "buttonTwo");
    heraldText_ = TextBox("zenSpeech");
    cryText_ = TextBox("plrSpeech");
    if (heraldText_) heraldText_->Deactivate();
    if (cryText_) cryText_->Deactivate();

    SceneSprite("tent", 800, 200, 6);
    herald_ = Watch(SceneSprite("mrzenstand", 450, 240, kLaneDepth));
    // The bubbles take their places from the text boxes, so a box that is missing has no bubble
    // either.
    if (heraldText_)
        heraldBubble_ = Watch(AddScreenSprite(
            kScreen, "speech", static_cast<float>(heraldText_->x + heraldText_->width / 2),
            static_cast<float>(heraldText_->y + 5), kSpriteMirrored));
    if (cryText_)
        cryBubble_ = Watch(AddScreenSprite(kScreen, "speechBubble",
                                           static_cast<float>(cryText_->x + cryText_->width / 2),
                                           static_cast<float>(cryText_->y + cryText_->height / 2)));
    // Both are hidden before the branch below, where ShowHerald turns one on again for a draw.
    for (Sprite* s : {heraldBubble_.Get(), cryBubble_.Get()})
        if (s) s->SetVisible(false);
    speechStep_ = 0;

    if (winner_ < 0)
        ShowHerald(kDrawAdvice);
    else
        StartRide();
    if (StateTraceEnabled()) Trace("victory: winner %i local %i\n", winner_, local);
    return true;
}

void VictoryScreen::BuildKnights() {
    const ResultRecord& r = *Match().Result;
    // The other of 0 and 1. This holds only with a winner: for -1 it would give 2.
    const int l = 1 - winner_;
    KnightFigure& w = Knight(winner_);
    KnightFigure& d = Knight(l);
    w.Build(r.Knights[winner_], kWinnerStartX, kLaneRideY, kLaneDepth, winner_);
    d.Build(r.Knights[l], kLoserStartX, kLoserStartY, kLaneDepth, l);
    // A speed of 0 would never arrive.
    if (w.Speed < 1) w.Speed = 1;
    for (KnightFigure* k : {&w, &d}) k->SlidePanelOut();
    for (Sprite* s : {static_cast<Sprite*>(w.Lance()), static_cast<Sprite*>(w.Shield())})
        if (s) s->SetVisible(false);
    // The defeated knight lies on his back, without horse or arms, and is dragged.
    for (Sprite* s : {static_cast<Sprite*>(d.Lance()), static_cast<Sprite*>(d.Shield()),
                      static_cast<Sprite*>(d.Horse()), d.Arm(0), d.Arm(1)})
        if (s) s->SetVisible(false);
    if (AnimatedSprite* rider = d.Rider()) rider->SetFrame(kRiderLying);
    d.FallDx = 1;
}

// The gallop loops while the horse moves from the left to x 0, and the standing animation is
// queued behind the move. The loser's rider is moved by himself, as the rest of his figure is
// hidden. Without a horse nothing moves, and a later click on Next still works.
void VictoryScreen::StartRide() {
    KnightFigure& w = Knight(winner_);
    AnimatedSprite* horse = w.Horse();
    if (!horse) return;
    horse->SetAnimation(kHorseGallop, 2, kAnimLoop);
    TaskMoveSprite(horse, kWinnerStopX, horse->y, w.Speed / 2, 1);
    TaskPlayAnimation(horse, kHorseStanding, 2, kAnimOnce, -1);
    if (AnimatedSprite* rider = Knight(1 - winner_).Rider())
        TaskMoveSprite(rider, kLoserStopX, rider->y, w.Speed / 2, 0);
}

// Releases both figures without asking whether there was a winner, since the textures for both
// were loaded even for a draw.
void VictoryScreen::Leave() {
    Knight(0).Release();
    Knight(1).Release();
    Audio().FreeTrack();
    weather_.reset();
}

void VictoryScreen::Update() {
    if (BackBuffer && BackgroundSurface) CVDX_BltAt(*BackBuffer, 0, 0, *BackgroundSurface);
    Tasks.Run();
    if (weather_) weather_->Tick();
    // The click is read once a frame and handed on, so one press moves the scene by one step.
    const bool next = next_ && next_->IsClicked();
    if (winner_ < 0)
        DrawnStep(next);
    else
        WinnerStep(next);
}

// The advice already shows from Enter on. The first click only counts, the second leaves.
void VictoryScreen::DrawnStep(bool next) {
    if (!next) return;
    ++speechStep_;
    // A refused change (no screen yet) leaves Next to try again.
    if (speechStep_ >= 2 && !LeaveForNext()) speechStep_ = 1;
}

void VictoryScreen::WinnerStep(bool next) {
    // Runs on each frame, click or not, so it stands before the early return.
    Knight(winner_).Update(PassState{}, &Knight(1 - winner_));
    if (!next) return;
    ++speechStep_;
    const MatchContext& m = Match();
    if (speechStep_ == 1) {
        const int l = 1 - winner_;
        // HeraldVerdict chooses its wording by this pointer, so tournament data is passed on only
        // when the match belongs to one.
        const TournamentInfo* t = m.IsTournament ? m.Tournament : nullptr;
        const Font& font = GetFont(FontId::Black);
        ShowHerald(HeraldVerdict(FitText(m.PlayerNames[winner_].View(), font, kHeraldNameWidth),
                                 FitText(m.PlayerNames[l].View(), font, kHeraldNameWidth), t,
                                 winner_ == m.LocalIndex));
        // Moves past the step just done, so that the next click arrives at 3.
        speechStep_ = 2;
    } else if (speechStep_ == 3) {
        KnightFigure& w = Knight(winner_);
        // The ride is finished at once if still under way: its moves then find
        // themselves arrived.
        if (AnimatedSprite* horse = w.Horse()) {
            horse->x = kWinnerStopX;
            horse->SetAnimation(kHorseStanding, 2, kAnimOnce);
        }
        if (AnimatedSprite* rider = Knight(1 - winner_).Rider()) rider->x = kLoserStopX;
        ShowCry();
        speechStep_ = 4;
    } else if (speechStep_ >= 5) {
        // A refused change goes back to 4, and the next click makes 5 and tries again.
        speechStep_ = LeaveForNext() ? 6 : 4;
    }
}

// Hides the cry before it shows the herald, so one speech is visible at a time; ShowCry does the
// reverse. Box and bubble are tested apart, because either can be missing.
void VictoryScreen::ShowHerald(std::string_view words) {
    if (Sprite* s = cryBubble_.Get()) s->SetVisible(false);
    if (cryText_) cryText_->Deactivate();
    if (Sprite* s = heraldBubble_.Get()) s->SetVisible(true);
    if (heraldText_) {
        heraldText_->Activate();
        heraldText_->SetText(words);
    }
    if (StateTraceEnabled()) Trace("victory: herald \"%s\"\n", Printable(words).c_str());
}

void VictoryScreen::ShowCry() {
    const std::string_view cry = Match().Result->Knights[winner_].VictoryCry.View();
    if (Sprite* s = heraldBubble_.Get()) s->SetVisible(false);
    if (heraldText_) heraldText_->Deactivate();
    if (Sprite* s = cryBubble_.Get()) s->SetVisible(true);
    if (cryText_) {
        cryText_->Activate();
        cryText_->SetText(cry);
    }
    if (StateTraceEnabled()) Trace("victory: cry \"%s\"\n", Printable(cry).c_str());
}

bool VictoryScreen::LeaveForNext() {
    const int next = Match().IsTournament ? kStatePlayAgain : kStateLevelUp;
    // A false from SetGameState still counts as success if the state has already moved on from
    // this screen.
    return SetGameState(next) || GameState != kStateVictory;
}

// The rope from the winner's lance hand to the dragged knight, in three shades.
void VictoryScreen::Draw() {
    if (winner_ < 0 || !BackBuffer) return;
    const Sprite* arm = Knight(winner_).RightArm();
    const Sprite* winnerRider = Knight(winner_).Rider();
    const Sprite* dragged = Knight(1 - winner_).Rider();
    if (!arm || !winnerRider || !dragged) return;
    const float half = static_cast<float>(ScreenWidth / 2);
    const float s = winnerRider->parallaxScale;
    const float view = Sprites().ViewX + half;
    // Scales the distance from the view's centre, then moves it to the screen's centre. With a
    // width of 700, a view of 0 and a scale of 0.5, x -270 becomes -135 + 350 = 215. Both ends use
    // the winner's scale.
    auto screenX = [&](float x) { return static_cast<int>(std::lround((x - view) * s + half)); };
    const int x0 = screenX(arm->x + 40), y0 = static_cast<int>(std::lround(arm->y - 10));
    const int x1 = screenX(dragged->x + 80), y1 = static_cast<int>(std::lround(dragged->y));
    const ClipRect scene{0, kSceneTop, ScreenWidth - 1, kSceneBottom};
    struct Shade {
        int dy, r, g, b;
    };
    // Three lines, each one row below the last, make the rope three pixels thick.
    for (const Shade& c : {Shade{0, 110, 90, 73}, Shade{1, 128, 110, 95}, Shade{2, 95, 80, 64}}) {
        int ax = x0, ay = y0 + c.dy, bx = x1, by = y1 + c.dy;
        if (!CVDX_ClipLine(ax, ay, bx, by, scene)) {
            // If the first line lies wholly outside the scene the rope is given up; a later one
            // outside is skipped alone.
            if (c.dy == 0) return;
            continue;
        }
        CVDX_DrawLine(*BackBuffer, ax, ay, bx, by, c.r, c.g, c.b);
    }
}

}  // namespace

// The tests go from the general to the special: no tournament, a round still open, a local player
// who lost. Only a local winner of a decided round reaches the congratulations.
std::string HeraldVerdict(std::string_view winner, std::string_view loser, const TournamentInfo* t,
                          bool localWon) {
    const std::string w(winner), l(loser);
    if (!t) return w + " is victorious in battle! Better luck next time, " + l;
    if (!t->RoundDecided) return w + " is victorious in battle! You still have a chance, " + l;
    if (!localWon) return w + " is victorious in battle! " + l + " goes out of the tournament";
    // Signed and wide, so that count - 2 goes below zero for a short tournament and does not wrap
    // round. With four rounds, round 4 wins the tournament, 3 leads to the final, 2 to the
    // semi-finals and 1 to the next round.
    const int64_t round = t->Round, count = t->RoundCount;
    if (round == count)
        return "Congratulations " + w + ", you have won " + std::string(t->Name.View()) + "!";
    if (round == count - 1) return "Congratulations " + w + ", you go through to the final!";
    if (round == count - 2) return "Congratulations " + w + ", you go through to the semi-finals!";
    return "Congratulations " + w + ", you go through to the next round!";
}

const ScreenDescriptor& VictoryScreenDescriptor() {
    static const ScreenDescriptor d{
        .state = kStateVictory,
        .name = "victory",
        .guiFiles = {"brc\\victory.brc"},
        .elements = {"buttonTwo", "zenSpeech", "plrSpeech"},
        .music = "",
        .flags = 0,
        .make = [] { return std::unique_ptr<Screen>(new VictoryScreen); },
        .sourceFile = __FILE__,
    };
    return d;
}

}  // namespace cv
