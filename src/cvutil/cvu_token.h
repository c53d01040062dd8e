// The word reader shared by GUI files, animation files and the screens.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cv {

constexpr size_t kTokenMax = 255;  // every word or line is at most this long

// Reads the next word (or, with wholeLine, the rest of the line) from text at pos and
// advances pos past what it consumed. Returns false at the end of the text (a zero byte,
// the end of the view, or a byte of 0x80 or above where a word would start); pos then
// rests on that byte. A word longer than kTokenMax is cut; its remainder is consumed.
bool ReadToken(std::string_view text, std::string& out, bool wholeLine, size_t& pos);

}  // namespace cv
