// A headless run starts the engine's generator from the fixed seed: the titles scene,
// with its wind, clouds, stars and creatures, comes out the same on every run.
#include <gtest/gtest.h>

#include <string>

#include "support/run_game.h"

namespace {

TEST(Replay, HeadlessRunsDrawTheSameScenesEveryTime) {
    struct Run {
        const char* clock;
        const char* period;
    };
    const Run runs[] = {{"2026-06-21 13:00", "Noon"}, {"2026-06-21 01:30", "Night"}};
    for (const Run& r : runs) {
        SCOPED_TRACE(r.clock);
        std::string frames[2];
        for (int i = 0; i < 2; ++i) {
            const std::string dir = cvtest::TempDir("replay" + std::to_string(i));
            // Past the splash into the titles, whose scene then runs for a while.
            auto result = cvtest::RunHeadless("wait 260\nscreenshot scene\nquit\nwait 2\n", dir,
                                              {"--frames", dir, "--clock", r.clock});
            ASSERT_EQ(result.exitCode, 0) << result.err;
            const std::string log = cvtest::ReadFile(dir + "Tiltmatch.log");
            EXPECT_NE(log.find(std::string("Loading Weather - it is currently ") + r.period),
                      std::string::npos)
                << log;
            frames[i] = cvtest::ReadFile(dir + "scene.png");
            ASSERT_FALSE(frames[i].empty());
        }
        EXPECT_TRUE(frames[0] == frames[1]) << "two runs drew different frames";
    }
}

}  // namespace
