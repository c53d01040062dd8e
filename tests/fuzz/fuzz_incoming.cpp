// The received file as the game reads it at start-up (profiles loaded first, then the
// file's records, profile updates and banner), then what the screens do with it so far:
// the profile the file belongs to, every field of the records it left in the match
// context, the records written back and read again, the banner data and the updated
// profiles saved and loaded again.
#include <cstdint>
#include <cstring>
#include <string>

#include "cvdf/records.h"
#include "cvutil/cvu_paths.h"
#include "fuzz/fuzz_env.h"
#include "fuzz/received_env.h"
#include "game/match/match_context.h"
#include "game/match/profiles.h"
#include "game/services/incoming.h"
#include "game/services/settings.h"

namespace incoming_harness {

template <typename Record>
void RoundTrip(const Record& r) {
    auto bytes = r.Bytes();
    Record again;
    FUZZ_CHECK(again.Parse(bytes));
    FUZZ_CHECK(again.Bytes() == bytes);
}

// Reads every field the screens show, so the values reach the sanitizers.
uint64_t Present(const cv::MatchContext& m) {
    uint64_t sum = m.GameDataType + m.IsTournament + static_cast<uint32_t>(m.GameReference);
    for (const auto& n : m.PlayerNames) sum += n.View().size();
    if (m.Tournament) {
        sum += m.Tournament->Name.View().size() + static_cast<uint32_t>(m.Tournament->Round) +
               static_cast<uint32_t>(m.Tournament->RoundCount) + m.Tournament->RoundDecided;
    }
    if (m.Challenge) {
        sum += m.Challenge->Level + m.Challenge->Character + m.Challenge->Forfeit.Length();
        RoundTrip(*m.Challenge);
    }
    if (m.Result) {
        const cv::ResultRecord& r = *m.Result;
        for (const auto& k : r.Knights) {
            sum += k.Character + k.Lance + k.Shield + k.Armour + k.Horse + k.Level + k.Stamina +
                   k.Speed + k.HitEffect + k.VictoryCry.View().size();
            for (int p = 0; p < 4; ++p) sum += k.LanceAim[p] + k.ShieldCell[p] + k.Stance[p];
        }
        for (int pass = 1; pass <= 4; ++pass)
            for (int player = 0; player < 2; ++player) {
                const cv::PassEntry& e = r.Pass(pass, player);
                sum += e.StaminaAfter + e.Spark + static_cast<uint16_t>(e.Impact);
            }
        sum += r.Points[0] + r.Points[1] + r.WeatherFlags + r.TrainingTokens +
               static_cast<uint32_t>(r.PointsTotal) + r.Forfeit.Length();
        RoundTrip(r);
    }
    if (m.Turn) RoundTrip(*m.Turn);
    return sum;
}

}  // namespace incoming_harness

using namespace incoming_harness;

namespace cvfuzz {

int RunIncoming(const uint8_t* data, size_t size) {
    static const std::string dir = cvfuzz::ScratchDir("incoming");
    int code = cvfuzz::ReadReceived(dir, data, size);
    FUZZ_CHECK(code == 0 || code == cv::kIncomingRefused);

    volatile uint64_t sink = Present(cv::Match());
    (void)sink;
    int slot = cv::FindProfileForFile();
    FUZZ_CHECK(slot >= -3 && slot < cv::kProfileSlots);
    FUZZ_CHECK(cv::BannerData().rfind("0 ", 0) == 0);

    FUZZ_CHECK(cv::SaveProfiles(cv::kProfilesFile).Ok());
    FUZZ_CHECK(cv::LoadProfiles(cv::kProfilesFile) == cv::Profiles().Count);
    cv::FreeProfiles();
    cv::Match().FreeRecords();
    return 0;
}

}  // namespace cvfuzz

CVFUZZ_ENTRY(cvfuzz::RunIncoming)
