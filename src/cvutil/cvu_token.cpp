#include "cvutil/cvu_token.h"

namespace cv {

bool ReadToken(std::string_view text, std::string& out, bool wholeLine, size_t& pos) {
    out.clear();
    const size_t n = text.size();
    while (pos < n) {
        unsigned char c = static_cast<unsigned char>(text[pos]);
        if (c != '\n' && c != '\r' && c != ' ' && c != '\t') break;
        ++pos;
    }
    if (pos >= n) return false;
    unsigned char first = static_cast<unsigned char>(text[pos]);
    if (first == 0 || first >= 0x80) return false;
    while (pos < n) {
        unsigned char c = static_cast<unsigned char>(text[pos]);
        if (c == 0 || c == 0xFF || c == '\n' || c == '\r') break;
        if (!wholeLine && (c == ' ' || c == '\t')) break;
        if (out.size() < kTokenMax) out.push_back(static_cast<char>(c));
        ++pos;
    }
    return true;
}

}  // namespace cv
