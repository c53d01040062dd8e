// Small text helpers shared by the readers, the screens, the mail layer and the tools:
// the one home of case-blind comparison and conversion, leading-integer parsing and the
// Latin-1 to UTF-8 conversion. Case rules are ASCII only: the game's texts are Latin-1
// and no byte from 0x80 up changes case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cv {

constexpr char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string ToLower(std::string_view s);
std::string ToUpper(std::string_view s);

// ASCII letters compared without regard to case; every other byte as it is.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix);
// Byte order with ASCII letters folded; names differing only in case still get one fixed
// order (their raw bytes).
bool LessIgnoreCase(std::string_view a, std::string_view b);

// The number at the front of text, as the description files write them: blanks skipped,
// an optional sign, then digits; 0 when there are none. Saturates at the 32-bit limits
// instead of wrapping.
int32_t LeadingInteger(std::string_view text);

// Each byte from 0x80 up as its two-byte UTF-8 form; the others as they are.
std::string Latin1ToUtf8(std::string_view latin1);

// Only the characters the fonts draw, 32 to 126: no control characters, no line breaks
// (which would split a stored list), no bytes above 126.
inline bool IsPrintableAscii(std::string_view text) {
    for (unsigned char c : text)
        if (c < 32 || c > 126) return false;
    return true;
}

// Outside text fit for one log or trace line: control characters and bytes above 0x7E
// as \xNN, cut at `limit` characters (then "..."). The backslash stays as it is: the
// game's own paths are written with it ("gfx\banner\advert").
std::string Printable(std::string_view text, size_t limit = 200);

}  // namespace cv
