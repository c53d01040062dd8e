#include "game/screens/actions.h"

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "cvdx/cvdx_dd.h"
#include "cvdx/cvdx_font.h"
#include "cvdx/cvdx_gui.h"
#include "cvdx/cvdx_input.h"
#include "cvdx/cvdx_keys.h"
#include "cvdx/cvdx_sprite.h"
#include "cvdx/cvdx_texture.h"
#include "cvdx/cvdx_widgets.h"
#include "cvutil/cvu_log.h"
#include "game/match/loadout.h"
#include "game/match/match_context.h"
#include "game/match/pass_plan.h"
#include "game/match/profiles.h"
#include "game/scene/taskman.h"
#include "game/screens/kit/knight_items.h"
#include "game/screens/kit/rating_bars.h"
#include "game/screens/kit/screen_kit.h"

namespace cv {
namespace {

constexpr const char* kScreen = "actions";

constexpr int kBarLeft = 150;
constexpr int kBarTop[3] = {120, 135, 150};
constexpr int kBarHeight = 8;
constexpr int kKeyDelayTicks = 8;
constexpr uint8_t kHoverOpacity = 128;

constexpr const char* kCompletePrompt = "Click Next to continue";

enum Grid { kLanceGrid = 0, kShieldGrid = 1 };
constexpr int kGrids = 2;

// A keyboard cursor over a grid: arrows move the lance's through all 4 x 4 cells, the
// keypad's 2, 4, 6 and 8 the shield's through the 3 x 3 valid block corners.
struct KeyCursor {
    int column = 0, row = 0;
    int span = 4;
    uint8_t left, right, up, down;

    int Cell() const { return row * 4 + column; }
    // True when one of its keys moved it (each axis wraps within its span).
    bool Step() {
        auto down_ = [](uint8_t code) { return (Input.keys[code] & 0x80) != 0; };
        const int c = column, r = row;
        if (down_(right)) column = (column + 1) % span;
        if (down_(left)) column = (column + span - 1) % span;
        if (down_(down)) row = (row + 1) % span;
        if (down_(up)) row = (row + span - 1) % span;
        return c != column || r != row;
    }
};

uint8_t Key(const char* name) {
    return static_cast<uint8_t>(KeyCodeByName(name).value_or(0));
}

class ActionsScreen : public Screen {
public:
    bool Enter() override;
    void Update() override;
    void Leave() override;

private:
    GuiElement* Cell(int grid, int cell) const {
        return cell >= 0 && cell < kGridCells
                   ? cells_[static_cast<size_t>(grid)][static_cast<size_t>(cell)]
                   : nullptr;
    }
    void PaintBackdrop();
    void ShowPass(int pass);
    void PlaceCrosshair(int cell);
    void PlaceShield(int cell);
    void HandleKeys();
    void SetPrompt(std::string_view text);
    int Stance();  // the selected stance 0 to 2, or -1
    void DrawBars();
    // The marked values into the record being prepared.
    void WriteTurn();

