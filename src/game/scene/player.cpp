/*
 * Dresses, builds and moves the two knight figures. The loading functions put part textures into
 * the "character" set, which has to exist before they can add to it; KnightFigure::Build then
 * makes sprites from the loaded textures, hands them to the scene and adds the panel with name,
 * icons and stamina. On each tick Update places the parts outward from the horse: rider, arms,
 * then lance and shield. Ownership of the body parts moves between held_ and the sprite manager,
 * while the figure's other members only watch them. Release takes a figure apart, also after a
 * failed Build.
 */
#include "game/scene/player.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "cvdx/cvdx_dd.h"
#include "cvdx/cvdx_figure.h"
#include "cvdx/cvdx_font.h"
#include "cvdx/cvdx_sound.h"
#include "cvdx/cvdx_texture.h"
#include "cvutil/cvu_file.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_namekey.h"
#include "cvutil/cvu_paths.h"
#include "game/match/match_context.h"
#include "game/match/profiles.h"
#include "game/scene/taskman.h"
#include "platform/platform.h"

namespace cv {
namespace {

constexpr const char* kCharacterSet = "character";
constexpr const char* kFigureFile = "player.bch";

constexpr int kHorseFrames = 21;
constexpr int kRightArmFrames = 3;
constexpr int kLeftArmFrames = 5;
constexpr int kLanceFrames = 6;
constexpr int kShieldFrames = 8;
constexpr int kRiderFrames = 24;  // body and head, one frame a pose
constexpr int kIconFrames = 3;
constexpr int kPipFrames = 3;
constexpr int kUprightPose = 1;
constexpr int kPoses = 6;
// An animation number, not a frame: BuildParts defines animation 2 as frame 20 alone.
constexpr int kHorseStanding = 2;
constexpr float kLanceGround = 250;
constexpr float kShieldGround = 270;
constexpr float kRiderGround = 270;

struct Offset {
    int x, y;
};

// Where each part hangs on the one it follows, by that part's frame; x for a figure
// facing right.
constexpr Offset kRiderOnHorse[kHorseFrames] = {
    {40, -23}, {40, -24}, {40, -25}, {40, -26}, {40, -27}, {40, -28}, {40, -27},
    {40, -26}, {40, -25}, {40, -24}, {30, -24}, {30, -24}, {30, -25}, {30, -26},
    {30, -26}, {30, -27}, {30, -27}, {30, -26}, {30, -26}, {30, -25}, {30, -25}};
constexpr Offset kArmsOnRider[kPoses] = {{-12, 12}, {-4, 7}, {-14, 15}, {2, 9}, {-5, 9}, {-35, 10}};
constexpr Offset kLanceOnArm[kRightArmFrames] = {{110, -31}, {110, -28}, {108, -48}};
constexpr Offset kShieldOnArm[kLeftArmFrames] = {{28, -4}, {34, 13}, {9, 21}, {19, 16}, {35, -4}};

// Arm frames 0 and 1 take shield frames 1 and 0; the remaining arm frames share shield frame 7.
int ShieldFrameForArm(int armFrame) {
    return armFrame == 0 ? 1 : armFrame == 1 ? 0 : 7;
}

// A frame outside the table gives the entry at otherwise, which is not checked itself and must lie
// within the table.
template <size_t N>
const Offset& TableEntry(const Offset (&table)[N], int frame, int otherwise = 0) {
    return frame >= 0 && frame < static_cast<int>(N) ? table[frame] : table[otherwise];
}

// A pip whose frame surface the other pips of the row show as well.
class PipSprite : public Sprite {
public:
    std::shared_ptr<Surface> SharedSurface() const { return frameSurface; }
};

std::set<std::string>& Warned() {
    static std::set<std::string> warned;
    return warned;
}

// insert reports true only for a name not yet in the set. The name alone is the key, so loading a
// part and later resolving it log one line between them. The message goes through "%s" so that a
// percent sign in a texture name is not read as a format.
void WarnOnce(const std::string& name, const std::string& message) {
    if (Warned().insert(name).second) LogMessage("%s", message.c_str());
}

bool TextureLoaded(const std::string& name) {
    return Textures().FindTexture(NameKeyLower(name)) != nullptr;
}

// The loaded texture for a part, or number 0's when that one is missing; empty when
// neither is loaded.
std::string ResolvePart(KnightPart part, int number) {
    const std::string name = KnightTextureName(part, number);
    if (TextureLoaded(name)) return name;
    const std::string fallback = KnightTextureName(part, 0);
    if (!TextureLoaded(fallback)) return {};
    WarnOnce(name, "Knight texture " + name + " missing; " + fallback + " used instead\n");
    return fallback;
}

// The flag is toggled, so mirroring twice restores the sprite. The frame has to be marked as
// changed because its number stays the same.
void Mirror(Sprite& s) {
    s.flags ^= kSpriteMirrored;
    s.flags |= kSpriteFrameChanged;
}

void MoveTo(Sprite* s, float x, float y) {
    if (s) TaskMoveSprite(s, x, y, kPanelSlideSpeed, 0);
}

}  // namespace

// --- knight textures ---

std::string KnightTextureName(KnightPart part, int number) {
    // Indexed by the value of KnightPart, so the names must keep the order of that enum.
    static const char* const kNames[] = {"horse", "body",  "rightarm", "leftarm",
                                         "head",  "lance", "shield",   "crest"};
    // Numbers count from 0 and names from 1: lance 33 is "lance34". The sum is made in 64 bits so
    // that the largest int does not overflow.
    return kNames[static_cast<int>(part)] + std::to_string(static_cast<int64_t>(number) + 1);
}

int KnightPartFrames(KnightPart part) {
    switch (part) {
        case KnightPart::Horse:
            return kHorseFrames;
        case KnightPart::Body:
        case KnightPart::Head:
            return kRiderFrames;
        case KnightPart::RightArm:
            return kRightArmFrames;
        case KnightPart::LeftArm:
            return kLeftArmFrames;
        case KnightPart::Lance:
            return kLanceFrames;
        case KnightPart::Shield:
            return kShieldFrames;
        case KnightPart::Crest:
            break;
    }
    return 1;
}

const char* KnightPartFolder(KnightPart part) {
    switch (part) {
        case KnightPart::Horse:
            return "character\\horse\\";
        case KnightPart::Body:
        case KnightPart::RightArm:
        case KnightPart::LeftArm:
            return "character\\rider\\";
        case KnightPart::Head:
            return "character\\head\\";
        case KnightPart::Lance:
            return "character\\lance\\";
        case KnightPart::Shield:
            return "character\\shield\\";
        case KnightPart::Crest:
            // A crest has no folder here; BuildPanel only looks for crest textures that are
            // already loaded.
            break;
    }
    return "";
}

bool HasNightVariant(KnightPart part, int item) {
    return (part == KnightPart::Lance && item == 33) ||
           (part == KnightPart::Shield && (item == 37 || item == 41));
}

// Night is 22 to 23 and 0 to 5; the hours 6 and 21 still count as day.
bool IsNightHour(int utcHour) {
    return utcHour < 6 || utcHour > 21;
}

bool IsNightNow() {
    return IsNightHour(platform::Get().UtcTime().hour);
}

// Starts from a fresh set: an existing one is freed first, along with the parts loaded into it.
// True may mean an empty set, made when the folder exists but the set itself does not load. The
// parts must be loaded after this call.
bool CreateCharacterSet() {
    TextureManager& m = Textures();
    m.FreeSet(kCharacterSet);
    if (m.LoadSet(kCharacterSet)) return true;
    std::error_code ec;
    if (!std::filesystem::is_directory(BasePath("gfx\\character\\"), ec)) {
        LogMessage(" not found\n");  // ends the loader's line
        return false;
    }
    // The knights' parts lie in sub-folders and are added one by one.
    auto set = std::make_unique<TextureSet>();
    set->SetName(kCharacterSet);
    m.AddSet(std::move(set));
    LogMessage(" empty set made for its sub-folders\n");
    return true;
}

// Tries the night picture, the day picture and then number 0 of the same part. The night picture
// is stored under the day name, so "lance34a" is found as "lance34" and the code that builds
// figures need not know the hour. The number 0 picture keeps its own name, which is why
// ResolvePart repeats that fallback.
bool LoadKnightPart(TextureSet& set, KnightPart part, int number) {
    const char* folder = KnightPartFolder(part);
    const std::string name = KnightTextureName(part, number);
    if (HasNightVariant(part, number) && IsNightNow()) {
        if (set.LoadSingleAs(folder, name + "a", name)) return true;
        WarnOnce(name + "a", "Knight texture " + name + "a missing; the day picture is used\n");
    }
    if (set.LoadSingle(folder, name)) return true;
    const std::string fallback = KnightTextureName(part, 0);
    if (number != 0 && set.LoadSingle(folder, fallback)) {
        WarnOnce(name, "Knight texture " + name + " missing; " + fallback + " used instead\n");
        return true;
    }
    WarnOnce(name, "Knight texture " + name + " missing, and " + fallback + " as well\n");
    return false;
}

void LoadProfileKnightTextures() {
    const Profile* p = CurrentProfile();
    TextureSet* set = Textures().FindSet(kCharacterSet);
    if (!p || !set) return;
    LoadKnightPart(*set, KnightPart::Head, p->Character);
    struct KindParts {
        int kind;
        std::vector<KnightPart> parts;
    };
    // One armour number dresses three parts, the body and both arms; the other kinds have one part
    // each.
    const KindParts kinds[] = {
        {kArmour, {KnightPart::Body, KnightPart::RightArm, KnightPart::LeftArm}},
        {kLance, {KnightPart::Lance}},
        {kShield, {KnightPart::Shield}},
        {kHorse, {KnightPart::Horse}},
    };
    // Loads each item in the profile's equipment, not just a chosen one.
    for (const KindParts& k : kinds)
        for (const EquipmentItem& item : p->Equipment[k.kind]) {
            if (item.Number == kEmptyItem) continue;
            for (KnightPart part : k.parts) LoadKnightPart(*set, part, item.Number);
        }
}

// The profile is checked first, so without one an existing set is left as it is. The set must be
// created before the textures are loaded, since that step does nothing when it cannot find the
// set. True does not promise that each texture was found.
bool LoadProfileKnight() {
    if (!CurrentProfile() || !CreateCharacterSet()) return false;
    LoadProfileKnightTextures();
    return true;
}

// Adds to the set that is already there, so the textures of both players can be loaded one after
// the other. Without a set or a result it does nothing.
void LoadResultKnightTextures(int index) {
    TextureSet* set = Textures().FindSet(kCharacterSet);
    const ResultRecord* r = Match().Result.get();
    if (!set || !r || (index != 0 && index != 1)) return;
    const KnightEntry& e = r->Knights[index];
    LoadKnightPart(*set, KnightPart::Body, e.Armour);
    LoadKnightPart(*set, KnightPart::RightArm, e.Armour);
    LoadKnightPart(*set, KnightPart::LeftArm, e.Armour);
    LoadKnightPart(*set, KnightPart::Head, e.Character);
    LoadKnightPart(*set, KnightPart::Lance, e.Lance);
    LoadKnightPart(*set, KnightPart::Shield, e.Shield);
    LoadKnightPart(*set, KnightPart::Horse, e.Horse);
}

void ResetKnightWarnings() {
    Warned().clear();
}

// --- the figure ---

KnightFigure& Knight(int index) {
    static std::array<KnightFigure, 2> figures;
    return figures[index == 1 ? 1 : 0];
}

// A stance of 6 or more is no pose and gives the upright one.
int KnightFigure::PoseForStance(uint8_t stance) {
    return stance < kPoses ? stance : kUprightPose;
}

Sprite* KnightFigure::Pip(int i) const {
    return i >= 0 && i < PipCount() ? pips_[static_cast<size_t>(i)].Get() : nullptr;
}

// The side is read from where the panel stands, not from FacingLeft, so it stays right after
// MirrorPanel and also while the panel waits outside the screen. The first piece that exists
// decides; with none of them the answer is left.
bool KnightFigure::PanelOnRight() const {
    for (Sprite* s : {Crest(), NamePlate(), ResultIcon(0)})
        if (s) return s->x > static_cast<float>(ScreenWidth) / 2;
    return false;
}

std::vector<Sprite*> KnightFigure::PartSprites() const {
    return {Horse(), Rider(), Arm(0), Arm(1), Lance(), Shield()};
}

// Safe to repeat: the old figure is released first. If a body part cannot be made the figure is
// released again and stays empty, but missing panel pieces are only logged. The panel comes last
// because it takes its side from the horse.
bool KnightFigure::Build(const KnightEntry& entry, float x, float y, int depth, int index) {
    Release();
    if (index != 0 && index != 1) {
        LogMessage("Knight figure not built: player index %i\n", index);
        return false;
    }
    Entry = entry;
    Index = index;
    PoseTimer = PoseStep = ImpactTimer = 0;
    FacingLeft = Impaled = Disarmed = Down = false;
    FallDx = RiseSpeed = Bounce = 0;
    floorSounded_ = false;
    MaxStamina = entry.Stamina;
    Speed = entry.Speed;
    const ResultRecord* r = Match().Result.get();
    // Passes count from 1 in the record and from 0 in StaminaAfter. Without a result the knight
    // keeps his full stamina throughout.
    for (int p = 0; p < 4; ++p)
        StaminaAfter[p] = r ? r->Pass(p + 1, index).StaminaAfter : entry.Stamina;

    const std::string missing = BuildParts(x, y, depth);
    if (!missing.empty()) {
        LogMessage("Knight figure %i not built: %s\n", index, missing.c_str());
        Release();
        return false;
    }
    AddToScene();
    BuildPanel();
    return true;
}

// Returns the reason for a failure, or an empty text on success. The sprites stay in local
// unique_ptrs until the last one is made, so an early return destroys them and leaves held_ and
// the watchers untouched.
std::string KnightFigure::BuildParts(float x, float y, int depth) {
    const std::string horseName = ResolvePart(KnightPart::Horse, Entry.Horse);
    const std::string bodyName = ResolvePart(KnightPart::Body, Entry.Armour);
    const std::string rightName = ResolvePart(KnightPart::RightArm, Entry.Armour);
    const std::string leftName = ResolvePart(KnightPart::LeftArm, Entry.Armour);
    const std::string headName = ResolvePart(KnightPart::Head, Entry.Character);
    const std::string lanceName = ResolvePart(KnightPart::Lance, Entry.Lance);
    const std::string shieldName = ResolvePart(KnightPart::Shield, Entry.Shield);
    // The message names number 0, since ResolvePart gives an empty name only when that one is
    // missing too.
    const std::pair<const std::string*, KnightPart> needed[] = {
        {&horseName, KnightPart::Horse},    {&bodyName, KnightPart::Body},
        {&rightName, KnightPart::RightArm}, {&leftName, KnightPart::LeftArm},
        {&headName, KnightPart::Head},      {&lanceName, KnightPart::Lance},
        {&shieldName, KnightPart::Shield}};
    for (const auto& [name, part] : needed)
        if (name->empty()) return "texture " + KnightTextureName(part, 0) + " missing";

    auto bytes = ReadWholeFile(BasePath(kFigureFile));
    if (!bytes) return std::string(kFigureFile) + " missing";
    FigureDescription figure;
    size_t pos = 0;
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (!figure.Parse(text, pos, kFigureFile)) return std::string(kFigureFile) + " holds no IMAGE";
    ImageNode* body = figure.FindNode(NameKey("body"));
    ImageNode* head = figure.FindNode(NameKey("head"));
    if (!body) return std::string(kFigureFile) + " has no node \"body\"";
    if (!head) return std::string(kFigureFile) + " has no node \"head\"";
    body->SetTexture(bodyName);
    head->SetTexture(headName);

    // The starting side settles the direction: a knight placed at x above 0 faces left and is
    // drawn mirrored.
    FacingLeft = x > 0;
    const uint32_t flags =
        kSpriteKeyed | kSpriteParallax | kSpriteAnimated | (FacingLeft ? kSpriteMirrored : 0);

    auto horse = std::make_unique<AnimatedSprite>();
    if (!horse->Create(x, y, depth, kHorseFrames, 3, flags, horseName))
        return "horse " + horseName + " cannot be made";
    horse->DefineAnimation(0, 2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    horse->DefineAnimation(1, 2, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19});
    horse->DefineAnimation(2, 2, {20});
    horse->SetAnimation(kHorseStanding, 2, kAnimOnce);

    std::string why;
    std::unique_ptr<AnimatedSprite> rider = figure.Build(&why);
    if (!rider) return std::string("the rider of ") + kFigureFile + " cannot be built: " + why;
    rider->x = horse->x;
    // Only a first position; UpdateRider seats the rider from kRiderOnHorse on the first Update.
    rider->y = horse->y - static_cast<float>(horse->frameHeight / 2);
    rider->depth = depth;
    rider->parallaxScale = horse->parallaxScale;
    // The rider takes over the horse's mirroring and parallax but not its animation, because his
    // frame is a pose set by hand. The arms, lance and shield inherit these flags in turn.
    rider->flags = (horse->flags & ~kSpriteAnimated) | kSpriteFrameChanged;
    rider->SetFrame(kUprightPose);

    auto right = std::make_unique<Sprite>();
    auto left = std::make_unique<Sprite>();
    if (!right->Create(rider->x, rider->y, depth, kRightArmFrames, rider->flags, rightName))
        return "right arm " + rightName + " cannot be made";
    if (!left->Create(rider->x, rider->y, depth, kLeftArmFrames, rider->flags, leftName))
        return "left arm " + leftName + " cannot be made";
    // Frame 2 is the arms' position until Update lowers or raises them for a pass; TurnAround
    // returns to it.
    right->SetFrame(2);
    left->SetFrame(2);

    auto lance = std::make_unique<AnimatedSprite>();
    if (!lance->Create(right->x, right->y, depth, kLanceFrames, 2, right->flags, lanceName))
        return "lance " + lanceName + " cannot be made";
    lance->flags &= ~kSpriteAnimated;
    lance->DefineAnimation(0, 6, {3, 0, 1});
    lance->DefineAnimation(1, 6, {0, 1, 4, 5});
    lance->SetFrame(right->GetFrame());
    auto shield = std::make_unique<AnimatedSprite>();
    if (!shield->Create(left->x, left->y, depth, kShieldFrames, 1, left->flags, shieldName))
        return "shield " + shieldName + " cannot be made";
    shield->flags &= ~kSpriteAnimated;
    shield->DefineAnimation(0, 2, {0, 1, 2, 3, 4, 5, 6, 7});
    shield->SetFrame(ShieldFrameForArm(left->GetFrame()));

    // The watchers must be set before the moves below, which leave the local pointers null.
    horse_ = Watch(horse.get());
    rider_ = Watch(rider.get());
    lance_ = Watch(lance.get());
    shield_ = Watch(shield.get());
    // Arms[1] is the right arm while the figure faces left, Arms[0] otherwise.
    arms_[FacingLeft ? 1 : 0] = Watch(right.get());
    arms_[FacingLeft ? 0 : 1] = Watch(left.get());
    held_.push_back(std::move(horse));
    held_.push_back(std::move(rider));
    held_.push_back(std::move(right));
    held_.push_back(std::move(left));
    held_.push_back(std::move(lance));
    held_.push_back(std::move(shield));
    return {};
}

// Places the pieces kPanelOffset beyond their final positions, on the horse's side, for
// SlidePanelIn to bring in. The four icons stand 30 apart, at 80, 110, 140 and 170 from the edge,
// and stay hidden until ShowResultIcon.
void KnightFigure::BuildPanel() {
    const Sprite* horse = Horse();
    if (!horse) return;
    const bool right = horse->x > 0;
    const int w = ScreenWidth;
    const float out = right ? kPanelOffset : -kPanelOffset;
    const uint32_t flags = kSpriteKeyed | kSpriteScreenFixed;
    auto add = [&](float x, float y, int frames, const std::string& texture) -> Sprite* {
        auto s = std::make_unique<Sprite>();
        if (!s->Create(x, y, 0, frames, flags, texture)) {
            WarnOnce(texture, "Knight panel: texture " + texture + " missing\n");
            return nullptr;
        }
        return Sprites().Add(std::move(s));
    };

    std::string crest = KnightTextureName(KnightPart::Crest, Entry.Character);
    if (!TextureLoaded(crest) && TextureLoaded(KnightTextureName(KnightPart::Crest, 0))) {
        const std::string fallback = KnightTextureName(KnightPart::Crest, 0);
        WarnOnce(crest, "Knight texture " + crest + " missing; " + fallback + " used instead\n");
        // When number 0 is missing as well, the first name is kept and the failed Create below
        // logs it.
        crest = fallback;
    }
    crest_ = Watch(add((right ? w - 35 : 35) + out, kPanelCrestY, 1, crest));
    for (int k = 0; k < 4; ++k) {
        Sprite* icon = add((right ? w - 80 - 30 * k : 80 + 30 * k) + out, kPanelIconY, kIconFrames,
                           "resulticons");
        if (icon) icon->SetVisible(false);
        icons_[k] = Watch(icon);
    }
    plate_ = Watch(add((right ? w - 100 : 100) + out, kPanelNameY, 1, "textback"));

    Font& font = GetFont(FontId::Yellow);
    const std::string name = FitText(Match().PlayerNames[Index].View(), font, kPanelNameWidth);
    auto text = TextItem::Create(static_cast<int>((right ? w - 40 : 20) + out), kPanelNameY,
                                 kTextVisible | (right ? kTextRightAligned : 0), name, &font);
    if (text) name_ = Watch(Texts().Add(std::move(text)));

    // Pips are blended so that their fading shows; the row shares one frame surface.
    const uint32_t pipFlags = flags | kSpriteBlended;
    std::shared_ptr<Surface> shared;
    // A stamina of 0 makes no pips. If one cannot be made the row simply ends there, and
    // UpdateStamina scales to the number that exists.
    for (int i = 0; i < std::min(MaxStamina, kMaxPips); ++i) {
        const float x = static_cast<float>(right ? w - 60 - 3 * i : 60 + 3 * i);
        std::unique_ptr<Sprite> pip;
        if (i == 0) {
            // Only the first pip is made from the texture; the others are made from its surface.
            auto first = std::make_unique<PipSprite>();
            if (!first->Create(x, kPipY, 0, kPipFrames, pipFlags, "stamina")) {
                WarnOnce("stamina", "Knight panel: texture stamina missing\n");
                break;
            }
            shared = first->SharedSurface();
            pip = std::move(first);
        } else {
            pip = std::make_unique<Sprite>();
            if (!pip->CreateFromSurface(x, kPipY, 0, kPipFrames, pipFlags, shared)) break;
        }
        pip->opacity = 255;
        pip->SetVisible(false);
        pips_.push_back(Watch(Sprites().Add(std::move(pip))));
    }
}

// Parts still in held_ are destroyed by clearing it, and the others are taken back from the sprite
// manager. Asking the manager only for what it owns keeps a sprite from being dealt with twice. On
// an empty figure nothing is left to do.
void KnightFigure::Release() {
    SpriteManager& m = Sprites();
    std::vector<Sprite*> live = PartSprites();
    for (Sprite* s : {Crest(), NamePlate()}) live.push_back(s);
    for (const auto& icon : icons_) live.push_back(icon.Get());
    for (const auto& pip : pips_) live.push_back(pip.Get());
    for (Sprite* s : live) {
        if (!s) continue;
        const bool held =
            std::any_of(held_.begin(), held_.end(),
                        [s](const std::unique_ptr<Sprite>& h) { return h.get() == s; });
        if (!held) m.Remove(s);  // destroyed as the handed-back pointer goes
    }
    held_.clear();
    if (TextItem* t = NameText()) Texts().Remove(t);
    horse_ = rider_ = lance_ = shield_ = {};
    arms_ = {};
    crest_ = plate_ = {};
    icons_ = {};
    name_ = {};
    pips_.clear();
}

// The parts share one depth, so only the order of adding sets them apart. Turning round brings the
// knight's other side forward, so the right arm with the lance and the left arm with the shield
// change ends.
std::vector<Sprite*> KnightFigure::SceneOrder() const {
    if (FacingLeft) return {Shield(), LeftArm(), Rider(), Horse(), Lance(), RightArm()};
    return {RightArm(), Lance(), Rider(), Horse(), LeftArm(), Shield()};
}

// Hands over only what is in held_, so a second call adds nothing twice.
void KnightFigure::AddToScene() {
    for (Sprite* s : SceneOrder()) {
        if (!s) continue;
        auto it = std::find_if(held_.begin(), held_.end(),
                               [s](const std::unique_ptr<Sprite>& h) { return h.get() == s; });
        if (it == held_.end()) continue;  // already in the scene
        Sprites().Add(std::move(*it));
        held_.erase(it);
    }
}

// Leaves the parts in held_ and out of the scene, because their order changes with the direction.
// AddToScene must be called afterwards to show them again.
void KnightFigure::TurnAround() {
    if (!Built()) return;
    for (Sprite* s : PartSprites()) {
        if (!s) continue;
        const bool held =
            std::any_of(held_.begin(), held_.end(),
                        [s](const std::unique_ptr<Sprite>& h) { return h.get() == s; });
        // Remove hands back ownership; keeping the pointer is what saves the sprite from being
        // destroyed.
        if (!held)
            if (auto back = Sprites().Remove(s)) held_.push_back(std::move(back));
        Mirror(*s);
    }
    FacingLeft = !FacingLeft;
    // The slot of the right arm depends on FacingLeft, so both change together. Swapping one
    // without the other would make the arms trade roles.
    std::swap(arms_[0], arms_[1]);
    PoseTimer = PoseStep = 0;
    if (Sprite* r = Rider()) r->SetFrame(kUprightPose);
    for (Sprite* s : {Arm(0), Arm(1), static_cast<Sprite*>(Lance())})
        if (s) s->SetFrame(2);
    if (AnimatedSprite* h = Horse()) h->SetAnimation(kHorseStanding, 2, kAnimOnce);
}

// An x of 35 becomes ScreenWidth - 35. The pips are left out because UpdateStamina lines them up
// with the first icon, and the alignment of the name is set by the next SlidePanelIn.
void KnightFigure::MirrorPanel() {
    const float w = static_cast<float>(ScreenWidth);
    for (Sprite* s :
         {Crest(), NamePlate(), ResultIcon(0), ResultIcon(1), ResultIcon(2), ResultIcon(3)})
        if (s) s->x = w - s->x;
    if (TextItem* t = NameText()) t->x = static_cast<int16_t>(ScreenWidth - t->x);
}

void KnightFigure::SlidePanelIn() {
    const bool right = PanelOnRight();
    const int w = ScreenWidth;
    MoveTo(Crest(), right ? w - 35 : 35, kPanelCrestY);
    for (int k = 0; k < 4; ++k)
        MoveTo(ResultIcon(k), right ? w - 80 - 30 * k : 80 + 30 * k, kPanelIconY);
    MoveTo(NamePlate(), right ? w - 100 : 100, kPanelNameY);
    if (TextItem* t = NameText()) {
        TaskMovePoint(&t->x, &t->Token(), right ? w - 20 : 20, kPanelNameY, kPanelSlideSpeed, 0);
        if (right)
            t->flags |= kTextRightAligned;
        else
            t->flags &= ~kTextRightAligned;
    }
    // Pips that have faded away stay hidden when the panel comes back.
    for (const auto& p : pips_)
        if (Sprite* s = p.Get(); s && s->opacity > 10) s->SetVisible(true);
}

void KnightFigure::SlidePanelOut() {
    const bool right = PanelOnRight();
    const int w = ScreenWidth;
    const int out = right ? kPanelOffset : -kPanelOffset;
    MoveTo(Crest(), (right ? w - 35 : 35) + out, kPanelCrestY);
    for (int k = 0; k < 4; ++k)
        MoveTo(ResultIcon(k), (right ? w - 80 - 30 * k : 80 + 30 * k) + out, kPanelIconY);
    MoveTo(NamePlate(), (right ? w - 100 : 100) + out, kPanelNameY);
    if (TextItem* t = NameText())
        TaskMovePoint(&t->x, &t->Token(), (right ? w - 20 : 20) + out, kPanelNameY,
                      kPanelSlideSpeed, 0);
    // The pips vanish at once instead of sliding; SlidePanelIn shows the remaining ones again.
    for (const auto& p : pips_)
        if (Sprite* s = p.Get()) s->SetVisible(false);
}

// Here pass counts from 0, and kind is the frame to show. The icon drops in from y -50 to its row.
void KnightFigure::ShowResultIcon(int pass, int kind) {
    Sprite* icon = ResultIcon(pass);
    if (!icon) return;
    icon->SetVisible(true);
    icon->SetFrame(kind);
    icon->y = -50;
    TaskMoveSprite(icon, icon->x, kPanelIconY, kPanelSlideSpeed, 0);
}

// Runs once a tick. The parts are placed before the pose changes, so a new arm or rider frame
// moves the parts hanging on it one tick later. The stamina row is left alone until the first
// pass.
void KnightFigure::Update(const PassState& pass, const KnightFigure* opponent) {
    if (!Built()) return;
    if (pass.ImpactDone) ++ImpactTimer;
    UpdateRider(pass, opponent);

    // Passes count from 1 but the entry's arrays from 0; before the first pass this reads the
    // choices for pass 1.
    const int p = std::clamp(pass.Pass - 1, 0, 3);
    if (PoseStep == 1) {
        // While PoseStep stays 1 the knight takes his position in stages: the lance arm at tick
        // 10, the shield arm at 20 and the stance at 30. The timer keeps counting, so each stage
        // happens once.
        ++PoseTimer;
        if (PoseTimer == 10)
            if (Sprite* a = RightArm()) a->SetFrame(IsLowCell(Entry.LanceAim[p]) ? 1 : 0);
        if (PoseTimer == 20)
            if (Sprite* a = LeftArm()) a->SetFrame(IsLowCell(Entry.ShieldCell[p]) ? 1 : 0);
        if (PoseTimer == 30)
            if (Sprite* r = Rider()) r->SetFrame(PoseForStance(Entry.Stance[p]));
    }
    if (pass.Pass >= 1) UpdateStamina(pass);
}

// Positions run down a chain, horse to rider to arms to lance and shield, and each link reads the
// one placed just before it, so the order matters. The offset tables are written for a knight
// facing right; d turns their x round for a mirrored one.
void KnightFigure::UpdateRider(const PassState& pass, const KnightFigure* opponent) {
    AnimatedSprite* horse = Horse();
    AnimatedSprite* rider = Rider();
    const float d = (horse->flags & kSpriteMirrored) ? -1.0f : 1.0f;
    const Offset& seat = TableEntry(kRiderOnHorse, horse->GetFrame());
    const float homeX = horse->x + d * static_cast<float>(seat.x);
    const float homeY = horse->y + static_cast<float>(seat.y);
    const int p = std::clamp(pass.Pass - 1, 0, 3);

    if (rider) {
        if (pass.ImpactDone && Bounce >= 0.1f) {
            if (RiseSpeed > 100) RiseSpeed = Bounce = 100;
            // RiseSpeed is upward and loses 0.5 a tick. Each landing leaves 70 percent of Bounce
            // as the next upward speed, and the movement ends once Bounce drops below 0.1: a
            // Bounce of 1 takes seven landings.
            rider->y -= RiseSpeed;
            RiseSpeed -= 0.5f;
            if (Down) {
                rider->x += FallDx;
                // A rider just bounced may still be below the ground line while rising; the sign
                // test keeps that from counting as another landing. The sound is played at the
                // first landing only.
                if (RiseSpeed < 0 && rider->y >= kRiderGround) {
                    if (!floorSounded_) {
                        if (Sample* s = Audio().FindSample("malefloor")) s->Play(160, -1, false);
                        floorSounded_ = true;
                    }
                    Bounce *= 0.7f;
                    if (Bounce < 0.1f) {
                        RiseSpeed = Bounce = 0;
                        floorSounded_ = false;
                    }
                    RiseSpeed = Bounce;
                }
            } else {
                rider->x = homeX;
                if (RiseSpeed < 0 && rider->y >= homeY) {
                    Bounce *= 0.7f;
                    if (Bounce < 0.1f) {
                        // Once settled in the saddle, a knight who kept his arms goes back to the
                        // pose chosen for this pass, and the lance follows the arm again.
                        if (!Disarmed) {
                            if (Sprite* a = LeftArm())
                                a->SetFrame(Entry.ShieldCell[p] >= 4 ? 1 : 0);
                            rider->SetFrame(PoseForStance(Entry.Stance[p]));
                            if (Sprite* a = RightArm(); a && Lance())
                                Lance()->SetFrame(a->GetFrame());
                        }
                        RiseSpeed = Bounce = 0;
                    }
                    RiseSpeed = Bounce;
                }
            }
        } else if (Impaled) {
            // The rider hangs on the opponent's lance, 16 lower when that lance was aimed at a low
            // cell. Without an opponent he stays where he was.
            const Sprite* theirLance = opponent ? opponent->Lance() : nullptr;
            const Sprite* theirRider = opponent ? opponent->Rider() : nullptr;
            if (theirLance && theirRider) {
                rider->x = theirLance->x - d * 90;
                rider->y = theirRider->y + (IsLowCell(opponent->Entry.LanceAim[p]) ? 16.0f : 0.0f);
            }
        } else if (!Down) {
            rider->x = homeX;
            rider->y = homeY;
        }
    }

    AnimatedSprite* lance = Lance();
    AnimatedSprite* shield = Shield();
    if (Down || Impaled || Disarmed) {
        // Lost gear sinks 3 a tick and drifts with FallDx until it reaches its ground line, where
        // its animation stops. A lance at y 220 needs ten ticks to reach 250.
        auto fall = [&](AnimatedSprite* s, float ground) {
            if (!s) return;
            if (s->y < ground) {
                s->x += FallDx;
                s->y += 3;
            } else {
                s->flags &= ~kSpriteAnimated;
            }
        };
        fall(lance, kLanceGround);
        fall(shield, kShieldGround);
        return;
    }
    Sprite* right = RightArm();
    Sprite* left = LeftArm();
    if (rider) {
        // Only the first 6 of the rider's 24 frames are poses with an offset; other frames use the
        // upright one.
        const Offset& a = TableEntry(kArmsOnRider, rider->GetFrame(), kUprightPose);
        for (Sprite* arm : {right, left}) {
            if (!arm) continue;
            arm->x = rider->x + d * static_cast<float>(a.x);
            arm->y = rider->y + static_cast<float>(a.y);
        }
    }
    if (lance && right) {
        // Frames 0 to 2 match those of the right arm. Higher ones come from the lance's own
        // animations and must not be overwritten.
        if (lance->GetFrame() <= 2) lance->SetFrame(right->GetFrame());
        const Offset& o = TableEntry(kLanceOnArm, right->GetFrame());
        lance->x = right->x + d * static_cast<float>(o.x);
        lance->y = right->y + static_cast<float>(o.y);
    }
    if (shield && left) {
        shield->SetFrame(ShieldFrameForArm(left->GetFrame()));
        const Offset& o = TableEntry(kShieldOnArm, left->GetFrame());
        shield->x = left->x + d * static_cast<float>(o.x);
        shield->y = left->y + static_cast<float>(o.y);
    }
}

// Shows the stamina from before the pass until ImpactTimer reaches 21, then the stamina after it:
// in pass 3, StaminaAfter[1] and then StaminaAfter[2]. When there are fewer pips than points the
// count is scaled and rounded up, so with 40 pips for 100 points, 50 points show 20 pips and a
// single point still shows one.
void KnightFigure::UpdateStamina(const PassState& pass) {
    const int p = std::clamp(pass.Pass, 1, 4);
    int n = ImpactTimer < 21 ? (p == 1 ? Entry.Stamina : StaminaAfter[p - 2]) : StaminaAfter[p - 1];
    n = std::clamp(n, 0, MaxStamina);
    const int m = MaxStamina / 3;
    // The colour frame goes by thirds: of 100 points, 67 and more give frame 0, 34 to 66 frame 1
    // and the rest frame 2.
    const int frame = n > 2 * m ? 0 : n > m ? 1 : 2;
    // Pips shown: one a point of stamina, or in proportion when the row is full.
    if (MaxStamina > PipCount() && MaxStamina > 0)
        n = (n * PipCount() + MaxStamina - 1) / MaxStamina;
    const float s = PanelOnRight() ? -3.0f : 3.0f;
    const Sprite* icon = ResultIcon(0);
    for (int i = 0; i < PipCount(); ++i) {
        Sprite* pip = Pip(i);
        if (!pip) continue;
        // The row follows the first icon, so it moves with the panel: an icon at x 80 on the left
        // puts the pips at 74, 77, 80 and so on.
        if (icon) pip->x = icon->x - 2 * s + s * static_cast<float>(i);
        if (i < n) {
            pip->SetFrame(frame);
        } else if (pip->flags & kSpriteVisible) {
            // A lost pip sinks and fades by 5 a tick; from 255 it reaches 5 after 50 ticks and is
            // hidden. The maximum keeps the one-byte opacity from wrapping below 0.
            pip->y += 1;
            pip->opacity = static_cast<uint8_t>(std::max(0, pip->opacity - 5));
            if (pip->opacity < 10) pip->SetVisible(false);
        }
    }
}

}  // namespace cv
