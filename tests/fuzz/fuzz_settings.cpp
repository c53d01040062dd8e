// The settings file and the word reader on arbitrary text.
#include <cstdint>
#include <string>

#include "cvutil/cvu_ini.h"
#include "cvutil/cvu_token.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    cv::IniFile ini;
    ini.LoadFromText(text);
    ini.GetString("Corvane Tiltmatch!", "InstallDir");
    ini.GetNumber("Corvane Tiltmatch!", "GameID");
    ini.GetNumber("mail", "port");
    std::string word;
    size_t pos = 0;
    bool whole = false;
    while (cv::ReadToken(text, word, whole, pos)) {
        if (word.size() > cv::kTokenMax) __builtin_trap();
        whole = !whole;
    }
    return 0;
}
