// Small text helpers shared by the readers and the screens.
#pragma once

#include <cctype>
#include <cstdio>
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

// Outside text made safe for a log or trace line: control characters, DEL and the
// backslash become \xNN escapes.
inline std::string PrintableText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F || b == '\\') {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02X", b);
            out += esc;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace cv
