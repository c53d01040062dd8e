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

// Outside text as the log and traces show it: printable ASCII as it is, every other byte
// (and the quote and backslash that would confuse a reader) as \xNN.
inline std::string EscapedForLog(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (c >= 32 && c <= 126 && c != '"' && c != '\\') {
            out += static_cast<char>(c);
            continue;
        }
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

}  // namespace cv
