// The viewer's controls of the playback: pause, next pass, restart and the pace change
// when the match moves on, never what it shows. Runs are compared by the scene steps the
// trace counts ("playback: step S tick T WHAT") and by frames taken at the same step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cvutil/cvu_png.h"
#include "playback/playback_fixture.h"
#include "support/screen_run.h"

namespace {

using cvtest::PlainResult;
using cvtest::PlaybackRun;
using cvtest::PlayResult;
using cvtest::SetPass;

struct StepLine {
    long step = -1, tick = -1;
};

// The first step line whose WHAT is `what`, after the first `after` in the trace.
StepLine Step(const PlaybackRun& run, const std::string& what, const std::string& after = "") {
    const size_t from = after.empty() ? 0 : run.playback.find(after);
    if (from == std::string::npos) return {};
    PlaybackRun tail = run;
    tail.playback = run.playback.substr(from);
    for (const std::string& l : tail.Lines("playback: step ")) {
        StepLine s;
        char text[64] = {0};
        if (std::sscanf(l.c_str(), "playback: step %ld tick %ld %63[^\n]", &s.step, &s.tick,
                        text) == 3 &&
            what == text)
            return s;
    }
    return {};
}

// A match decided in pass 3, so that there is a pass to step to and one after it.
cv::ResultRecord ThreePasses() {
    cv::ResultRecord r = PlainResult();
    SetPass(r, 1, 0, 30, 18, 120);
    SetPass(r, 3, 1, 120, 0, 0);
    return r;
}

// The banner above the field plays on the clock, as the music does: frames are compared
// below it.
constexpr int kFieldTop = 64;

bool SameFrame(const PlaybackRun& a, const std::string& fa, const PlaybackRun& b,
               const std::string& fb) {
    int w[2] = {0, 0}, h[2] = {0, 0};
    std::vector<uint8_t> rgb[2];
    if (!cv::ReadPngRgb(a.Frame(fa), w[0], h[0], rgb[0]) ||
        !cv::ReadPngRgb(b.Frame(fb), w[1], h[1], rgb[1]) || w[0] != w[1] || h[0] != h[1] ||
        h[0] <= kFieldTop)
        return false;
    const size_t from = static_cast<size_t>(kFieldTop) * w[0] * 3;
    return std::equal(rgb[0].begin() + from, rgb[0].end(), rgb[1].begin() + from);
}

TEST(PlaybackControls, PauseHoldsTheFrameAndNextLandsOnTheNextPassStart) {
    const cv::ResultRecord r = ThreePasses();
    // Paused in pass 1: 60 ticks pass without a step; Next then runs on to pass 2's start
    // and the pause holds there.
    const PlaybackRun run = PlayResult("controls_pause", r,
                                       "wait 250\nkey SPACE\nwait 10\nscreenshot held1\n"
                                       "wait 60\nscreenshot held2\nkey N\nwait 10\n"
                                       "screenshot next1\nwait 40\nscreenshot next2\n"
                                       "key SPACE\nwait " +
                                           std::to_string(cvtest::kMatchTicks) + "\n");
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    const StepLine paused = Step(run, "paused"), stepping = Step(run, "stepping");
    const StepLine stepped = Step(run, "stepped"), pass2 = Step(run, "pass 2 starts");
    const StepLine resumed = Step(run, "resumed");
    ASSERT_GE(paused.step, 0) << run.playback;
    ASSERT_GE(stepped.step, 0) << run.playback;
    ASSERT_GE(resumed.step, 0) << run.playback;
    EXPECT_TRUE(SameFrame(run, "held1", run, "held2")) << "the paused frame moved";
    EXPECT_EQ(stepping.step, paused.step) << "steps were taken while paused";
    EXPECT_GE(stepping.tick, paused.tick + 60);
    // Next stops exactly where pass 2 starts, within a tick, and stays paused there.
    EXPECT_EQ(stepped.step, pass2.step);
    EXPECT_LE(stepped.tick - stepping.tick, 1);
    EXPECT_TRUE(SameFrame(run, "next1", run, "next2")) << "the pause did not hold after Next";
    EXPECT_EQ(resumed.step, stepped.step);
    // Resumed, the match runs on to the outcome the record decides.
    EXPECT_EQ(run.OutcomeText(), "rival@there.example has Won!") << run.playback;

    // A match paused at that same step by hand, never stepped, shows the same frame.
    const long at = 250 + (pass2.step - paused.step);
    const PlaybackRun plain =
        PlayResult("controls_pause_plain", r,
                   "wait " + std::to_string(at) + "\nkey SPACE\nwait 10\nscreenshot held\n");
    ASSERT_EQ(plain.r.exitCode, 0) << plain.r.err;
    ASSERT_EQ(Step(plain, "paused").step, pass2.step) << plain.playback;
    EXPECT_TRUE(SameFrame(run, "next1", plain, "held")) << "Next showed another frame";
    cvtest::KeepFrame(run, "next1", "controls_next");
}

TEST(PlaybackControls, ThePaceChangesTheTicksNotTheMatch) {
    struct PaceCase {
        const char* name;
        const char* keys;  // pressed in the opening, before pass 1
        double ticksPerStep;
    };
    const PaceCase cases[] = {
        {"1x", "", 1.0},
        {"2x", "key EQUALS\n", 0.5},
        {"half", "key MINUS\n", 2.0},
    };
    const cv::ResultRecord r = ThreePasses();
    std::vector<std::string> plainEvents;
    long plainSteps = -1;
    for (const PaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PlaybackRun run = PlayResult(
            std::string("controls_pace_") + c.name, r,
            "wait 20\n" + std::string(c.keys) + "wait " +
                std::to_string(static_cast<int>(cvtest::kMatchTicks * c.ticksPerStep)) + "\n");
        ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
        const StepLine start = Step(run, "pass 1 starts"), outcome = Step(run, "outcome shown");
        ASSERT_GE(outcome.step, 0) << run.playback;
        // The same passes with the same events, at the same steps.
        std::vector<std::string> events;
        for (const std::string& l : run.Lines("playback: pass "))
            if (l.find(" impact at tick ") == std::string::npos) events.push_back(l);
        for (const std::string& l : run.Lines("playback: step ")) {
            long step = 0, tick = 0;
            char what[64] = {0};
            if (std::sscanf(l.c_str(), "playback: step %ld tick %ld %63[^\n]", &step, &tick,
                            what) == 3)
                events.push_back(std::to_string(step) + " " + what);
        }
        EXPECT_EQ(run.OutcomeText(), "rival@there.example has Won!");
        if (plainSteps < 0) {
            plainSteps = outcome.step;
            plainEvents = events;
        } else {
            EXPECT_EQ(outcome.step, plainSteps);
            EXPECT_EQ(events, plainEvents);
        }
        // From pass 1 on, the ticks to the outcome follow the pace (to within a tick of the
        // halves owed).
        const double ticks = static_cast<double>(outcome.tick - start.tick);
        EXPECT_NEAR(ticks, (outcome.step - start.step) * c.ticksPerStep, 2.0) << run.playback;
    }
}

TEST(PlaybackControls, RestartReturnsToPassOneAndShowsTheSameFrames) {
    const PlaybackRun run =
        PlayResult("controls_restart", ThreePasses(),
                   "wait 200\nscreenshot first\nwait 500\nkey SPACE\nkey R\nwait 1\n"
                   "wait 199\nscreenshot again\nwait " +
                       std::to_string(cvtest::kMatchTicks) + "\n");
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    const size_t restart = run.playback.find("restart\n");
    ASSERT_NE(restart, std::string::npos) << run.playback;
    // Restarted in pass 2 while paused: pass 1 again, riding, to the same outcome once.
    EXPECT_LT(run.playback.find(" pass 2 starts\n"), restart);
    EXPECT_NE(run.playback.find("state: 9 -> 9", restart), std::string::npos);
    const StepLine first = Step(run, "pass 1 starts"),
                   again = Step(run, "pass 1 starts", "restart\n");
    ASSERT_GE(again.step, 0) << run.playback.substr(restart);
    EXPECT_EQ(again.step, first.step);
    EXPECT_EQ(Step(run, "paused", "restart\n").step, -1);
    EXPECT_EQ(run.Lines("playback: outcome").size(), 1u);
    EXPECT_TRUE(SameFrame(run, "first", run, "again")) << "the restart showed other frames";
}

}  // namespace
