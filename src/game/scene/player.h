// The knight figure: one mounted knight of a result as the playback and the victory
// screen show him (horse, rider, two arms, lance and shield, each a sprite that follows
// the others every tick) and his side panel (crest, name plate, name, result icons and
// stamina pips). Also where knight textures come from: the "character" set, loaded part
// by part from its sub-folders, with night variants and a fallback to item 0.
//
// Every operation is safe on a figure that is not built or lacks a part, and after the
// screen has cleared the sprite or text list: the figure watches each sprite and text it
// uses and forgets what has gone.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cvdf/records.h"
#include "cvdx/cvdx_sprite.h"
#include "cvutil/cvu_lifetoken.h"

namespace cv {

class TextItem;
class TextureSet;

// --- knight textures ---

enum class KnightPart { Horse, Body, RightArm, LeftArm, Head, Lance, Shield, Crest };

// "horse%i", "body%i", ... numbered item (or character) number + 1.
std::string KnightTextureName(KnightPart part, int number);
// The frames stacked in a part's picture: the horse's gallop, the rider's poses, the
// arms', lance's and shield's positions; 1 for the crest.
int KnightPartFrames(KnightPart part);
// The part's folder under gfx\ ("character\horse\", ...); empty for the crest.
const char* KnightPartFolder(KnightPart part);
// Lance item 33 and shield items 37 and 41 have a night picture ("...a").
bool HasNightVariant(KnightPart part, int item);
// Hours below 6 or above 21, UTC.
bool IsNightHour(int utcHour);
// From the platform clock.
bool IsNightNow();

// Frees and recreates the "character" set: its archive or top-level pictures when there
// are any, else an empty set when its folder exists (the parts lie in sub-folders).
// False when there is neither.
bool CreateCharacterSet();

// Adds one part to the set: at night a part with a night picture is loaded from that
// picture under the plain name. A number whose picture is missing falls back to number 0
// of its kind (logged once). False when not even that could be loaded.
bool LoadKnightPart(TextureSet& set, KnightPart part, int number);

// The profile in use: head, then for each owned item (slots holding 255 are empty)
// armour (body and arms), lance, shield and horse. The caller recreates the set first.
void LoadProfileKnightTextures();
// Recreates the "character" set with the knight of the profile now in use. Nothing, and
// false, without a current profile.
bool LoadProfileKnight();
// The result's knight of that player index. Nothing when the set does not exist.
void LoadResultKnightTextures(int index);

// For tests: lets the fallback warnings of one run be logged again.
void ResetKnightWarnings();

// --- the figure ---

// What the playback tells the figures each tick.
struct PassState {
    int Pass = 0;             // 0 before the first pass, then 1-4
    bool ImpactDone = false;  // this pass's impact has been shown
};

constexpr int kPanelSlideSpeed = 8;
constexpr int kPanelOffset = 200;  // how far outside its side the panel waits
constexpr int kPanelIconY = 110;
constexpr int kPanelNameY = 85;
constexpr int kPanelNameWidth = 150;  // of the name on its plate ("textback", 160 wide)
constexpr int kPanelCrestY = 120;
constexpr int kPipY = 135;
// The most pips the panel's row holds (3 pixels apart, within the name plate); a larger
// stamina is shown in proportion.
constexpr int kMaxPips = 36;

class KnightFigure {
public:
    KnightFigure() = default;
    KnightFigure(const KnightFigure&) = delete;
    KnightFigure& operator=(const KnightFigure&) = delete;

    // Creates the figure at world (x, y) on a sprite depth and adds its parts to the
    // sprite manager, the panel and pips too. The textures must be loaded. False, with
    // one log line naming what is missing, when the figure cannot be built; the figure
    // is then empty and every operation does nothing.
    bool Build(const KnightEntry& entry, float x, float y, int depth, int index);
    // Forgets every sprite and text of the figure, taking those still alive out of the
    // sprite manager and the text list; afterwards the figure is empty.
    void Release();
    bool Built() const { return Horse() != nullptr; }

    // Per tick, after the task manager. opponent: the other figure, for an impaled rider.
    void Update(const PassState& pass, const KnightFigure* opponent);
    void TurnAround();
    void AddToScene();
    void MirrorPanel();
    void SlidePanelIn();
    void SlidePanelOut();
    // pass 0-3; kind 0 shield struck, 1 missed, 2 body struck.
    void ShowResultIcon(int pass, int kind);

    // The rider's pose for a stance byte: 0-5 select their pose, anything else upright.
    static int PoseForStance(uint8_t stance);

    // Parts; none when not built or gone with the sprite list.
    AnimatedSprite* Horse() const { return horse_.Get(); }
    AnimatedSprite* Rider() const { return rider_.Get(); }
    AnimatedSprite* Lance() const { return lance_.Get(); }
    AnimatedSprite* Shield() const { return shield_.Get(); }
    Sprite* Arm(int i) const { return i == 0 || i == 1 ? arms_[i].Get() : nullptr; }
    Sprite* RightArm() const { return Arm(FacingLeft ? 1 : 0); }
    Sprite* LeftArm() const { return Arm(FacingLeft ? 0 : 1); }
    // Panel.
    Sprite* Crest() const { return crest_.Get(); }
    Sprite* ResultIcon(int i) const { return i >= 0 && i < 4 ? icons_[i].Get() : nullptr; }
    Sprite* NamePlate() const { return plate_.Get(); }
    TextItem* NameText() const { return name_.Get(); }
    int PipCount() const { return static_cast<int>(pips_.size()); }
    Sprite* Pip(int i) const;
    // The panel side chosen from where the crest lies: right of the screen centre.
    bool PanelOnRight() const;

    int MaxStamina = 0;
    int32_t ImpactTimer = 0;
    int32_t PoseTimer = 0;
    int Index = 0;
    bool FacingLeft = false;
    int32_t PoseStep = 0;  // raised by the playback's counter tasks
    float FallDx = 0;
    bool Impaled = false;
    bool Disarmed = false;
    bool Down = false;
    KnightEntry Entry;
    std::array<uint8_t, 4> StaminaAfter{};  // this knight's, pass 1-4, from the result
    float Speed = 0;
    float RiseSpeed = 0;
    float Bounce = 0;

private:
    // Empty on success, else what is missing.
    std::string BuildParts(float x, float y, int depth);
    void BuildPanel();
    void UpdateRider(const PassState& pass, const KnightFigure* opponent);
    void UpdateStamina(const PassState& pass);
    std::vector<Sprite*> SceneOrder() const;
    std::vector<Sprite*> PartSprites() const;

    Watched<AnimatedSprite> horse_, rider_, lance_, shield_;
    std::array<Watched<Sprite>, 2> arms_;
    std::vector<std::unique_ptr<Sprite>> held_;  // parts out of the scene

    Watched<Sprite> crest_, plate_;
    std::array<Watched<Sprite>, 4> icons_;
    Watched<TextItem> name_;
    std::vector<Watched<Sprite>> pips_;
    bool floorSounded_ = false;
};

// The two figures of the run, one per player index.
KnightFigure& Knight(int index);

}  // namespace cv
