// The knight figure: its parts and how they follow each other, poses, the side panel and
// its stamina pips, and every operation on a figure that is not (or no longer) whole.
#include <algorithm>
#include <set>

#include "figure/knight_fixture.h"
#include "game/match/match_context.h"

namespace cv::test {
namespace {

std::vector<int> FramesOf(const AnimatedSprite& s, int animation) {
    const Animation* a = s.GetAnimation(animation);
    return a ? std::vector<int>(a->frames, a->frames + a->length) : std::vector<int>{};
}

// The figure's six parts in the order they are drawn, bottom first.
std::vector<Sprite*> DrawnParts(const KnightFigure& k) {
    const std::set<Sprite*> parts = {k.Horse(), k.Rider(), k.Arm(0),
                                     k.Arm(1),  k.Lance(), k.Shield()};
    std::vector<Sprite*> out;
    for (Sprite* s : Sprites().DrawingOrder())
        if (parts.count(s)) out.push_back(s);
    return out;
}

void Tick(KnightFigure& k, const PassState& pass, const KnightFigure* opponent = nullptr) {
    k.Update(pass, opponent);
    Sprites().Tick();
}

TEST_F(KnightTest, PartsFrameCountsAndAnimations) {
    ASSERT_TRUE(BuildKnight(0, -300));
    KnightFigure& k = Knight(0);
    ASSERT_TRUE(k.Built());
    AnimatedSprite& horse = *k.Horse();
    EXPECT_EQ(horse.frameCount, 21);
    ASSERT_EQ(horse.AnimationCount(), 3);
    EXPECT_EQ(FramesOf(horse, 0), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(FramesOf(horse, 1), (std::vector<int>{10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
    EXPECT_EQ(FramesOf(horse, 2), (std::vector<int>{20}));
    EXPECT_EQ(horse.CurrentAnimation(), 2);
    EXPECT_EQ(horse.GetAnimDelay(), 2);
    EXPECT_EQ(horse.x, -300);
    EXPECT_EQ(horse.y, 220);
    EXPECT_EQ(horse.depth, 4);

    AnimatedSprite& rider = *k.Rider();
    EXPECT_EQ(rider.frameCount, 24);
    EXPECT_EQ(rider.frameHeight, 16);
    EXPECT_EQ(rider.GetFrame(), 1);
    EXPECT_FALSE(rider.flags & kSpriteAnimated);
    ASSERT_EQ(rider.AnimationCount(), 2);
    EXPECT_EQ(FramesOf(rider, 0), (std::vector<int>{6, 7, 8}));
    EXPECT_EQ(FramesOf(rider, 1), (std::vector<int>{10}));
    EXPECT_EQ(rider.y, 220 - 10);  // half a horse frame above the horse

    EXPECT_EQ(k.RightArm()->frameCount, 3);
    EXPECT_EQ(k.LeftArm()->frameCount, 5);
    EXPECT_EQ(k.RightArm()->GetFrame(), 2);
    EXPECT_EQ(k.LeftArm()->GetFrame(), 2);
    AnimatedSprite& lance = *k.Lance();
    EXPECT_EQ(lance.frameCount, 6);
    ASSERT_EQ(lance.AnimationCount(), 2);
    EXPECT_EQ(FramesOf(lance, 0), (std::vector<int>{3, 0, 1}));
    EXPECT_EQ(FramesOf(lance, 1), (std::vector<int>{0, 1, 4, 5}));
    EXPECT_EQ(lance.GetAnimation(0)->delay, 6);
    EXPECT_EQ(lance.GetAnimation(1)->delay, 6);
    EXPECT_EQ(lance.GetFrame(), 2);
    AnimatedSprite& shield = *k.Shield();
    EXPECT_EQ(shield.frameCount, 8);
    ASSERT_EQ(shield.AnimationCount(), 1);
    EXPECT_EQ(FramesOf(shield, 0), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(shield.GetAnimation(0)->delay, 2);
    EXPECT_EQ(shield.GetFrame(), 7);  // from the left arm's frame 2
    EXPECT_EQ(k.MaxStamina, 9);
    EXPECT_EQ(k.Speed, 12);
    EXPECT_EQ(k.PipCount(), 9);
}

// Only x > 0 faces left; a figure facing left has every part mirrored and its right arm
// as Arms[1]. The side facing the viewer covers the horse.
TEST_F(KnightTest, FacingAndDrawingOrder) {
    for (float x : {-300.0f, 0.0f, 300.0f}) {
        SCOPED_TRACE(x);
        ASSERT_TRUE(BuildKnight(0, x));
        KnightFigure& k = Knight(0);
        const bool left = x > 0;
        EXPECT_EQ(k.FacingLeft, left);
        for (Sprite* s :
             {static_cast<Sprite*>(k.Horse()), static_cast<Sprite*>(k.Rider()), k.Arm(0), k.Arm(1),
              static_cast<Sprite*>(k.Lance()), static_cast<Sprite*>(k.Shield())})
            EXPECT_EQ((s->flags & kSpriteMirrored) != 0, left);
        EXPECT_EQ(k.RightArm(), k.Arm(left ? 1 : 0));
        EXPECT_EQ(k.RightArm()->frameCount, 3);
        const std::vector<Sprite*> expected =
            left ? std::vector<Sprite*>{k.RightArm(), k.Lance(),   k.Horse(),
                                        k.Rider(),    k.LeftArm(), k.Shield()}
                 : std::vector<Sprite*>{k.Shield(), k.LeftArm(), k.Horse(),
                                        k.Rider(),  k.Lance(),   k.RightArm()};
        EXPECT_EQ(DrawnParts(k), expected);
        k.Release();
    }
}

// Every tick the rider sits on the horse by the horse's frame, the arms hang on the
// rider by his pose, the lance and shield on the arms; x offsets mirror facing left.
TEST_F(KnightTest, PartsFollowEachOther) {
    ASSERT_TRUE(BuildKnight(0, -300));
    ASSERT_TRUE(BuildKnight(1, 300));
    const PassState none;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        KnightFigure& k = Knight(i);
        const float d = i == 0 ? 1 : -1;
        Tick(k, none);
        EXPECT_EQ(k.Rider()->x, k.Horse()->x + d * 30);  // standing horse, frame 20
        EXPECT_EQ(k.Rider()->y, k.Horse()->y - 25);
        for (Sprite* arm : {k.RightArm(), k.LeftArm()}) {
            EXPECT_EQ(arm->x, k.Rider()->x + d * -4);  // upright pose
            EXPECT_EQ(arm->y, k.Rider()->y + 7);
        }
        EXPECT_EQ(k.Lance()->x, k.RightArm()->x + d * 108);  // right arm frame 2
        EXPECT_EQ(k.Lance()->y, k.RightArm()->y - 48);
        EXPECT_EQ(k.Shield()->x, k.LeftArm()->x + d * 9);  // left arm frame 2
        EXPECT_EQ(k.Shield()->y, k.LeftArm()->y + 21);
        // Galloping: the rider rises and falls with the horse's frames.
        k.Horse()->SetAnimation(0, -1, kAnimLoop);
        const int seat[] = {-23, -24, -25, -26, -27, -28, -27, -26, -25, -24};
        for (int t = 0; t < 20; ++t) {
            k.Horse()->x += d * 12;
            Sprites().Tick();
            k.Update(none, nullptr);  // placed by the frame the horse shows now
            const int f = k.Horse()->GetFrame();
            ASSERT_LT(f, 10);
            EXPECT_EQ(k.Rider()->y, 220 + seat[f]) << "horse frame " << f;
            EXPECT_EQ(k.Rider()->x, k.Horse()->x + d * 40);
        }
        // A pose moves the arms; an arm's frame moves its lance or shield.
        k.Rider()->SetFrame(5);
        k.RightArm()->SetFrame(0);
        k.LeftArm()->SetFrame(1);
        Tick(k, none);
        EXPECT_EQ(k.RightArm()->x, k.Rider()->x + d * -35);
        EXPECT_EQ(k.RightArm()->y, k.Rider()->y + 10);
        EXPECT_EQ(k.Lance()->GetFrame(), 0);
        EXPECT_EQ(k.Lance()->x, k.RightArm()->x + d * 110);
        EXPECT_EQ(k.Lance()->y, k.RightArm()->y - 31);
        EXPECT_EQ(k.Shield()->GetFrame(), 0);
        EXPECT_EQ(k.Shield()->x, k.LeftArm()->x + d * 34);
        EXPECT_EQ(k.Shield()->y, k.LeftArm()->y + 13);
        // Lance frames above 2 belong to the playback and stay.
        k.Lance()->SetFrame(4);
        Tick(k, none);
        EXPECT_EQ(k.Lance()->GetFrame(), 4);
    }
}

// The pass position: arm by arm, then the stance; a stance byte outside 0-5 rides
// upright and never indexes the arm table.
TEST_F(KnightTest, PassPositionAndStance) {
    struct Case {
        uint8_t stance, aim, shield;
        int pose, rightArm, leftArm;
    };
    const Case cases[] = {
        {3, 9, 2, 3, 1, 0}, {0, 8, 8, 0, 1, 1},   {5, 7, 15, 5, 0, 1},
        {6, 0, 0, 1, 0, 0}, {200, 0, 0, 1, 0, 0}, {255, 0, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.stance));
        EXPECT_EQ(KnightFigure::PoseForStance(c.stance), c.pose);
        KnightEntry& e = EntryOf(0);
        e.Stance[1] = c.stance;
        e.LanceAim[1] = c.aim;
        e.ShieldCell[1] = c.shield;
        ASSERT_TRUE(BuildKnight(0, -300));
        KnightFigure& k = Knight(0);
        k.PoseStep = 1;
        const PassState pass{2, false};
        for (int t = 1; t <= 30; ++t) {
            Tick(k, pass);
            EXPECT_EQ(k.PoseTimer, t);
            EXPECT_EQ(k.RightArm()->GetFrame(), t < 10 ? 2 : c.rightArm) << t;
            EXPECT_EQ(k.LeftArm()->GetFrame(), t < 20 ? 2 : c.leftArm) << t;
            EXPECT_EQ(k.Rider()->GetFrame(), t < 30 ? 1 : c.pose) << t;
        }
        Tick(k, pass);
        const int armX[] = {-12, -4, -14, 2, -5, -35};
        EXPECT_EQ(k.RightArm()->x, k.Rider()->x + armX[c.pose]);
    }
}

// A struck rider who stays mounted rises by his bounce, 0.5 less each tick, lands on
// the saddle, bounces again at 0.7 of the strength until it is spent, and only then
// takes his stance.
TEST_F(KnightTest, StruckRiderBouncesBackIntoTheSaddle) {
    EntryOf(0).Stance[0] = 200;  // rides upright after all
    EntryOf(0).ShieldCell[0] = 5;
    ASSERT_TRUE(BuildKnight(0, -300));
    KnightFigure& k = Knight(0);
    const PassState impact{1, true};
    Tick(k, impact);  // settle on the horse
    k.Rider()->SetFrame(3);
    k.RiseSpeed = k.Bounce = 10;
    std::vector<float> rises;
    std::vector<float> bounces;
    float lastY = k.Rider()->y;
    for (int t = 0; t < 400 && k.Bounce > 0; ++t) {
        const float before = k.Bounce;
        Tick(k, impact);
        rises.push_back(lastY - k.Rider()->y);
        lastY = k.Rider()->y;
        if (k.Bounce != before) bounces.push_back(k.Bounce);
        if (k.Bounce > 0) {
            EXPECT_EQ(k.Rider()->GetFrame(), 3);
        }
    }
    ASSERT_GE(rises.size(), 3u);
    EXPECT_FLOAT_EQ(rises[0], 10);
    EXPECT_FLOAT_EQ(rises[1], 9.5f);
    EXPECT_FLOAT_EQ(rises[2], 9);
    ASSERT_GE(bounces.size(), 3u);
    EXPECT_FLOAT_EQ(bounces[0], 7);
    EXPECT_FLOAT_EQ(bounces[1], 4.9f);
    EXPECT_EQ(bounces.back(), 0);
    EXPECT_EQ(k.RiseSpeed, 0);
    EXPECT_EQ(k.Rider()->GetFrame(), 1);  // stance 200 rides upright
    EXPECT_EQ(k.LeftArm()->GetFrame(), 1);
    Tick(k, impact);
    EXPECT_EQ(k.Rider()->y, k.Horse()->y - 25);  // back at home
}

// Thrown or disarmed: lance and shield drop to the ground and stay; a thrown rider
// slides by FallDx and comes to rest where he lies.
TEST_F(KnightTest, ThrownRiderAndFallingArms) {
    ASSERT_TRUE(BuildKnight(0, -300));
    KnightFigure& k = Knight(0);
    Tick(k, PassState{});
    k.Down = true;
    k.FallDx = 2;
    k.RiseSpeed = k.Bounce = 6;
    const float x0 = k.Rider()->x;
    for (int t = 0; t < 300; ++t) Tick(k, PassState{1, true});
    EXPECT_EQ(k.Bounce, 0);
    EXPECT_GE(k.Rider()->y, 270);
    EXPECT_GT(k.Rider()->x, x0 + 20);
    EXPECT_GE(k.Lance()->y, 250);
    EXPECT_LT(k.Lance()->y, 253);
    EXPECT_GE(k.Shield()->y, 270);
    EXPECT_FALSE(k.Lance()->flags & kSpriteAnimated);
    const float rest = k.Rider()->x;
    Tick(k, PassState{1, true});
    EXPECT_EQ(k.Rider()->x, rest);
}

// An impaled rider hangs on the opponent's lance, lower when it was aimed low.
TEST_F(KnightTest, ImpaledRiderHangsOnTheLance) {
    EntryOf(1).LanceAim[0] = 12;
    ASSERT_TRUE(BuildKnight(0, -300));
    ASSERT_TRUE(BuildKnight(1, 300));
    Tick(Knight(1), PassState{});
    KnightFigure& k = Knight(0);
    k.Impaled = true;
    Tick(k, PassState{1, true}, &Knight(1));
    EXPECT_EQ(k.Rider()->x, Knight(1).Lance()->x - 90);
    EXPECT_EQ(k.Rider()->y, Knight(1).Rider()->y + 16);
    Tick(k, PassState{1, true}, nullptr);  // no opponent: stays put
}

TEST_F(KnightTest, TurnAroundMirrorsAndResetsThePose) {
    ASSERT_TRUE(BuildKnight(0, -300));
    KnightFigure& k = Knight(0);
    Sprite* right = k.RightArm();
    k.PoseStep = 1;
    k.PoseTimer = 12;
    k.Rider()->SetFrame(4);
    k.Lance()->SetFrame(0);
    k.Horse()->SetAnimation(0, -1, kAnimLoop);
    const int before = Sprites().Count();
    k.TurnAround();
    EXPECT_EQ(Sprites().Count(), before - 6);  // the caller adds them again
    EXPECT_TRUE(k.FacingLeft);
    EXPECT_EQ(k.RightArm(), right);
    EXPECT_EQ(k.Arm(1), right);
    EXPECT_EQ(k.PoseStep, 0);
    EXPECT_EQ(k.PoseTimer, 0);
    EXPECT_EQ(k.Rider()->GetFrame(), 1);
    EXPECT_EQ(k.Lance()->GetFrame(), 2);
    EXPECT_EQ(k.Horse()->CurrentAnimation(), 2);
    EXPECT_TRUE(k.Horse()->flags & kSpriteMirrored);
    k.AddToScene();
    EXPECT_EQ(Sprites().Count(), before);
    EXPECT_EQ(DrawnParts(k), (std::vector<Sprite*>{k.RightArm(), k.Lance(), k.Horse(), k.Rider(),
                                                   k.LeftArm(), k.Shield()}));
    k.AddToScene();  // twice adds nothing
    EXPECT_EQ(Sprites().Count(), before);
}

// The panel waits 200 pixels outside its side, slides in to its resting places and out
// again; MirrorPanel moves it to the other side.
TEST_F(KnightTest, PanelPositionsOnBothSides) {
    ASSERT_TRUE(BuildKnight(0, -300));
    ASSERT_TRUE(BuildKnight(1, 300));
    struct Place {
        float crest, icon0, plate;
        int name;
        bool rightAligned;
    };
    auto expect = [](const KnightFigure& k, const Place& p) {
        EXPECT_EQ(k.Crest()->x, p.crest);
        EXPECT_EQ(k.Crest()->y, 120);
        for (int i = 0; i < 4; ++i) {
            const float step = p.icon0 < 350 ? 30.0f : -30.0f;
            EXPECT_EQ(k.ResultIcon(i)->x, p.icon0 + step * i) << i;
            EXPECT_EQ(k.ResultIcon(i)->y, 110);
        }
        EXPECT_EQ(k.NamePlate()->x, p.plate);
        EXPECT_EQ(k.NamePlate()->y, 85);
        EXPECT_EQ(k.NameText()->x, p.name);
        EXPECT_EQ(k.NameText()->y, 85);
        EXPECT_EQ((k.NameText()->flags & kTextRightAligned) != 0, p.rightAligned);
    };
    {
        SCOPED_TRACE("created outside");
        expect(Knight(0), {35 - 200, 80 - 200, 100 - 200, 20 - 200, false});
        expect(Knight(1), {665 + 200, 620 + 200, 600 + 200, 660 + 200, true});
        for (int i = 0; i < 4; ++i) EXPECT_FALSE(Knight(0).ResultIcon(i)->flags & kSpriteVisible);
        EXPECT_EQ(Knight(0).NameText()->Text(), "Sir Alda");
        EXPECT_EQ(Knight(1).NameText()->Text(), "Dame Brea");
        EXPECT_TRUE(Knight(0).Crest()->flags & kSpriteScreenFixed);
        EXPECT_EQ(Knight(0).Crest()->depth, 0);
    }
    Knight(0).SlidePanelIn();
    Knight(1).SlidePanelIn();
    RunTasks();
    {
        SCOPED_TRACE("slid in");
        expect(Knight(0), {35, 80, 100, 20, false});
        expect(Knight(1), {665, 620, 600, 680, true});
    }
    Knight(0).MirrorPanel();
    Knight(1).MirrorPanel();
    {
        SCOPED_TRACE("mirrored");
        expect(Knight(0), {665, 620, 600, 680, false});
        expect(Knight(1), {35, 80, 100, 20, true});
    }
    Knight(0).SlidePanelIn();  // takes its side from the crest: now the right
    RunTasks();
    {
        SCOPED_TRACE("mirrored and slid in");
        expect(Knight(0), {665, 620, 600, 680, true});
    }
    Knight(0).SlidePanelOut();
    Knight(1).SlidePanelOut();
    RunTasks();
    {
        SCOPED_TRACE("slid out");
        expect(Knight(0), {865, 820, 800, 880, true});
        expect(Knight(1), {-165, -120, -100, -180, true});
    }
    // A result icon drops in from above; passes outside 0-3 are ignored.
    Knight(1).ShowResultIcon(2, 1);
    Knight(1).ShowResultIcon(4, 1);
    Knight(1).ShowResultIcon(-1, 1);
    Sprite* icon = Knight(1).ResultIcon(2);
    EXPECT_TRUE(icon->flags & kSpriteVisible);
    EXPECT_EQ(icon->GetFrame(), 1);
    EXPECT_EQ(icon->y, -50);
    RunTasks();
    EXPECT_EQ(icon->y, 110);
}

TEST_F(KnightTest, PipsAreBuiltHiddenInARow) {
    EntryOf(1).Stamina = 5;
    ASSERT_TRUE(BuildKnight(0, -300));
    ASSERT_TRUE(BuildKnight(1, 300));
    ASSERT_EQ(Knight(0).PipCount(), 9);
    ASSERT_EQ(Knight(1).PipCount(), 5);
    for (int i = 0; i < 9; ++i) {
        const Sprite* p = Knight(0).Pip(i);
        EXPECT_EQ(p->x, 60 + 3 * i);
        EXPECT_EQ(p->y, 135);
        EXPECT_EQ(p->opacity, 255);
        EXPECT_EQ(p->GetFrame(), 0);
        EXPECT_FALSE(p->flags & kSpriteVisible);
        EXPECT_TRUE(p->flags & kSpriteScreenFixed);
        EXPECT_EQ(p->FrameSurface(), Knight(0).Pip(0)->FrameSurface());
    }
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Knight(1).Pip(i)->x, 640 - 3 * i);
    EXPECT_EQ(Knight(0).Pip(9), nullptr);
    EXPECT_EQ(Knight(0).Pip(-1), nullptr);
}

// n pips shown against MaxStamina / 3: high, middle or low; never more than MaxStamina.
TEST_F(KnightTest, StaminaPipFrames) {
    struct Case {
        uint8_t max, shown;
        int frame;
    };
    const Case cases[] = {{9, 4, 1},   {9, 3, 2}, {9, 7, 0}, {9, 6, 1}, {9, 9, 0},
                          {9, 200, 0}, {3, 1, 2}, {3, 2, 1}, {2, 1, 0}, {12, 5, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.max) << " " << int(c.shown));
        EntryOf(0).Stamina = c.max;
        Match().Result->Pass(1, 0).StaminaAfter = c.shown;
        ASSERT_TRUE(BuildKnight(0, -300));
        KnightFigure& k = Knight(0);
        k.SlidePanelIn();
        RunTasks();
        Tick(k, PassState{2, false});  // before the second impact: what the first left
        const int n = std::min<int>(c.shown, c.max);
        for (int i = 0; i < k.PipCount(); ++i) {
            const Sprite* p = k.Pip(i);
            EXPECT_EQ(p->x, 80 - 6 + 3 * i) << i;  // from the first icon, sliding with it
            if (i < n) {
                EXPECT_EQ(p->GetFrame(), c.frame) << i;
                EXPECT_EQ(p->opacity, 255) << i;
            } else {
                EXPECT_EQ(p->opacity, 250) << i;  // begun to fade
            }
        }
    }
}

// Pips beyond what is shown drop and fade from 21 ticks after the impact, are hidden
// when their opacity falls below 10 and do not come back with the panel.
TEST_F(KnightTest, PipsFadeAndDoNotComeBack) {
    EntryOf(1).Stamina = 6;
    Match().Result->Pass(1, 1).StaminaAfter = 2;
    ASSERT_TRUE(BuildKnight(1, 300));
    KnightFigure& k = Knight(1);
    k.SlidePanelIn();
    RunTasks();
    const PassState before{1, false}, after{1, true};
    Tick(k, before);
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(k.Pip(i)->flags & kSpriteVisible) << i;
    EXPECT_EQ(k.Pip(0)->x, 620 + 6);
    EXPECT_EQ(k.Pip(5)->x, 620 + 6 - 15);
    for (int t = 0; t < 20; ++t) Tick(k, after);
    EXPECT_EQ(k.ImpactTimer, 20);
    EXPECT_EQ(k.Pip(5)->opacity, 255);  // still the stamina before the pass
    EXPECT_EQ(k.Pip(5)->GetFrame(), 0);
    int ticks = 0;
    while (k.Pip(5)->flags & kSpriteVisible) {
        Tick(k, after);
        ASSERT_LT(++ticks, 100);
    }
    EXPECT_EQ(ticks, 50);  // 255 down to 5 in steps of 5
    for (int i = 2; i < 6; ++i) {
        EXPECT_EQ(k.Pip(i)->opacity, 5) << i;
        EXPECT_EQ(k.Pip(i)->y, 135 + 50) << i;
    }
    EXPECT_EQ(k.Pip(0)->GetFrame(), 2);  // 2 of 6 is low
    k.SlidePanelOut();
    RunTasks();
    for (int i = 0; i < 6; ++i) EXPECT_FALSE(k.Pip(i)->flags & kSpriteVisible) << i;
    k.SlidePanelIn();
    RunTasks();
    for (int i = 0; i < 6; ++i) EXPECT_EQ((k.Pip(i)->flags & kSpriteVisible) != 0, i < 2) << i;
    for (int t = 0; t < 10; ++t) Tick(k, after);
    for (int i = 2; i < 6; ++i) EXPECT_EQ(k.Pip(i)->y, 135 + 50) << i;  // hidden pips stay
}

// Names come from fixed 64-byte fields: a field without its terminator gives 64 bytes,
// cut with "..." to the width of the name plate.
TEST_F(KnightTest, NameIsBoundedByItsFieldAndItsPlate) {
    Match().PlayerNames[0].bytes.fill('W');
    ASSERT_TRUE(BuildKnight(0, -300));
    const TextItem* name = Knight(0).NameText();
    EXPECT_EQ(name->Text(), FitText(std::string(64, 'W'), *name->GetFont(), kPanelNameWidth));
    EXPECT_TRUE(name->Text().ends_with("...")) << name->Text();
    EXPECT_LE(name->Width(), kPanelNameWidth);
}

// Missing pictures fall back to number 0, logged once however often the figure is
// built; without number 0 or a usable rider file the figure is not built, with one log
// line naming what is missing, and every operation on it does nothing.
TEST_F(KnightTest, FallbacksAndFailures) {
    KnightEntry& e = EntryOf(0);
    e.Horse = 255;
    e.Shield = 200;
    e.Character = 9;
    ASSERT_TRUE(BuildKnight(0, -300));
    ASSERT_TRUE(BuildKnight(0, -300));
    std::string log = Log();
    for (const char* line : {"Knight texture horse256 missing; horse1 used instead\n",
                             "Knight texture shield201 missing; shield1 used instead\n",
                             "Knight texture head10 missing; head1 used instead\n",
                             "Knight texture crest10 missing; crest1 used instead\n"})
        EXPECT_EQ(Count(log, line), 1) << line << log;

    struct Failure {
        const char* name;
        std::function<void()> spoil;
        const char* logged;
    };
    const Failure failures[] = {
        {"no horse 0", [] { CharacterSet().Remove(NameKey("horse1")); },
         "Knight figure 0 not built: texture horse1 missing\n"},
        {"no head 0", [] { CharacterSet().Remove(NameKey("head1")); },
         "Knight figure 0 not built: texture head1 missing\n"},
        {"no rider file", [this] { std::filesystem::remove(Dir() + "player.bch"); },
         "Knight figure 0 not built: player.bch missing\n"},
        {"no head node",
         [this] {
             cvtest::WriteFile(Dir() + "player.bch",
                               "WIDTH 16 HEIGHT 16 IMAGE rider NUMFRAMES 24 IMAGE body NUMFRAMES "
                               "24 OFFSETS 0 0 END END");
         },
         "Knight figure 0 not built: player.bch has no node \"head\"\n"},
        {"no body node",
         [this] {
             cvtest::WriteFile(Dir() + "player.bch",
                               "WIDTH 16 HEIGHT 16 IMAGE rider NUMFRAMES 24 IMAGE head END END");
         },
         "Knight figure 0 not built: player.bch has no node \"body\"\n"},
        {"rider cannot be built",
         [this] {
             cvtest::WriteFile(Dir() + "player.bch",
                               "HEIGHT 16 IMAGE rider NUMFRAMES 24 IMAGE head END IMAGE body END "
                               "END");
         },
         "Knight figure 0 not built: the rider of player.bch cannot be built: WIDTH 0 and HEIGHT "
         "16 must both be given and positive\n"},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.name);
        Knight(0).Release();
        Textures().FreeAll();
        AddKnightPictures(1);
        AddPanelPictures();
        cvtest::WriteFile(Dir() + "player.bch", kRiderFile);
        f.spoil();
        OpenLogFile(Dir() + "capture.log");
        KnightFigure& k = Knight(0);
        EXPECT_FALSE(BuildKnight(0, -300));
        log = Log();
        EXPECT_EQ(Count(log, f.logged), 1) << log;
        EXPECT_EQ(Count(log, "not built"), 1) << log;
        EXPECT_FALSE(k.Built());
        EXPECT_EQ(Sprites().Count(), 0);
        EXPECT_EQ(Texts().Count(), 0);
        EXPECT_EQ(k.Crest(), nullptr);
        EXPECT_EQ(k.PipCount(), 0);
        k.Update(PassState{1, true}, &Knight(1));
        k.TurnAround();
        k.AddToScene();
        k.MirrorPanel();
        k.SlidePanelIn();
        k.SlidePanelOut();
        k.ShowResultIcon(0, 2);
        EXPECT_EQ(Sprites().Count(), 0);
        EXPECT_EQ(Tasks.TaskCount(), 0u);
    }
}

// Once the screen has cleared the sprite and text lists, the figure uses none of them;
// a figure missing one part goes on with the others; releasing takes everything of the
// figure out of the lists and forgets it.
TEST_F(KnightTest, NothingIsUsedAfterItIsGone) {
    KnightFigure fresh;
    fresh.Update(PassState{1, true}, nullptr);
    fresh.TurnAround();
    fresh.AddToScene();
    fresh.MirrorPanel();
    fresh.SlidePanelIn();
    fresh.SlidePanelOut();
    fresh.ShowResultIcon(1, 1);
    fresh.Release();
    EXPECT_FALSE(fresh.Built());

    ASSERT_TRUE(BuildKnight(0, -300));
    ASSERT_TRUE(BuildKnight(1, 300));
    KnightFigure& k = Knight(0);
    Sprites().Remove(k.Lance());  // destroyed as it is handed back
    EXPECT_EQ(k.Lance(), nullptr);
    k.SlidePanelIn();
    for (int t = 0; t < 5; ++t) Tick(k, PassState{1, true}, &Knight(1));
    k.TurnAround();
    k.AddToScene();
    EXPECT_EQ(DrawnParts(k).size(), 5u);

    Tasks.Clear();
    Sprites().Clear();
    Texts().Clear();
    for (int i = 0; i < 2; ++i) {
        KnightFigure& f = Knight(i);
        EXPECT_FALSE(f.Built());
        EXPECT_EQ(f.Rider(), nullptr);
        EXPECT_EQ(f.Crest(), nullptr);
        EXPECT_EQ(f.NameText(), nullptr);
        EXPECT_EQ(f.Pip(0), nullptr);
        f.Update(PassState{2, true}, &Knight(1 - i));
        f.TurnAround();
        f.AddToScene();
        f.MirrorPanel();
        f.SlidePanelIn();
        f.SlidePanelOut();
        f.ShowResultIcon(0, 0);
        f.Release();
    }
    EXPECT_EQ(Sprites().Count(), 0);
    EXPECT_EQ(Tasks.TaskCount(), 0u);

    // Parts taken out by TurnAround belong to the figure until added again.
    ASSERT_TRUE(BuildKnight(0, -300));
    const int all = Sprites().Count();
    k.TurnAround();
    EXPECT_EQ(Sprites().Count(), all - 6);
    k.Release();
    EXPECT_EQ(Sprites().Count(), 0);
    EXPECT_EQ(Texts().Count(), 0);
    EXPECT_FALSE(k.Built());
    EXPECT_EQ(k.Horse(), nullptr);
    EXPECT_EQ(k.PipCount(), 0);
    ASSERT_TRUE(BuildKnight(0, -300));
    k.Release();
    EXPECT_EQ(Sprites().Count(), 0);
    EXPECT_EQ(Texts().Count(), 0);
}

}  // namespace
}  // namespace cv::test
