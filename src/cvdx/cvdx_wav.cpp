#include "cvdx/cvdx_wav.h"

#include <algorithm>
#include <cstring>

#include "cvutil/cvu_bytes.h"

namespace cv {
namespace {

bool IdIs(std::span<const uint8_t> b, uint64_t at, const char* id) {
    return at + 4 <= b.size() && std::memcmp(b.data() + at, id, 4) == 0;
}

// The end of a chunk whose header starts at `at` (header, body and pad byte), in 64 bits
// so that no size from the file can wrap.
uint64_t ChunkEnd(std::span<const uint8_t> b, uint64_t at) {
    uint64_t size = GetU32(b, static_cast<size_t>(at + 4));
    return at + 8 + size + (size & 1);
}

}  // namespace

const char* WavStatusText(WavStatus status) {
    switch (status) {
        case WavStatus::Ok:
            return "OK.";
        case WavStatus::CannotOpen:
            return "Could not open file.";
        case WavStatus::NoWaveData:
            return "No wave data.";
        case WavStatus::NoFormat:
            return "No format section.";
        case WavStatus::NoFormatData:
            return "No format data.";
        case WavStatus::BadFormat:
            return "Incorrect data format.";
        case WavStatus::CannotAscend:
            return "Could not ascend.";
        case WavStatus::NoDataChunk:
            return "No data chunk.";
    }
    return "";
}

WavStatus ReadWav(std::span<const uint8_t> b, PcmSound& out, WavFormat* formatOut) {
    if (b.empty()) return WavStatus::CannotOpen;
    const uint64_t size = b.size();

    // The RIFF chunk of form "WAVE", among the top-level chunks.
    uint64_t riff = 0;
    bool found = false;
    while (riff + 8 <= size) {
        if (IdIs(b, riff, "RIFF") && IdIs(b, riff + 8, "WAVE")) {
            found = true;
            break;
        }
        riff = ChunkEnd(b, riff);
    }
    if (!found) return WavStatus::NoWaveData;
    const uint64_t riffEnd = std::min<uint64_t>(riff + 8 + GetU32(b, riff + 4), size);

    // The format chunk comes right after the form type.
    const uint64_t fmt = riff + 12;
    if (fmt + 8 > riffEnd || !IdIs(b, fmt, "fmt ")) return WavStatus::NoFormat;
    const uint64_t fmtSize = GetU32(b, fmt + 4);
    const uint64_t fmtPresent = std::min<uint64_t>(fmtSize, riffEnd - (fmt + 8));
    // The usual 16-byte chunk carries no extra-size field; that counts as 0.
    if (fmtPresent < 16) return WavStatus::NoFormatData;
    const auto f = b.subspan(static_cast<size_t>(fmt + 8), static_cast<size_t>(fmtPresent));
    WavFormat format;
    format.tag = GetU16(f, 0);
    format.channels = GetU16(f, 2);
    format.rate = GetU32(f, 4);
    format.bits = GetU16(f, 14);
    if (format.tag != 1) return WavStatus::BadFormat;
    if (format.channels < 1 || format.channels > 2) return WavStatus::BadFormat;
    if (format.bits != 8 && format.bits != 16) return WavStatus::BadFormat;
    if (format.rate < kWavMinRate || format.rate > kWavMaxRate) return WavStatus::BadFormat;

    if (fmt + 8 + fmtSize > riffEnd) return WavStatus::CannotAscend;

    // The data chunk, among the chunks that follow inside the RIFF chunk.
    uint64_t at = ChunkEnd(b, fmt);
    found = false;
    while (at + 8 <= riffEnd) {
        if (IdIs(b, at, "data")) {
            found = true;
            break;
        }
        at = ChunkEnd(b, at);
    }
    if (!found) return WavStatus::NoDataChunk;
    const uint64_t dataStart = at + 8;
    const uint64_t dataBytes = std::min<uint64_t>(GetU32(b, at + 4), riffEnd - dataStart);

    format.blockAlign = static_cast<uint16_t>(format.channels * (format.bits / 8));
    format.bytesPerSecond = format.blockAlign * format.rate;
    const size_t frames = static_cast<size_t>(dataBytes / format.blockAlign);
    const uint8_t* d = b.data() + dataStart;

    out.rate = static_cast<int>(format.rate);
    out.samples.assign(frames, 0);
    for (size_t i = 0; i < frames; ++i) {
        int sum = 0;
        for (int c = 0; c < format.channels; ++c) {
            if (format.bits == 8) {
                sum += (static_cast<int>(d[0]) - 128) * 256;
                d += 1;
            } else {
                sum += static_cast<int16_t>(static_cast<uint16_t>(d[0] | (d[1] << 8)));
                d += 2;
            }
        }
        out.samples[i] = static_cast<int16_t>(sum / format.channels);
    }
    if (formatOut) *formatOut = format;
    return WavStatus::Ok;
}

}  // namespace cv
