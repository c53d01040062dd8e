// A saved mail (.eml) as the game opens it from its inbox: the mail taken apart with
// GMime, a receipt taken into the ledger, a game file saved into received/ and read as
// a received file. Whatever it holds, the mail leaves the inbox (read/), and the
// profiles it may update still load whole.
#include <cstdint>
#include <filesystem>
#include <string>

#include "cvutil/cvu_bytes.h"
#include "fuzz/fuzz_env.h"
#include "fuzz/received_env.h"
#include "game/match/profiles.h"
#include "game/services/inbox.h"
#include "game/services/local_herald.h"
#include "mail/mail_intake.h"

namespace cvfuzz {

int RunEml(const uint8_t* data, size_t size) {
    static bool mimeStarted = false;
    if (!mimeStarted) {
        cv::StartMime();
        mimeStarted = true;
    }
    static const std::string dir = ScratchDir("eml");
    cv::SetBaseDir(dir + "base/");
    cv::SetUserDir(dir + "user/");
    std::error_code ec;
    // A fresh user folder: the inbox, received files, history and ledger of one input
    // only, so that each input runs alike and the folder does not grow.
    std::filesystem::remove_all(dir + "user", ec);
    FUZZ_CHECK(WriteBytes(dir + "base/gfx/banner/default.mng",
                          cv::AsBytes(std::string_view("DEFAULT-MNG"))));
    FUZZ_CHECK(WriteBytes(dir + "user/profiles.cfg", ProfilesImage()));
    cv::Settings() = cv::ProgramSettings();
    cv::Match().ResetAsNoFile();
    cv::LoadProfiles(cv::kProfilesFile);
    FUZZ_CHECK(WriteBytes(cv::LocalInboxDir() + "saved.eml", {data, size}));

    (void)cv::OpenNextInboxFile();
    FUZZ_CHECK(!std::filesystem::exists(cv::LocalInboxDir() + "saved.eml", ec));
    FUZZ_CHECK(cv::UnreadInboxCount() == 0);
    // What the file changed was saved; it reads back whole.
    if (std::filesystem::exists(dir + "user/profiles.cfg", ec)) {
        const int n = cv::LoadProfiles(cv::kProfilesFile);
        FUZZ_CHECK(n >= 1 && n <= cv::kProfileSlots);
    }
    return 0;
}

}  // namespace cvfuzz

CVFUZZ_ENTRY(cvfuzz::RunEml)
