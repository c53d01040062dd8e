// The shell's sound: start-up with and without a device, the music setting and F8.
#include <gtest/gtest.h>

#include "support/run_game.h"

namespace {

bool Has(const std::string& text, const std::string& what) {
    return text.find(what) != std::string::npos;
}

TEST(ShellSound, F8SwitchesTheMusicOffAndBackTo128) {
    std::string dir = cvtest::TempDir("shell_f8");
    auto r = cvtest::RunHeadless("wait 2\nkey F8\nwait 1\nkey F8\nwait 1\nkey F8\nwait 1\n", dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    size_t a = r.err.find("music volume: 0\n");
    size_t b = r.err.find("music volume: 128\n");
    ASSERT_NE(a, std::string::npos) << r.err;
    ASSERT_NE(b, std::string::npos);
    EXPECT_LT(a, b);
    EXPECT_NE(r.err.find("music volume: 0\n", b), std::string::npos);
}

TEST(ShellSound, WithoutADeviceTheGameWarnsAndGoesOn) {
    std::string dir = cvtest::TempDir("shell_noaudio");
    auto r = cvtest::RunHeadless("wait 5\nkey F8\nwait 1\n", dir, {"--no-audio"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(Has(r.err,
                    "messagebox: [Warning] Error initialising DirectSound - No sound driver is "
                    "available for use.\nMuting audio -> ok\n"))
        << r.err;
    const std::string log = cvtest::ReadFile(dir + "Tiltmatch.log");
    EXPECT_TRUE(Has(log, "Creating DirectSound Object\nNo sound driver is available for use.\n"));
    EXPECT_FALSE(Has(log, "Freeing DirectSound Object"));
    EXPECT_TRUE(Has(log, "<< ENDAPP >>"));
}

TEST(ShellSound, MusicSettingOffCreatesNoMusicLibrary) {
    std::string dir = cvtest::TempDir("shell_nomusic");
    auto r = cvtest::RunHeadless("wait 2\n", dir, {}, "Music = 0\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string log = cvtest::ReadFile(dir + "Tiltmatch.log");
    EXPECT_TRUE(Has(r.err, "Program settings specify no music, disabling...\n")) << r.err;
    EXPECT_TRUE(Has(log, "Setting Buffer Format\nSound Initialisation Complete\n")) << log;
    EXPECT_FALSE(Has(log, "GAudio"));
}

}  // namespace
