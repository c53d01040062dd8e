// The herald's intake: up to three raw mails (split at kNextMail) taken one after the
// other as delivered, against a fresh in-memory store, so a challenge can be answered
// by the next mail; then the challenges left waiting meet the house knights. Each mail
// is taken whole or refused; the store never fails.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "fuzz/fuzz_env.h"
#include "herald/herald.h"
#include "herald/settings.h"
#include "herald/store.h"
#include "mail/mail_intake.h"
#include "rules/catalogue.h"

namespace herald_harness {

constexpr std::string_view kNextMail = "\n--next-mail--\n";
constexpr int kMaxMails = 3;
constexpr int64_t kStart = 1'800'000'000;

const cv::rules::ItemCatalogue& FuzzCatalogue() {
    static const cv::rules::ItemCatalogue catalogue = [] {
        cv::rules::ItemCatalogue c;
        auto error = cv::rules::LoadItemCatalogue(CV_SOURCE_DIR "/data/knights/catalogue.txt", c);
        FUZZ_CHECK(!error);
        return c;
    }();
    return catalogue;
}

const cv::herald::HeraldSettings& FuzzSettings() {
    static const cv::herald::HeraldSettings settings = [] {
        cv::herald::HeraldSettings s;
        s.address = "herald@tilt.test";
        s.stateDir = cvfuzz::ScratchDir("herald");
        s.database = ":memory:";
        s.secret = "fuzzing secret";
        s.houseKnights = true;
        s.houseKnightDelay = 600;
        s.mail.transport = "outbox";
        s.mail.outboxDir = s.stateDir + "outbox/";
        return s;
    }();
    return settings;
}

}  // namespace herald_harness

using namespace herald_harness;

namespace cvfuzz {

int RunHerald(const uint8_t* data, size_t size) {
    static bool mimeStarted = false;
    if (!mimeStarted) {
        cv::StartMime();  // as the herald does at start
        mimeStarted = true;
    }
    cv::herald::Database db;
    db.Open(":memory:");
    cv::herald::Herald herald(FuzzSettings(), db, FuzzCatalogue());
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    size_t at = 0;
    int64_t now = kStart;
    for (int n = 0; n < kMaxMails && at <= all.size(); ++n) {
        size_t end = n + 1 < kMaxMails ? all.find(kNextMail, at) : std::string_view::npos;
        if (end == std::string_view::npos) end = all.size();
        auto mail = std::span<const uint8_t>(data + at, end - at);
        // The second mail also as one the mail server cut short at its size limit.
        const size_t total = n == 1 ? mail.size() + mail.size() / 2 : mail.size();
        const auto taken = herald.HandleMail(mail, total, now);
        FUZZ_CHECK(taken == cv::herald::Taken::Handled || taken == cv::herald::Taken::Ignored ||
                   taken == cv::herald::Taken::NotMail);
        at = end + kNextMail.size();
        now += 60;
    }
    FUZZ_CHECK(herald.PairWaitingWithHouse(now + 3600) >= 0);
    (void)herald.NextPairingAt();
    return 0;
}

}  // namespace cvfuzz

CVFUZZ_ENTRY(cvfuzz::RunHerald)
