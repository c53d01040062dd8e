// Explicit little-endian field access for on-disk layouts, and bounded text fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace cv {

// The bytes of a text, for writers that take bytes.
inline std::span<const uint8_t> AsBytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

inline uint16_t GetU16(std::span<const uint8_t> b, size_t at) {
    if (at + 2 > b.size()) return 0;
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
inline int16_t GetS16(std::span<const uint8_t> b, size_t at) {
    return static_cast<int16_t>(GetU16(b, at));
}
inline uint32_t GetU32(std::span<const uint8_t> b, size_t at) {
    if (at + 4 > b.size()) return 0;
    return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
           (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
inline int32_t GetS32(std::span<const uint8_t> b, size_t at) {
    return static_cast<int32_t>(GetU32(b, at));
}
// Big-endian, as in PNG and MNG chunks.
inline uint32_t GetU32Be(std::span<const uint8_t> b, size_t at) {
    if (at + 4 > b.size()) return 0;
    return (static_cast<uint32_t>(b[at]) << 24) | (static_cast<uint32_t>(b[at + 1]) << 16) |
           (static_cast<uint32_t>(b[at + 2]) << 8) | static_cast<uint32_t>(b[at + 3]);
}
inline uint8_t GetU8(std::span<const uint8_t> b, size_t at) {
    return at < b.size() ? b[at] : 0;
}

inline void PutU8(std::span<uint8_t> b, size_t at, uint8_t v) {
    if (at < b.size()) b[at] = v;
}
inline void PutU16(std::span<uint8_t> b, size_t at, uint16_t v) {
    if (at + 2 > b.size()) return;
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void PutU32(std::span<uint8_t> b, size_t at, uint32_t v) {
    if (at + 4 > b.size()) return;
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void PutS32(std::span<uint8_t> b, size_t at, int32_t v) {
    PutU32(b, at, static_cast<uint32_t>(v));
}
inline void PutS16(std::span<uint8_t> b, size_t at, int16_t v) {
    PutU16(b, at, static_cast<uint16_t>(v));
}

// Text of a fixed-width field: up to its first zero, never past the field.
inline std::string GetText(std::span<const uint8_t> b, size_t at, size_t width) {
    if (at >= b.size()) return std::string();
    size_t n = 0;
    size_t limit = std::min(width, b.size() - at);
    while (n < limit && b[at + n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(b.data() + at), n);
}

// Writes text into a fixed-width field, zero-filled, cut to width - 1 so that the
// field always holds its terminator.
inline void PutText(std::span<uint8_t> b, size_t at, size_t width, std::string_view text) {
    if (width == 0 || at + width > b.size()) return;
    std::memset(b.data() + at, 0, width);
    size_t n = std::min(text.size(), width - 1);
    size_t z = text.find('\0');
    if (z != std::string_view::npos) n = std::min(n, z);
    std::memcpy(b.data() + at, text.data(), n);
}

// Bounded copy into a C buffer of `size` bytes; always terminated.
inline void CopyText(char* dst, size_t size, std::string_view src) {
    if (size == 0) return;
    size_t n = std::min(src.size(), size - 1);
    size_t z = src.find('\0');
    if (z != std::string_view::npos) n = std::min(n, z);
    std::memcpy(dst, src.data(), n);
    dst[n] = 0;
}

}  // namespace cv
