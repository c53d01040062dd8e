// Small text helpers shared by the readers and the screens.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace cv {

// ASCII letters compared without regard to case; every other byte as it is.
inline bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Outside text fit for one log line: control characters, bytes above 0x7E and the
// backslash as \xNN, cut at 200 characters.
std::string Printable(std::string_view text);

}  // namespace cv
