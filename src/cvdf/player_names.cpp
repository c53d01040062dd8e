/*
 * Checks typed addresses and aliases byte by byte, without changing them.
 */
#include "cvdf/player_names.h"

#include "cvutil/cvu_text.h"

namespace cv {
namespace {

// A single byte: the two-byte UTF-8 form fails on its first byte, 0xC2.
constexpr unsigned char kPoundSign = 0xA3;

bool IsLetter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Takes unsigned char because 0xA3 would be negative in a signed char and never match.
bool IsAddressCharacter(unsigned char c) {
    if (IsLetter(c) || (c >= '0' && c <= '9') || c == '@' || c == kPoundSign) return true;
    for (char allowed : std::string_view(".!_-$^&*"))
        if (c == static_cast<unsigned char>(allowed)) return true;
    return false;
}

}  // namespace

bool IsValidEmailAddress(std::string_view text) {
    if (text.size() < 5 || text.size() > kMaxEmailLength) return false;
    if (text.front() == '@' || text.front() == '.' || text.back() == '.') return false;
    size_t at = std::string_view::npos;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!IsAddressCharacter(c)) return false;
        if (c == '@') {
            if (at != std::string_view::npos) return false;
            at = i;
        }
        if (c == '.' && i > 0 && (text[i - 1] == '.' || text[i - 1] == '@')) return false;
        if (c == '.' && i + 1 < text.size() && text[i + 1] == '@') return false;
    }
    return at != std::string_view::npos && text.find('.', at) != std::string_view::npos;
}

bool IsValidAlias(std::string_view text) {
    if (text.size() > kMaxAliasLength || !IsPrintableAscii(text)) return false;
    // Stays false for an empty text or one like "1234", which are therefore refused.
    bool letter = false;
    for (unsigned char c : text) {
        if (c == '@') return false;
        letter = letter || IsLetter(c);
    }
    return letter;
}

}  // namespace cv
