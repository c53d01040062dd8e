// The mail layer in whole headless runs of the game.
#include <gtest/gtest.h>

#include "support/run_game.h"

namespace {

TEST(GameMail, NoUsableTransportEndsStartUpWithMinusFour) {
    struct Case {
        const char* settings;
    } cases[] = {
        {"[mail]\nTransport = sendmail\nSendmail = /nonexistent/sendmail\n"},
        {"[mail]\nTransport = telegraph\n"},
    };
    for (const auto& c : cases) {
        std::string dir = cvtest::TempDir("mailer_game_nomail");
        cvtest::RunResult r = cvtest::RunHeadless("wait 1\n", dir, {}, c.settings);
        EXPECT_EQ(r.exitCode, -4) << c.settings << r.err;
        size_t noClient = r.err.find("[CVMC Error] Cannot detect ANY mail client installations.");
        size_t fatal = r.err.find("[Fatal Error] Error Initialising MAPI Mail Client");
        EXPECT_NE(noClient, std::string::npos) << r.err;
        ASSERT_NE(fatal, std::string::npos) << r.err;
        EXPECT_LT(noClient, fatal);
        EXPECT_EQ(r.err.find("state: "), std::string::npos);  // no screen was ever entered
    }
}

TEST(GameMail, AHeadlessRunSendsToTheOutboxAndTheScriptAnswersTheAddressBook) {
    std::string dir = cvtest::TempDir("mailer_game_outbox");
    // A transport named in the settings: mail play, not local play.
    cvtest::RunResult r = cvtest::RunHeadless("pick 2\npick cancel\nwait 2\n", dir, {},
                                              "[mail]\nTransport = outbox\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::string log = cvtest::ReadFile(dir + "Tiltmatch.log");
    EXPECT_NE(log.find("Mail: sending through outbox (" + dir + "mail/outbox/)"), std::string::npos)
        << log;
    EXPECT_TRUE(cvtest::FileExists(dir + "mail/outbox"));
    EXPECT_TRUE(cvtest::FileExists(dir + "mail/sent"));

    for (const char* bad : {"pick\n", "pick 0\n", "pick two\n", "pick 1 cancel\n"}) {
        r = cvtest::RunHeadless(bad, dir);
        EXPECT_EQ(r.exitCode, 2) << bad;
        EXPECT_NE(r.err.find("pick needs entry numbers from 1, or cancel"), std::string::npos)
            << r.err;
    }
}

}  // namespace
