#include <gtest/gtest.h>

#include <memory>

#include "cvdx/cvdx_sprite.h"
#include "game/scene/taskman.h"

namespace cv {
namespace {

std::unique_ptr<Sprite> MakeSprite(float x, float y) {
    auto surface = std::make_shared<Surface>(8, 8, PixelFormat{});
    auto s = std::make_unique<Sprite>();
    EXPECT_TRUE(s->CreateFromSurface(x, y, 0, 1, kSpriteScreenFixed, surface));
    return s;
}

class SpriteTasks : public ::testing::Test {
protected:
    void SetUp() override { Tasks.Clear(); }
    void TearDown() override { Tasks.Clear(); }
};

TEST_F(SpriteTasks, RideArrivesOnTheExactTick) {
    auto s = MakeSprite(-2700, 220);
    ScriptCounter phase;
    TaskMoveSprite(s.get(), 2400, 220, 30, -2);
    TaskAddToCounter(phase, 1, -1);
    // 5100 / 30 = 170 steps to 2400; the 170th lands within speed... the test finds it
    // exactly on the target the tick after, and the counter rises one tick later.
    int arrived = 0, raised = 0;
    for (int tick = 1; tick <= 400 && !raised; ++tick) {
        Tasks.Run();
        if (!arrived && s->x == 2400.0f) arrived = tick;
        if (phase.value == 1) raised = tick;
    }
    EXPECT_EQ(arrived, 170);
    EXPECT_EQ(raised, 172);
    EXPECT_EQ(s->y, 220.0f);
}

TEST_F(SpriteTasks, AxesMoveIndependentlyAndSpeedZeroNeverEnds) {
    auto s = MakeSprite(100, 0);
    TaskMoveSprite(s.get(), 100, 50, 10, -2);
    Tasks.Run();
    EXPECT_EQ(s->x, 100.0f);
    EXPECT_EQ(s->y, 10.0f);

    Tasks.Clear();
    auto still = MakeSprite(0, 0);
    TaskRef ride = RefOf(TaskMoveSprite(still.get(), 100, 0, 0, -2));
    for (int i = 0; i < 50; ++i) Tasks.Run();
    EXPECT_TRUE(ride);
    EXPECT_EQ(still->x, 0.0f);
    // The caller may speed a running ride up.
    ride->Speed = 50;
    for (int i = 0; i < 3; ++i) Tasks.Run();
    EXPECT_FALSE(ride);
    EXPECT_EQ(still->x, 100.0f);
}

struct FadeCase {
    int start;
    int16_t step, target;
    int ticks;  // ticks until the fade has finished
};

TEST_F(SpriteTasks, FadesLandOnTheirTarget) {
    const FadeCase cases[] = {
        {0, 17, 128, 9},  // 0..119 in seven steps, lands on 128, found equal next tick
        {0, 17, 255, 16},   {255, -25, 0, 12},
        {100, 0, 200, 1},    // a step of 0 could never arrive: finished at once
        {100, -25, 200, 5},  // wrong sign: still walks to the target
        {10, 5, 999, 50},    // target clamped to 255
    };
    for (const auto& c : cases) {
        Tasks.Clear();
        auto s = MakeSprite(0, 0);
        s->opacity = static_cast<uint8_t>(c.start);
        ScriptCounter done;
        TaskFadeSprite(s.get(), c.step, c.target, -2);
        TaskAddToCounter(done, 1, -1);
        int finished = 0;
        for (int tick = 1; tick <= 300 && !finished; ++tick) {
            Tasks.Run();
            if (done.value) finished = tick - 1;  // the counter runs the tick after the fade ends
        }
        EXPECT_EQ(finished, c.ticks) << c.start << " by " << c.step << " to " << c.target;
        int expected = c.step == 0 ? c.start : std::min<int>(255, c.target);
        EXPECT_EQ(s->opacity, expected) << c.step;
    }
}

TEST_F(SpriteTasks, FreedSpriteEndsItsTasks) {
    auto s = MakeSprite(0, 0);
    ScriptCounter done;
    TaskMoveSprite(s.get(), 5000, 0, 1, -2);
    TaskFadeSprite(s.get(), 1, 255, 0);
    TaskAddToCounter(done, 1, -1);
    Tasks.Run();
    s.reset();  // the screen cleared its sprites
    Tasks.Run();
    Tasks.Run();
    EXPECT_EQ(done.value, 1);
    EXPECT_EQ(Tasks.TaskCount(), 0u);
}

TEST_F(SpriteTasks, ViewScrollsToItsTarget) {
    Sprites().ViewX = -350;
    Sprites().ViewY = 0;
    TaskMoveView(-100, 0, -50, -2);  // a negative speed is taken by its size
    for (int i = 0; i < 10; ++i) Tasks.Run();
    EXPECT_EQ(Sprites().ViewX, -100.0f);
    Sprites().ViewX = 0;
}

}  // namespace
}  // namespace cv
