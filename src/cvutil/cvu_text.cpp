#include "cvutil/cvu_text.h"

#include <cstdio>

namespace cv {

std::string Printable(std::string_view text, size_t limit) {
    std::string out;
    for (char ch : text.substr(0, limit)) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c > 0x7E || c == '\\') {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += ch;
        }
    }
    if (text.size() > limit) out += "...";
    return out;
}

}  // namespace cv