    Profile* profile_ = nullptr;
    std::array<std::array<GuiElement*, kGridCells>, kGrids> cells_{};
    GuiRadioGroup* stances_ = nullptr;
    GuiRadioGroup* passes_ = nullptr;
    GuiElement* next_ = nullptr;
    Watched<Sprite> lanceHover_, shieldHover_, crosshair_, shieldMark_;
    TextItem* prompt_ = nullptr;
    std::string promptText_;
    int pass_ = 0;
    int lastStance_ = -1;
    KeyCursor lanceKeys_{0, 0, 4, Key("LEFT"), Key("RIGHT"), Key("UP"), Key("DOWN")};
    KeyCursor shieldKeys_{0, 0, 3, Key("NUMPAD4"), Key("NUMPAD6"), Key("NUMPAD8"), Key("NUMPAD2")};
    rules::Ratings ratings_;
    std::array<float, 3> shown_{};
    std::string traced_;
};

Watched<Sprite> Watch(Sprite* s) {
    return s ? Watched<Sprite>(s, s->Token()) : Watched<Sprite>();
}

// Where a marker stands on a cell button: its centre, or its bottom-right corner.
float CentreX(const GuiElement& e) {
    return e.x + e.width / 2.0f;
}
float CentreY(const GuiElement& e) {
    return e.y + e.height / 2.0f;
}
float CornerX(const GuiElement& e) {
    return static_cast<float>(e.x + e.width);
}
float CornerY(const GuiElement& e) {
    return static_cast<float>(e.y + e.height);
}

void Show(const Watched<Sprite>& w, bool visible) {
    if (Sprite* s = w.Get()) s->SetVisible(visible);
}
void PlaceAt(const Watched<Sprite>& w, float x, float y) {
    if (Sprite* s = w.Get()) {
        s->x = x;
        s->y = y;
        s->SetVisible(true);
    }
}

// Selects box n (0-based) alone; a group with fewer boxes is left as it is.
void SelectBox(GuiRadioGroup* group, int n) {
    if (!group || n < 0 || !group->Box(static_cast<size_t>(n))) return;
    for (size_t i = 0; i < group->Count(); ++i)
        if (GuiRadioBox* b = group->Box(i)) b->Unselect();
    group->Box(static_cast<size_t>(n))->Select();
}

void ActionsScreen::PaintBackdrop() {
    if (!BackgroundSurface) return;
    CVDX_GradientFill(*BackgroundSurface, 9, 52, 181, 71, 100, 216);
    if (!PanelSurface) return;
    CVDX_GradientFill(*PanelSurface, 43, 81, 184, 84, 112, 217);
    for (const Rect& r : {Rect{78, 105, 221, 270}, Rect{230, 105, 625, 270}})
        CVDX_Blt(*BackgroundSurface, &r, *PanelSurface, nullptr, 0);
}

bool ActionsScreen::Enter() {
    profile_ = CurrentProfile();
    MatchContext& m = Match();

    auto marker = [](const char* texture, float x, float y, uint32_t flags, int frames = 1) {
        auto s = std::make_unique<Sprite>();
        if (!s->Create(x, y, 0, frames, kSpriteScreenFixed | kSpriteKeyed | flags, texture)) {
            LogMessage("%s: no texture %s\n", kScreen, texture);
            return Watched<Sprite>();
        }
        return Watch(Sprites().Add(std::move(s)));
    };
    // Added first, drawn on top: the hover markers over the set ones over the figures.
    lanceHover_ = marker("lanceover", 135, 120, kSpriteBlended);
    shieldHover_ = marker("shieldover", 335, 120, kSpriteBlended);
    for (const Watched<Sprite>* w : {&lanceHover_, &shieldHover_})
        if (Sprite* s = w->Get()) s->opacity = kHoverOpacity;
    crosshair_ = marker("crosshairs", 294, 195, 0, 6);
    shieldMark_ = marker("dummyshield", 420, 195, 0);
    marker("dummyarmour", 294, 195, 0);
    marker("dummyarmour", 425, 195, 0);

    for (int g = 0; g < kGrids; ++g)
        for (int c = 0; c < kGridCells; ++c)
            cells_[static_cast<size_t>(g)][static_cast<size_t>(c)] = FindScreenButton(
                kScreen, (g == kLanceGrid ? "lance" : "shield") + std::to_string(c));
    stances_ = FindScreenElementOf<GuiRadioGroup>(kScreen, "stanceGroup", "radio group");
    passes_ = FindScreenElementOf<GuiRadioGroup>(kScreen, "passGroup", "radio group");
    next_ = FindScreenElement(kScreen, "buttonTwo");
    if (m.Plan.StoredStance >= 0) SelectBox(stances_, m.Plan.StoredStance);
    SelectBox(passes_, 0);

    prompt_ = AddScreenText(350, 285, kTextCentred, "", FontId::White);
    if (prompt_) prompt_->SetCapacity(64);

    if (!m.Turn) LogMessage("actions: no turn record; the strategy cannot be sent\n");
    if (!profile_) LogMessage("actions: no current profile\n");
    WriteTurn();
    if (profile_) {
        const SlotChoice slots = ProfileSlots(*profile_);
        ratings_ =
            rules::ComputeRatings(ProfileAttributes(*profile_),
                                  ChosenLoadout(*profile_, slots, WornKinds(*profile_, slots)));
    }
    if (next_) next_->Deactivate();
    ShowPass(0);
    PaintBackdrop();
    return true;
}

void ActionsScreen::WriteTurn() {
    if (TurnRecord* turn = Match().Turn.get()) Match().Plan.WriteInto(*turn);
}

void ActionsScreen::PlaceCrosshair(int cell) {
    const GuiElement* e = Cell(kLanceGrid, cell);
    if (!e) return;
    PlaceAt(crosshair_, CentreX(*e), CentreY(*e));
    if (Sprite* s = crosshair_.Get()) s->SetFrame(CrosshairFrame(cell));
}

void ActionsScreen::PlaceShield(int cell) {
    const GuiElement* e = Cell(kShieldGrid, cell);
    if (!e) return;
    PlaceAt(shieldMark_, CornerX(*e), CornerY(*e));
}

void ActionsScreen::ShowPass(int pass) {
    if (pass < 0 || pass >= kPasses) return;
    pass_ = pass;
    Tasks.Clear();
    Show(crosshair_, false);
    Show(shieldMark_, false);
    const PassPlan& plan = Match().Plan;
    const size_t p = static_cast<size_t>(pass);
    if (plan.Marks[p] & kPassLanceSet) PlaceCrosshair(plan.Aims[p]);
    if (plan.Marks[p] & kPassShieldSet) PlaceShield(plan.Shields[p]);
}

void ActionsScreen::HandleKeys() {
    if (Input.keyDelay != 0) return;
    auto press = [](GuiElement* e) {
        if (e && e->Is(kGuiActive)) e->OnPress(false, e->x + e->width / 2, e->y + e->height / 2);
    };
    auto moved = [&](int grid, const KeyCursor& cursor) {
        press(Cell(grid, cursor.Cell()));
        Input.keyDelay = kKeyDelayTicks;
        if (StateTraceEnabled())
            Trace("actions: %s key cell %i at tick %u\n", grid == kLanceGrid ? "lance" : "shield",
                  cursor.Cell(), static_cast<unsigned>(StateTicks));
    };
    if (lanceKeys_.Step()) moved(kLanceGrid, lanceKeys_);
    if (shieldKeys_.Step()) moved(kShieldGrid, shieldKeys_);
}

void ActionsScreen::SetPrompt(std::string_view text) {
    if (!prompt_ || promptText_ == text) return;
    promptText_ = std::string(text);
    prompt_->SetText(text);
    if (StateTraceEnabled()) Trace("actions: prompt \"%s\"\n", promptText_.c_str());
}

int ActionsScreen::Stance() {
    const int selected = stances_ ? stances_->SelectedIndex() : 0;
    // Moving the choice, the group spends one tick with no box selected: the stance
    // chosen before holds through it.
    if (selected >= 1 && selected <= kStanceCount) lastStance_ = selected - 1;
    return lastStance_;
}

void ActionsScreen::Update() {
    Show(lanceHover_, false);
    Show(shieldHover_, false);
    HandleKeys();

    MatchContext& m = Match();
    const int mx = Input.mouseX, my = Input.mouseY;
    int hoverGrid = -1, hoverCell = -1, clickGrid = -1, clickCell = -1;
    for (int g = 0; g < kGrids; ++g)
        for (int c = 0; c < kGridCells; ++c) {
            const GuiElement* e = Cell(g, c);
            if (!e || !e->Is(kGuiActive)) continue;
            if (hoverGrid < 0 && e->Contains(mx, my)) hoverGrid = g, hoverCell = c;
            if (clickGrid < 0 && e->IsClicked()) clickGrid = g, clickCell = c;
        }

    char text[64];
    if (hoverGrid == kLanceGrid) {
        std::snprintf(text, sizeof text, "Set your Lance for Pass %i", pass_ + 1);
        SetPrompt(text);
        const GuiElement* e = Cell(kLanceGrid, hoverCell);
        PlaceAt(lanceHover_, CentreX(*e), CentreY(*e));
    } else if (hoverGrid == kShieldGrid) {
        std::snprintf(text, sizeof text, "Set your Shield for Pass %i", pass_ + 1);
        SetPrompt(text);
        const GuiElement* e = Cell(kShieldGrid, FoldShieldCell(hoverCell));
        if (e) PlaceAt(shieldHover_, CornerX(*e), CornerY(*e));
    } else if (stances_ && stances_->Contains(mx, my)) {
        SetPrompt("Set your Stance for the Tiltmatch");
    } else {
        SetPrompt("");
    }

    if (clickGrid == kLanceGrid && m.Plan.SetAim(pass_, clickCell)) {
        PlaceCrosshair(clickCell);
        Tasks.Clear();
    } else if (clickGrid == kShieldGrid && m.Plan.SetShield(pass_, clickCell)) {
        PlaceShield(m.Plan.Shields[static_cast<size_t>(pass_)]);
    }
    if (clickGrid >= 0) WriteTurn();

    const int selectedPass = passes_ ? passes_->SelectedIndex() : 0;
    if (selectedPass != pass_ + 1) ShowPass(selectedPass - 1);

    // Next only for a whole strategy that can be sent.
    const int stance = Stance();
    if (m.Plan.Complete(stance) && m.Turn && profile_) {
        m.Plan.StoredStance = stance;
        WriteTurn();
        if (next_) next_->Activate();
        SetPrompt(kCompletePrompt);
    } else if (next_) {
        next_->Deactivate();
    }

    Tasks.Run();
    if (BackBuffer && BackgroundSurface) CVDX_BltAt(*BackBuffer, 0, 0, *BackgroundSurface);
    DrawBars();
}

void ActionsScreen::DrawBars() {
    const rules::Ratings r = rules::ApplyStance(ratings_, Stance());
    const std::array<double, 3> targets = {r.aim.Value(), r.power.Value(), r.defence.Value()};
    for (size_t i = 0; i < 3; ++i) {
        shown_[i] = StepBarValue(shown_[i], static_cast<float>(targets[i]));
        DrawBar(kBarLeft, kBarTop[i], shown_[i] + 1, kBarHeight, kBarGreen);
    }
    if (StateTraceEnabled()) {
        char line[96];
        std::snprintf(line, sizeof line, "actions: bar targets %g %g %g\n", targets[0], targets[1],
                      targets[2]);
        if (traced_ != line) Trace("%s", line);
        traced_ = line;
    }
}

void ActionsScreen::Leave() {
    const MatchContext& m = Match();
    if (!StateTraceEnabled() || !m.Turn) return;
    std::string hex;
    char byte[4];
    for (uint8_t b : m.Turn->Bytes()) {
        std::snprintf(byte, sizeof byte, "%02x", b);
        hex += byte;
    }
    Trace("actions: turn %s\n", hex.c_str());
}

}  // namespace

const ScreenDescriptor& ActionsScreenDescriptor() {
    static const std::vector<std::string> elements = [] {
        std::vector<std::string> names;
        for (const char* grid : {"lance", "shield"})
            for (int c = 0; c < kGridCells; ++c) names.push_back(grid + std::to_string(c));
        for (const char* name : {"stanceGroup", "passGroup", "buttonTwo"}) names.push_back(name);
        return names;
    }();
    static const ScreenDescriptor d{
        .state = kStateActions,
        .name = "actions",
        .guiFiles = {"brc\\actions.brc"},
        .elements = elements,
        .music = "",
        .flags = 0,
        .make = [] { return std::unique_ptr<Screen>(new ActionsScreen); },
        .sourceFile = __FILE__,
    };
    return d;
}

}  // namespace cv
