// Hand-written byte fixtures: hex pairs, "text"@N (the text zero-padded to N bytes) and
// z:N (N zero bytes), separated by blanks.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace rectest {

// Reads the pattern from left to right with a single position i, which the helpers below share.
// For example, "Pony"@6 gives 50 6f 6e 79 00 00.
inline std::vector<uint8_t> Fixture(const std::string& pattern) {
    std::vector<uint8_t> out;
    size_t i = 0;
    // Reads decimal digits and leaves i on the first character after them. Without a digit it
    // gives 0.
    auto number = [&]() {
        size_t n = 0;
        while (i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9')
            n = n * 10 + (pattern[i++] - '0');
        return n;
    };
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    while (i < pattern.size()) {
        char c = pattern[i];
        // A bar counts as a blank, so long patterns can be divided into groups.
        if (c == ' ' || c == '\n' || c == '|') {
            ++i;
        } else if (c == '"') {
            size_t end = pattern.find('"', i + 1);
            std::string text = pattern.substr(i + 1, end - i - 1);
            i = end + 1;
            if (pattern[i++] != '@') throw std::runtime_error("text needs @width");
            size_t width = number();
            // A text exactly as wide as its field is accepted and then has no zero after it.
            if (text.size() > width) throw std::runtime_error("text wider than its field");
            out.insert(out.end(), text.begin(), text.end());
            out.insert(out.end(), width - text.size(), 0);
        } else if (c == 'z' && i + 1 < pattern.size() && pattern[i + 1] == ':') {
            i += 2;
            out.insert(out.end(), number(), 0);
        } else {
            // A digit without a partner at the end gets -1 for its second half and is reported,
            // not padded.
            int hi = hex(c), lo = i + 1 < pattern.size() ? hex(pattern[i + 1]) : -1;
            if (hi < 0 || lo < 0) throw std::runtime_error("bad fixture at " + std::to_string(i));
            out.push_back(static_cast<uint8_t>(hi * 16 + lo));
            i += 2;
        }
    }
    return out;
}

}  // namespace rectest
