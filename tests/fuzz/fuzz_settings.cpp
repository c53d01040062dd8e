// The settings file and the word reader on arbitrary text: every value the game reads
// from the file, and every word of it.
#include <cstdint>
#include <string>

#include "cvutil/cvu_ini.h"
#include "cvutil/cvu_token.h"
#include "fuzz/fuzz_env.h"
#include "game/services/settings.h"

namespace cvfuzz {

int RunSettings(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    cv::IniFile ini;
    ini.LoadFromText(text);
    const char* sec = cv::kSettingsSection;
    for (const char* key : {"InstallDir", "UserDir", "PixelFormat"})
        if (auto v = ini.GetString(sec, key); v && std::string_view(key) == "PixelFormat") {
            cv::platform::PixelLayout layout;
            cv::ParsePixelLayout(*v, layout);
        }
    for (const char* key :
         {"MajorVersion", "MinorVersion", "GameID", "TestServer", "Music", "Scale"})
        ini.GetNumber(sec, key);
    ini.GetNumber("mail", "port");
    ini.GetString("mail", "transport");
    std::string word;
    size_t pos = 0;
    bool whole = false;
    while (cv::ReadToken(text, word, whole, pos)) {
        FUZZ_CHECK(word.size() <= cv::kTokenMax);
        whole = !whole;
    }
    return 0;
}

}  // namespace cvfuzz

CVFUZZ_ENTRY(cvfuzz::RunSettings)
