/*
 * Counts a received match result up on screen. Enter splits the result into point rows and builds
 * the texts, Update passes button clicks to Count, and Count empties the rows through Move into
 * the players' totals. Once the rows are empty, a click asks for the play-again state or, when
 * there are training tokens, turns the same texts into the level-up message, which waits for
 * another click. The figures live in rows_ and runningTotal_; the text items only show them and
 * are reached through watched handles that can be empty.
 */
#include "game/screens/levelup.h"

#include <array>
#include <memory>
#include <string>

#include "cvdx/cvdx_dd.h"
#include "cvdx/cvdx_font.h"
#include "cvdx/cvdx_gui.h"
#include "cvdx/cvdx_sprite.h"
#include "cvdx/cvdx_texture.h"
#include "cvdx/cvdx_widgets.h"
#include "cvutil/cvu_lifetoken.h"
#include "cvutil/cvu_log.h"
#include "game/match/match_context.h"
#include "game/match/result_points.h"
#include "game/scene/player.h"
#include "game/screens/kit/knight_portrait.h"
#include "game/screens/kit/menu_backdrop.h"
#include "game/screens/kit/screen_kit.h"
#include "game/services/settings.h"
#include "osutil/osutil.h"

namespace cv {
namespace {

constexpr const char* kScreen = "levelup";
constexpr int kRowChars = 5;     // the table's figures
constexpr int kTotalChars = 10;  // the running total, the sum and the figure
constexpr int kLevelChars = 5;
constexpr int kCountDelay = 2;
constexpr int32_t kCountAmount = 10;

// The first three rows are emptied by the count and kTotalRow receives what leaves them. kRows
// also sizes the level-up message, which has one line per row label.
enum Row { kPointsRow = 0, kWinRow = 1, kLevelRow = 2, kTotalRow = 3, kRows = 4 };
// The count only goes forward through these steps. Both players' points are counted side by side,
// the two bonuses for the winner alone.
enum CountStep { kCountPoints = 0, kCountWin = 1, kCountLevel = 2, kCountDone = 3 };

// The new item is handed over to Texts(), so callers keep a watched handle instead of owning it.
// Null comes back when the item cannot be created.
TextItem* AddText(int x, int y, uint32_t align, int capacity, FontId font) {
    auto t = TextItem::CreateEmpty(x, y, align | kTextVisible, capacity, &GetFont(font));
    return t ? Texts().Add(std::move(t)) : nullptr;
}

void SetFigure(const Watched<TextItem>& text, int64_t value, int chars) {
    if (TextItem* t = text.Get()) t->SetText(FigureText(value, chars));
}

class LevelUpScreen : public Screen {
public:
    bool Enter() override;
    void Update() override;

private:
    void BuildTable();
    void BuildPanels();
    void Count(bool next);
    // Moves a row of one player into his total; true when the row is emptied.
    bool Move(int player, int row, bool next);
    void ShowLevelUp();
    void ShowRow(int player, int row);
    void GuardWebsite();

