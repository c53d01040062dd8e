/*
 * Presents what was received and sets where Next leads. Enter goes by GameDataType in the shared
 * match context: a challenge notice gets its header, the challenger's panel and the equipment
 * state as target, a result gets both knights and the playback state. Only a challenge outside a
 * tournament that carries a forfeit can hold Next back; Update then waits for a click on accept or
 * decline, and ChooseForfeit writes the answer into the match's Turn and releases Next.
 */
#include "game/screens/intro.h"

#include <cstdio>
#include <memory>
#include <string>

#include "cvdf/records.h"
#include "cvdx/cvdx_dd.h"
#include "cvdx/cvdx_font.h"
#include "cvdx/cvdx_gui.h"
#include "cvdx/cvdx_input.h"
#include "cvdx/cvdx_sound.h"
#include "cvdx/cvdx_sprite.h"
#include "cvdx/cvdx_texture.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_namekey.h"
#include "game/match/match_context.h"
#include "game/scene/player.h"
#include "game/scene/scenery.h"
#include "game/screens/kit/knight_portrait.h"
#include "game/screens/kit/screen_kit.h"
#include "game/services/incoming.h"

namespace cv {
namespace {

constexpr const char* kDeclined = "Forfeit Declined";

constexpr const char* kScreen = "intro";

class IntroScreen : public Screen {
public:
    bool Enter() override;
    void Leave() override;
    void Update() override;
    bool AwaitsForfeitChoice() const { return forfeitChoice_; }

private:
    void ChooseForfeit(bool accepted);

