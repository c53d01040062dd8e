#include "cvdf/player_names.h"

namespace cv {
namespace {

bool IsLetter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsAddressCharacter(unsigned char c) {
    if (IsLetter(c) || (c >= '0' && c <= '9')) return true;
    switch (c) {
        case '.':
        case '@':
        case '!':
        case '_':
        case '-':
        case '$':
        case 163:
        case '^':
        case '&':
        case '*':
            return true;
        default:
            return false;
    }
}

}  // namespace

bool IsEmailAddress(std::string_view t) {
    if (t.size() < 5) return false;
    size_t at = std::string_view::npos;
    for (size_t i = 0; i < t.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(t[i]);
        if (!IsAddressCharacter(c)) return false;
        if (c == '@') {
            if (at != std::string_view::npos) return false;
            at = i;
        }
        if (c == '.') {
            if (i > 0 && (t[i - 1] == '.' || t[i - 1] == '@')) return false;
            if (i + 1 < t.size() && (t[i + 1] == '.' || t[i + 1] == '@')) return false;
        }
    }
    if (at == std::string_view::npos || t[0] == '@' || t[0] == '.' || t.back() == '.') return false;
    return t.find('.', at) != std::string_view::npos;
}

bool IsAlias(std::string_view t) {
    if (t.size() > kAliasMax || t.find('@') != std::string_view::npos) return false;
    for (char c : t)
        if (IsLetter(static_cast<unsigned char>(c))) return true;
    return false;
}

}  // namespace cv