    // After a successful Enter exactly one of counting_ and waiting_ is true; ShowLevelUp swaps
    // them.
    bool counting_ = false;
    bool waiting_ = false;  // after the level-up message
    int countStep_ = kCountPoints;
    int countDelay_ = kCountDelay;
    // Remembers a click that came on a tick without a move, until the next move uses it up.
    bool hurry_ = false;
    // Index of the player who gets the bonuses; a negative value means nobody does, and both bonus
    // steps are passed over.
    int winner_ = -1;
    int local_ = 0;
    // Indexed by player, then by Row: what is still to be counted, and in kTotalRow what has been
    // counted so far.
    std::array<std::array<int64_t, kRows>, 2> rows_{};
    int64_t runningTotal_ = 0;
    GuiElement* next_ = nullptr;
    GuiElement* website_ = nullptr;
    Watched<TextItem> title_, runningText_;
    std::array<Watched<TextItem>, kRows> labels_;
    std::array<std::array<Watched<TextItem>, kRows>, 2> rowTexts_;
};

bool LevelUpScreen::Enter() {
    MatchContext& m = Match();
    // The code below and the Build methods dereference m.Result without asking again, so this test
    // has to come first.
    if (m.GameDataType != kGameResult || !m.Result) {
        LogMessage("%s: no received result to show\n", kScreen);
        return false;
    }
    next_ = FindScreenButton(kScreen, "buttonTwo");
    website_ = FindScreenButton(kScreen, "website");
    // The button stays off during the count; ShowLevelUp turns it on.
    if (website_) website_->Deactivate();
    GuardWebsite();
    // Any index other than 1 becomes 0, which keeps local_ a valid index into the two-player
    // arrays.
    local_ = m.LocalIndex == 1 ? 1 : 0;
    const ResultOutcome outcome = OutcomeOf(m);
    winner_ = outcome.winner;

    const ResultRecord& r = *m.Result;
    const auto split = SplitResultPoints(r, outcome);
    // The clamp uses the same width that the column texts are created with.
    for (int i = 0; i < 2; ++i) {
        rows_[i][kPointsRow] = ClampToWidth(split[i].match, kRowChars);
        rows_[i][kWinRow] = ClampToWidth(split[i].win, kRowChars);
        rows_[i][kLevelRow] = ClampToWidth(split[i].level, kRowChars);
        rows_[i][kTotalRow] = 0;
    }
    // Starts without this match's points, so that the count can add them in view. With a total of
    // 1200 of which 75 are from this match, it starts at 1125. Both numbers are widened first, so
    // the subtraction is done in 64 bits.
    runningTotal_ = ClampToWidth(int64_t{r.PointsTotal} - int64_t{r.Points[local_]}, kTotalChars);

    PaintMenuBackdrop();
    BuildTable();
    BuildPanels();
    counting_ = true;
    waiting_ = false;
    countDelay_ = kCountDelay;
    countStep_ = kCountPoints;
    hurry_ = false;
    return true;
}

// The button may only ever open the game's own site: an address elsewhere in an edited
// GUI file is replaced by the site's.
void LevelUpScreen::GuardWebsite() {
    if (!website_) return;
    const std::string own = Settings().webSite;
    const std::string address = static_cast<GuiButton*>(website_)->dataText;
    // A matching prefix is not enough: after it the address must end or go on with a slash. If the
    // site is S, then S and S/page pass but Sx does not. The character is read only once the
    // prefix has matched and the lengths differ, so the index is in range.
    const bool ours = os::IsWebAddress(address) && address.compare(0, own.size(), own) == 0 &&
                      (address.size() == own.size() || address[own.size()] == '/');
    if (!ours) {
        LogMessage("%s: the web site button's address is not the game's site; %s is used\n",
                   kScreen, own.c_str());
        website_->SetProperty("DATA", "0 " + own);
    }
}

// Draws the starting figures at once, so Enter must have filled rows_, runningTotal_ and local_
// before.
void LevelUpScreen::BuildTable() {
    const ResultRecord& r = *Match().Result;
    title_ = Watch(AddText(350, 85, kTextCentred, 16, FontId::Big));
    if (TextItem* t = title_.Get()) t->SetText("Tiltmatch Stats");
    const char* names[kRows] = {"Points", "Win", "Level", "Total"};
    for (int row = 0; row < kRows; ++row) {
        // Gives 120, 140, 160 and 180; the block of the local player's figures follows from 202
        // down.
        const int y = 120 + 20 * row;
        labels_[row] = Watch(AddText(350, y, kTextCentred, 64, FontId::Blue));
        if (TextItem* t = labels_[row].Get()) t->SetText(names[row]);
        rowTexts_[0][row] = Watch(AddText(290, y, kTextRightAligned, kRowChars, FontId::White));
        rowTexts_[1][row] = Watch(AddText(390, y, 0, kRowChars, FontId::White));
        ShowRow(0, row);
        ShowRow(1, row);
    }
    // Of the four lower figures only this one changes later, so only its handle is kept.
    runningText_ = Watch(AddText(370, 202, 0, kTotalChars, FontId::White));
    SetFigure(runningText_, runningTotal_, kTotalChars);
    // The stored level counts from zero: 0 is shown as 1.
    SetFigure(Watch(AddText(370, 218, 0, kLevelChars, FontId::White)),
              int64_t{r.Knights[local_].Level} + 1, kLevelChars);
    SetFigure(Watch(AddText(370, 234, 0, kTotalChars, FontId::White)),
              int64_t{r.PointsTotal} + int64_t{r.PointsExtra}, kTotalChars);
    SetFigure(Watch(AddText(370, 250, 0, kTotalChars, FontId::Yellow)), r.StatFigure, kTotalChars);
}

void LevelUpScreen::BuildPanels() {
    const MatchContext& m = Match();
    const float right = static_cast<float>(ScreenWidth - 90);
    AddScreenSprite(kScreen, "textback3", 90, 120, kSpriteLast);
    AddScreenSprite(kScreen, "textback3", right, 120, kSpriteLast);
    for (int i = 0; i < 2; ++i)
        AddScreenText(
            i == 0 ? 90 : static_cast<int>(right), 120, kTextCentred,
            FitText(m.PlayerNames[i].View(), GetFont(FontId::Yellow), kNamePlateTextWidth),
            FontId::Yellow);
    // A character set that is already there is used again.
    if (!Textures().FindSet("character")) CreateCharacterSet();
    LoadResultKnightTextures(0);
    LoadResultKnightTextures(1);
    AddKnightPortrait(kScreen, m.Result->Knights[0], 90, 190, false);
    AddKnightPortrait(kScreen, m.Result->Knights[1], right, 190, true);
}

void LevelUpScreen::ShowRow(int player, int row) {
    SetFigure(rowTexts_[player][row], rows_[player][row], kRowChars);
}

// The click is read once and goes to one branch only, so the click that brings up the level-up
// message cannot also dismiss it.
void LevelUpScreen::Update() {
    ShowBackdrop();
    const bool next = next_ && next_->IsClicked();
    if (counting_) {
        Count(next);
    } else if (waiting_ && next) {
        SetGameState(kStatePlayAgain);
    }
}

bool LevelUpScreen::Move(int player, int row, bool next) {
    int64_t& v = rows_[player][row];
    // Without a click 25 leaves in steps of 10, 10 and 5; with one it leaves whole. Anything up to
    // 10 goes in one step, and so do zero and negative values.
    const int64_t moved = next || v <= kCountAmount ? v : kCountAmount;
    v -= moved;
    rows_[player][kTotalRow] = ClampToWidth(rows_[player][kTotalRow] + moved, kRowChars);
    // The running total belongs to the local player, so the other player's points leave it alone.
    if (player == local_) runningTotal_ = ClampToWidth(runningTotal_ + moved, kTotalChars);
    ShowRow(player, row);
    ShowRow(player, kTotalRow);
    SetFigure(runningText_, runningTotal_, kTotalChars);
    return v == 0;
}

void LevelUpScreen::Count(bool next) {
    // Once the count is done the delay no longer applies and a click acts on the same tick.
    if (countStep_ == kCountDone) {
        if (!next) return;
        if (Match().Result->TrainingTokens == 0)
            SetGameState(kStatePlayAgain);
        else
            ShowLevelUp();
        return;
    }
    // The count moves every other tick; a click between two moves is kept for the next.
    hurry_ = hurry_ || next;
    // From 2 the counter goes to 1 and returns, then to 0 and lets the move through.
    if (--countDelay_ > 0) return;
    countDelay_ = kCountDelay;
    next = hurry_;
    hurry_ = false;
    switch (countStep_) {
        case kCountPoints: {
            // Both moves run before the test. Joined directly with &&, player 1 would stand still
            // until player 0's row was empty.
            const bool a = Move(0, kPointsRow, next);
            const bool b = Move(1, kPointsRow, next);
            if (a && b) countStep_ = kCountWin;
            break;
        }
        case kCountWin:
            if (winner_ < 0 || Move(winner_, kWinRow, next)) countStep_ = kCountLevel;
            break;
        case kCountLevel:
            // A negative bonus is taken off in one step.
            if (winner_ < 0 || Move(winner_, kLevelRow, next || rows_[winner_][kLevelRow] < 0))
                countStep_ = kCountDone;
            break;
        default:
            break;
    }
}

// Reuses the table's items: the title and the four labels take the message, while the figures in
// the two columns are hidden. The labels were created with room for 64 characters, more than their
// table names need.
void LevelUpScreen::ShowLevelUp() {
    counting_ = false;
    waiting_ = true;
    if (TextItem* t = title_.Get()) t->SetText("Level Up");
    if (website_) website_->Activate();
    for (auto& player : rowTexts_)
        for (auto& text : player)
            if (TextItem* t = text.Get()) t->flags &= ~kTextVisible;
    const std::string tokens =
        std::to_string(Match().Result->TrainingTokens) + " Training Tokens to use";
    const std::string lines[kRows] = {"Well Done! You have", tokens, "to improve your skills",
                                      "on the Corvane website"};
    for (int row = 0; row < kRows; ++row)
        if (TextItem* t = labels_[row].Get()) t->SetText(lines[row]);
    if (StateTraceEnabled()) Trace("levelup: level up, %s\n", tokens.c_str());
}

}  // namespace

// The descriptor is built on the first call and shared by later ones; make gives a fresh screen on
// each call.
const ScreenDescriptor& LevelUpScreenDescriptor() {
    static const ScreenDescriptor d{
        .state = kStateLevelUp,
        .name = "levelup",
        .guiFiles = {"brc\\levelup.brc"},
        .elements = {"buttonTwo", "website"},
        .music = "",
        .flags = 0,
        .make = [] { return std::unique_ptr<Screen>(new LevelUpScreen); },
        .sourceFile = __FILE__,
    };
    return d;
}

}  // namespace cv
