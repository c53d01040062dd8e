// The per-pixel kernels of the blits, one row of n pixels per call, each working on many
// pixels at once with the widest instruction set the machine has (chosen once, on the
// first call). Every kernel gives exactly the result of doing its rule one pixel and one
// channel at a time, left to right.
#pragma once

#include <cstdint>

namespace cv::kernels {

// The two arrangements of 16-bit channels: 5-6-5 and 5-5-5 (bit 15 unused). Red and blue
// swap places between the RGB and BGR orders, which no kernel needs to know: every
// channel follows the same rule.
enum class Fields16 { k565, k555 };

// Copies each source pixel whose colour bits differ from key (32-bit: the low 24 bits;
// 16-bit: the bits of mask).
void KeyedRow32(const uint8_t* src, uint8_t* dst, int n, uint32_t key);
void KeyedRow16(const uint8_t* src, uint8_t* dst, int n, uint32_t key, uint32_t mask);

// Copies the opaque runs of h rows of a keyed picture: row r's runs are the pairs (first
// column, length) from runs[rowStart[r]] to runs[rowStart[r + 1]] (as in KeySpans), each
// cut to the columns left to right - 1. src is the pixel at column left of the first row,
// dst where it goes; the two must not overlap.
void CopySpans(const uint8_t* src, int srcPitch, uint8_t* dst, int dstPitch, int h, int bpp,
               int left, int right, const uint32_t* rowStart, const uint32_t* runs);

// Adds each source pixel to the destination, saturating per channel; source pixels that
// are black or the key (colour bits only for 32-bit; all 16 bits for 16-bit) are skipped.
// 32-bit adds the top byte too.
void AdditiveRow32(const uint8_t* src, uint8_t* dst, int n, uint32_t key);
void AdditiveRow16(const uint8_t* src, uint8_t* dst, int n, uint32_t key, Fields16 fields);

// d + floor((s - d) * opacity / 256) per channel, opacity 0..255; source pixels equal to
// the key are skipped, the rest leave 0 in the bits that carry no channel.
void AlphaRow32(const uint8_t* src, uint8_t* dst, int n, uint32_t key, int opacity);
void AlphaRow16(const uint8_t* src, uint8_t* dst, int n, uint32_t key, int opacity,
                Fields16 fields);

// The instruction set the kernels run with on this machine ("AVX2", "SSE4", ...).
const char* InstructionSet();

}  // namespace cv::kernels
