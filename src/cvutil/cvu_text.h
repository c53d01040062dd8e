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

// Only the characters the fonts draw, 32 to 126: no control characters, no line breaks
// (which would split a stored list), no bytes above 126.
inline bool IsPrintableAscii(std::string_view text) {
    for (unsigned char c : text)
        if (c < 32 || c > 126) return false;
    return true;
}

// Outside text fit for one log or trace line: control characters, bytes above 0x7E and
// the backslash as \xNN, cut at `limit` characters (then "...").
std::string Printable(std::string_view text, size_t limit = 200);

}  // namespace cv
