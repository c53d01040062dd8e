#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/scene/taskman.h"

namespace cv {
namespace {

class TaskManagerTest : public ::testing::Test {
protected:
    void SetUp() override { Tasks.Clear(); }
    void TearDown() override { Tasks.Clear(); }
    // Runs until the counter changes; returns the tick (1-based) it changed in, or 0.
    int TicksUntil(const int32_t& counter, int32_t value, int limit = 1000) {
        for (int tick = 1; tick <= limit; ++tick) {
            Tasks.Run();
            if (counter == value) return tick;
        }
        return 0;
    }
};

TEST_F(TaskManagerTest, WaitThenCounterRaisesOnTheTwelfthTick) {
    ScriptCounter phase;
    TaskWait(10, -2);
    TaskAddToCounter(phase, 1, -1);
    EXPECT_EQ(TicksUntil(phase.value, 1), 12);
    EXPECT_EQ(Tasks.TaskCount(), 0u);
}

TEST_F(TaskManagerTest, ScriptsSideBySideAndContinuation) {
    ScriptCounter a, b, c;
    TaskWait(5, -2);
    TaskWait(5, -2);
    TaskWait(5, -2);
    EXPECT_EQ(Tasks.CurrentQueue(), 3);
    TaskAddToCounter(c, 1, -1);  // continues the third script
    EXPECT_EQ(Tasks.QueueLength(3), 2u);
    TaskAddToCounter(a, 1, 1);
    TaskAddToCounter(b, 1, 2);
    EXPECT_EQ(TicksUntil(c.value, 1), 7);
    EXPECT_EQ(a.value, 1);
    EXPECT_EQ(b.value, 1);
}

TEST_F(TaskManagerTest, PlacementsAndRefusals) {
    ScriptCounter n;
    EXPECT_EQ(Tasks.Add(nullptr, 0), nullptr);
    EXPECT_EQ(Tasks.Add(MakeCounterTask(n, 1), 9), nullptr);
    EXPECT_EQ(Tasks.Add(MakeCounterTask(n, 1), -3), nullptr);
    for (int q = 0; q < TaskManager::kQueues; ++q)
        ASSERT_NE(Tasks.Add(MakeWaitTask(100), -2), nullptr);
    // Every queue busy: the new script and its continuation are both refused.
    EXPECT_EQ(Tasks.Add(MakeWaitTask(1), -2), nullptr);
    EXPECT_EQ(Tasks.Add(MakeCounterTask(n, 1), -1), nullptr);
    EXPECT_EQ(Tasks.QueueLength(8), 1u);
    // An explicit queue starts a script again.
    EXPECT_NE(Tasks.Add(MakeCounterTask(n, 1), 8), nullptr);
    EXPECT_NE(Tasks.Add(MakeCounterTask(n, 1), -1), nullptr);
    EXPECT_EQ(Tasks.QueueLength(8), 3u);
}

int32_t g_order = 0;
void MarkA(Task&) {
    g_order = g_order * 10 + 1;
}
void MarkB(Task&) {
    g_order = g_order * 10 + 2;
}

TEST_F(TaskManagerTest, ParallelListRunsLastAddedFirst) {
    g_order = 0;
    auto a = std::make_unique<Task>();
    a->Action = MarkA;
    auto b = std::make_unique<Task>();
    b->Action = MarkB;
    Tasks.Add(std::move(a), 0);
    Tasks.Add(std::move(b), 0);
    Tasks.Run();
    EXPECT_EQ(g_order, 21);
    EXPECT_EQ(Tasks.ParallelCount(), 0u);
}

int32_t g_value = 0;
bool ValueBelowThree(Task&) {
    return g_value < 3;
}
bool ValueAtLeastThree(Task&) {
    return g_value >= 3;
}
void Increment(Task&) {
    ++g_value;
}

struct ModeCase {
    uint32_t mode;
    TaskTest test;
    int32_t start;
    int ticksToFinish;  // 0: not finished within 20 ticks
    int32_t end;        // the value after 20 ticks
};

TEST_F(TaskManagerTest, ModesCombineTestAndAction) {
    const ModeCase cases[] = {
        {kModeOnceIf, ValueBelowThree, 0, 1, 1},               // test true: act once
        {kModeOnceIf, ValueBelowThree, 5, 1, 5},               // test false: nothing
        {kModeOnceUnless, ValueBelowThree, 5, 1, 6},           // test false: act once
        {kModeWhile, ValueBelowThree, 0, 4, 3},                // act while below three
        {kModeUntil, ValueAtLeastThree, 0, 4, 3},              // act until three
        {kModeWaitThen, ValueAtLeastThree, 3, 1, 4},           // test true at once: act, done
        {kModeWaitThen, ValueAtLeastThree, 0, 0, 0},           // waits for ever, never acts
        {0, ValueBelowThree, 7, 1, 8},                         // no mode bit: one-shot action
        {kModeOnceIf | kModeUntil, ValueBelowThree, 0, 1, 1},  // the lowest bit wins
    };
    for (const auto& c : cases) {
        Tasks.Clear();
        g_value = c.start;
        auto t = std::make_unique<Task>();
        t->Mode = c.mode;
        t->Test = c.test;
        t->Action = Increment;
        TaskRef ref = RefOf(Tasks.Add(std::move(t), 1));
        int finished = 0;
        for (int tick = 1; tick <= 20; ++tick) {
            Tasks.Run();
            if (!ref && !finished) finished = tick;
        }
        EXPECT_EQ(finished, c.ticksToFinish) << "mode " << c.mode << " start " << c.start;
        EXPECT_EQ(g_value, c.end) << "mode " << c.mode << " start " << c.start;
    }
}

TEST_F(TaskManagerTest, NegativeWaitEndsAndClearStopsAll) {
    ScriptCounter n;
    TaskWait(-5, -2);
    TaskAddToCounter(n, 1, -1);
    EXPECT_EQ(TicksUntil(n.value, 1), 2);

    TaskWait(100, -2);
    TaskAddToCounter(n, 1, -1);
    Tasks.Run();
    Tasks.Clear();
    EXPECT_EQ(Tasks.TaskCount(), 0u);
    for (int i = 0; i < 200; ++i) Tasks.Run();
    EXPECT_EQ(n.value, 1);
}

TEST_F(TaskManagerTest, AddFrontHoldsTheQueue) {
    ScriptCounter n;
    TaskAddToCounter(n, 1, -2);
    int q = Tasks.CurrentQueue();
    Tasks.AddFront(MakeWaitTask(3), q);
    EXPECT_EQ(TicksUntil(n.value, 1), 5);
}

TEST_F(TaskManagerTest, MovePointArrivesAndFractionalSpeedStillMoves) {
    struct Case {
        int16_t fromX, fromY;
        float toX, toY, speed;
        int arriveTick;
    };
    const Case cases[] = {
        {0, 0, 100, 0, 10, 10},  // 9 steps of 10 to 90, then within speed: lands at 100
        {0, 0, 3, 0, 0.5f, 3},   // would never advance when cut toward zero
        {50, 50, 0, 0, -10, 5},  // a negative speed is taken by its size
    };
    for (const auto& c : cases) {
        Tasks.Clear();
        int16_t p[2] = {c.fromX, c.fromY};
        ScriptCounter done;
        TaskMovePoint(p, nullptr, c.toX, c.toY, c.speed, -2);
        TaskAddToCounter(done, 1, -1);
        int arrived = 0;
        for (int tick = 1; tick <= 100 && !arrived; ++tick) {
            Tasks.Run();
            if (p[0] == static_cast<int16_t>(c.toX) && p[1] == static_cast<int16_t>(c.toY))
                arrived = tick;
        }
        EXPECT_EQ(arrived, c.arriveTick) << c.speed;
    }
}

TEST_F(TaskManagerTest, TaskWithAGoneTargetFinishesAtOnce) {
    auto owner = std::make_unique<LifeToken>();
    int16_t p[2] = {0, 0};
    ScriptCounter done;
    TaskMovePoint(p, owner.get(), 1000, 0, 1, -2);
    TaskAddToCounter(done, 1, -1);
    Tasks.Run();
    owner.reset();
    EXPECT_EQ(TicksUntil(done.value, 1), 2);
}

}  // namespace
}  // namespace cv
