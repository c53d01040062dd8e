#include "cvutil/cvu_namekey.h"

#include <array>

#include "cvutil/cvu_text.h"

namespace cv {
namespace {

std::array<uint32_t, 256> BuildTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t v = i << 24;
        for (int bit = 0; bit < 8; ++bit) v = (v & 0x80000000u) ? (v << 1) ^ 0x04C11DB7u : (v << 1);
        table[i] = v;
    }
    return table;
}

const std::array<uint32_t, 256>& Table() {
    static const std::array<uint32_t, 256> table = BuildTable();
    return table;
}

}  // namespace

void InitNameKeys() {
    (void)Table();
}

uint32_t NameKey(std::string_view name) {
    const auto& table = Table();
    uint32_t key = 0;
    for (unsigned char c : name) {
        if (c == 0) break;  // keys stop at the terminator, as for C strings
        key = (key << 8) ^ table[((key >> 24) ^ c) & 0xFF];
    }
    return key;
}

uint32_t NameKeyLower(std::string_view name) {
    return NameKey(ToLower(name));
}

}  // namespace cv
