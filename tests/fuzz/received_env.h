// What the targets that take a received file share: the profiles store the seeds are
// addressed to, and reading the file as the game does at start-up.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cvdf/records.h"
#include "cvutil/cvu_paths.h"
#include "fuzz/fuzz_env.h"
#include "game/match/match_context.h"
#include "game/match/profiles.h"
#include "game/services/incoming.h"
#include "game/services/settings.h"

namespace cvfuzz {

// Two profiles, knight@one.example and two@b.example.
inline const std::vector<uint8_t>& ProfilesImage() {
    static const std::vector<uint8_t> image = [] {
        cv::ProfileStore store;
        const char* mails[] = {"knight@one.example", "two@b.example"};
        for (int i = 0; i < 2; ++i) {
            store.Slots[i] = std::make_unique<cv::Profile>(cv::Profile::NewDefault());
            store.Slots[i]->Email.Set(mails[i]);
            store.Slots[i]->Alias.Set(i ? "Second" : "Knight");
        }
        return cv::SerializeProfiles(store);
    }();
    return image;
}

// Base and user folders under dir (with the default banner), then the
// profiles store and the received file written and read as at start-up: the settings
// and the match context fresh. Returns ReadIncomingFile's code.
inline int ReadReceived(const std::string& dir, const uint8_t* data, size_t size) {
    // Set on every call: the tests replay several targets in one process.
    cv::SetBaseDir(dir + "base/");
    cv::SetUserDir(dir + "user/");
    const std::string banner = dir + "base/gfx/banner/default.mng";
    std::error_code ec;
    if (!std::filesystem::exists(banner, ec)) {
        const std::string mng = "DEFAULT-MNG";
        WriteBytes(banner, {reinterpret_cast<const uint8_t*>(mng.data()), mng.size()});
    }
    FUZZ_CHECK(WriteBytes(dir + "user/profiles.cfg", ProfilesImage()));
    const std::string path = dir + "received.cvdft";
    FUZZ_CHECK(WriteBytes(path, {data, size}));
    cv::Settings() = cv::ProgramSettings();
    cv::Match().ResetAsNoFile();
    return cv::ReadIncomingFile(path).code;
}

}  // namespace cvfuzz