    bool forfeitChoice_ = false;  // waiting for accept or decline
};

GuiElement* Element(const char* name) {
    return FindScreenElement(kScreen, name);
}

// Accept and decline must be buttons that can be pressed; anything else named so counts
// as missing, so that it cannot hold Next back.
GuiElement* ChoiceButton(const char* name) {
    return FindScreenButton(kScreen, name);
}

void AddText(int x, int y, uint32_t align, std::string_view text, FontId font) {
    AddScreenText(x, y, align, text, font);
}
void Centred(int x, int y, std::string_view text, FontId font) {
    AddText(x, y, kTextCentred, text, font);
}

// Last in the layer: the lower plates stand on the console's bottom bar, which the GUI
// added before them.
void AddPlate(const std::string& texture, float x, float y, bool mirrored = false) {
    AddScreenSprite(kScreen, texture, x, y, kSpriteLast | (mirrored ? kSpriteMirrored : 0));
}

std::string RoundText(const TournamentInfo& t) {
    char text[64];
    std::snprintf(text, sizeof text, "Round %i of %i", static_cast<int>(t.Round),
                  static_cast<int>(t.RoundCount));
    return text;
}
std::string GameText(const TournamentInfo& t) {
    char text[64];
    std::snprintf(text, sizeof text, "Game %i of %i", static_cast<int>(t.Game),
                  static_cast<int>(t.GameCount));
    return text;
}

// Null unless the match is flagged as a tournament and also has the tournament's data, so callers
// test one pointer for both conditions.
const TournamentInfo* ShownTournament() {
    const MatchContext& m = Match();
    return m.IsTournament ? m.Tournament : nullptr;
}

void TournamentEdges() {
    AddPlate("tournedge", 64, 92);
    AddPlate("tournedge", 636, 92, true);
}

// --- a received challenge ---

// True when the forfeit now waits to be accepted or declined.
bool ChallengeHeader(GuiElement* accept, GuiElement* decline, GuiElement* next) {
    const ChallengeRecord& c = *Match().Challenge;
    if (const TournamentInfo* t = ShownTournament()) {
        AddPlate("textback2", 350, 244);
        AddPlate("tournament", 350, 95);
        TournamentEdges();
        Centred(350, 222, t->Name.View(), FontId::White);
        Centred(350, 244, RoundText(*t), FontId::White);
        Centred(350, 266, GameText(*t), FontId::White);
        // A tournament challenge offers no choice even when its record holds a forfeit: the
        // function returns before looking at c.Forfeit, and both choice buttons stay off as Enter
        // left them.
        return false;
    }
    Centred(350, 95, "You Have Been Challenged!", FontId::Big);
    if (c.Forfeit.Empty()) return false;
    Centred(350, 215, "The forfeit for this Tiltmatch is:", FontId::White);
    Centred(350, 235, c.Forfeit.View(), FontId::Yellow);
    if (!accept && !decline) {
        // A GUI file without the choice must not lock the player in.
        LogMessage("intro: no forfeitAccept or forfeitDecline: Next stays active\n");
        return false;
    }
    if (accept) accept->Activate();
    if (decline) decline->Activate();
    // ChooseForfeit switches Next on again. The true returned here becomes forfeitChoice_, without
    // which Update would ignore both buttons and Next would stay off.
    if (next) next->Deactivate();
    return true;
}

void ChallengerPanel() {
    const MatchContext& m = Match();
    const ChallengeRecord& c = *m.Challenge;
    AddPlate("textback3", 210, 155);
    AddPlate("textback3", 490, 155);
    AddPlate(ReceivedKnightTexture(KnightPart::Crest, c.Character), 350, 155);
    // The name ends at x 285 and the level starts at 400, which leaves room for the crest at 350.
    // A name wider than kNamePlateTextWidth is cut and ends in dots.
    AddText(285, 155, kTextRightAligned,
            FitText(m.PlayerNames[0].View(), GetFont(FontId::Yellow), kNamePlateTextWidth),
            FontId::Yellow);
    AddText(400, 155, 0, LevelText(c.Level), FontId::White);
}

// --- a received result ---

void ResultHeader() {
    const ResultRecord& r = *Match().Result;
    Centred(350, 90, "The Tiltmatch!", FontId::Big);
    Centred(350, 250, "vs", FontId::Big);
    // A tournament takes the middle of the screen even when the result holds a forfeit; the
    // forfeit shows only outside one, and the zentiltmatch plate only when there is neither.
    if (const TournamentInfo* t = ShownTournament()) {
        TournamentEdges();
        AddPlate("textback1", 350, 160);
        Centred(350, 140, t->Name.View(), FontId::White);
        Centred(350, 160, RoundText(*t), FontId::White);
        Centred(350, 180, GameText(*t), FontId::White);
    } else if (!r.Forfeit.Empty()) {
        Centred(350, 150, "The Forfeit is ", FontId::White);
        Centred(350, 175, r.Forfeit.View(), FontId::Yellow);
    } else {
        AddPlate("zentiltmatch", 350, 165);
    }
}

void PlayersPanel() {
    const MatchContext& m = Match();
    const ResultRecord& r = *m.Result;
    // Four plates, at x 225 and 475 and y 235 and 270: the upper pair carries the names, the lower
    // pair the levels.
    for (float px : {225.0f, 475.0f})
        for (float py : {235.0f, 270.0f}) AddPlate("textback3", px, py);
    for (int i = 0; i < 2; ++i)
        Centred(i == 0 ? 225 : 475, 235,
                FitText(m.PlayerNames[i].View(), GetFont(FontId::Yellow), kNamePlateTextWidth),
                FontId::Yellow);
    Centred(225, 270, LevelText(r.Knights[0].Level), FontId::White);
    Centred(475, 270, LevelText(r.Knights[1].Level), FontId::White);
    AddKnightPortrait(kScreen, r.Knights[0], 70, 190, false);
    AddKnightPortrait(kScreen, r.Knights[1], static_cast<float>(ScreenWidth - 70), 190, true);
}

bool IntroScreen::Enter() {
    GuiElement* accept = ChoiceButton("forfeitAccept");
    GuiElement* decline = ChoiceButton("forfeitDecline");
    GuiElement* next = Element("buttonTwo");
    // Both choice buttons start switched off; ChallengeHeader switches them on only when there is
    // a forfeit to answer.
    if (accept) accept->Deactivate();
    if (decline) decline->Deactivate();

    if (BackgroundSurface) CVDX_GradientFill(*BackgroundSurface, 7, 51, 180, 73, 101, 217);
    Audio().FreeTrack();
    Audio().LoadTrack("music\\menu2001.xm", false);

    MatchContext& m = Match();
    // The type alone is not enough: the record must be there too, since the helpers dereference it
    // without a test. When neither branch applies, no text is added and Next gets no target here.
    if (m.GameDataType == kGameChallengeNotice && m.Challenge) {
        if (!m.Turn) m.NewTurn();
        SetElementTarget(next, kStateEquipment);
        forfeitChoice_ = ChallengeHeader(accept, decline, next);
        ChallengerPanel();
        // The profile's own knight, for the equipment screen that follows.
        CreateCharacterSet();
        LoadProfileKnightTextures();
    } else if (m.GameDataType == kGameResult && m.Result) {
        SetElementTarget(next, kStatePlayback);
        LoadResultKnightTextures(0);
        LoadResultKnightTextures(1);
        ResultHeader();
        PlayersPanel();
        Audio().LoadSampleSet("combat");
    }
    return true;
}

void IntroScreen::Leave() {
    const MatchContext& m = Match();
    if (StateTraceEnabled() && m.Turn && m.GameDataType == kGameChallengeNotice)
        Trace("intro: turn forfeit \"%s\"\n", m.Turn->Forfeit.CStr());
}

// Accepting copies the challenge's forfeit into the turn, declining writes kDeclined there
// instead. Clearing forfeitChoice_ makes later Updates return early, so the question is answered
// once per visit.
void IntroScreen::ChooseForfeit(bool accepted) {
    MatchContext& m = Match();
    if (!m.Turn) m.NewTurn();
    if (accepted)
        m.Turn->Forfeit.Set(m.Challenge->Forfeit.View());
    else
        m.Turn->Forfeit.Set(kDeclined);
    forfeitChoice_ = false;
    if (GuiElement* next = Element("buttonTwo")) next->Activate();
    for (const char* name : {"forfeitAccept", "forfeitDecline"})
        if (GuiElement* e = TheGui().Find(name)) e->Deactivate();
}

void IntroScreen::Update() {
    if (BackBuffer && BackgroundSurface) CVDX_BltAt(*BackBuffer, 0, 0, *BackgroundSurface);
    if (!forfeitChoice_ || !Match().Challenge) return;
    GuiElement* accept = TheGui().Find("forfeitAccept");
    GuiElement* decline = TheGui().Find("forfeitDecline");
    // The kind is tested before IsClicked because Find is given only a name, which may belong to
    // something other than a button. Accept is asked first, so if both were clicked in one frame
    // the forfeit is accepted.
    if (accept && accept->kind == kGuiButton && accept->IsClicked())
        ChooseForfeit(true);
    else if (decline && decline->kind == kGuiButton && decline->IsClicked())
        ChooseForfeit(false);
}

}  // namespace

// dynamic_cast gives null both for another kind of screen and for no current screen, so the answer
// is then false.
bool IntroAwaitsForfeitChoice() {
    auto* intro = dynamic_cast<IntroScreen*>(CurrentScreen());
    return intro && intro->AwaitsForfeitChoice();
}

const ScreenDescriptor& IntroScreenDescriptor() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const ScreenDescriptor d{
        .state = kStateIntro,
        .name = "intro",
        .guiFiles = {"brc\\intro.brc"},
        .elements = {"forfeitAccept", "forfeitDecline", "buttonTwo"},
        .music = "",
        .flags = 0,
        .make = [] { return std::unique_ptr<Screen>(new IntroScreen); },
        .sourceFile = __FILE__,
    };
    return d;
}

}  // namespace cv
