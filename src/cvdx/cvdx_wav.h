// A bounded reader of RIFF WAVE data held in memory: the "WAVE" form, its format chunk
// first, then the "data" chunk, converted to the mono 16-bit form the mixer plays.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace cv {

// What the mixer plays: mono signed 16-bit frames at their own rate.
struct PcmSound {
    std::vector<int16_t> samples;
    int rate = 22050;
};

// The formats the mixer can play.
constexpr int kWavMinRate = 100;
constexpr int kWavMaxRate = 100000;

enum class WavStatus {
    Ok,
    CannotOpen,    // no bytes at all
    NoWaveData,    // no RIFF chunk of form "WAVE"
    NoFormat,      // the chunk after the form type is missing or is not "fmt "
    NoFormatData,  // the format chunk holds fewer than 16 bytes
    BadFormat,     // not PCM, or channels, bits or rate the mixer cannot play
    CannotAscend,  // the format chunk claims more bytes than there are
    NoDataChunk,   // no "data" chunk inside the RIFF chunk
};

// The words logged after "RETURNING : LoadWavFile - " for each failure.
const char* WavStatusText(WavStatus status);

struct WavFormat {
    uint16_t tag = 0;
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint32_t bytesPerSecond = 0;  // recomputed: blockAlign * rate
    uint16_t blockAlign = 0;      // recomputed: channels * bits / 8
    uint16_t bits = 0;
};

// Parses bytes; on Ok, out holds the sound (stereo is mixed down to mono, 8-bit data is
// made signed 16-bit) and format, when given, the recomputed format. A data chunk that
// claims more bytes than are present is cut to them, and to whole frames.
WavStatus ReadWav(std::span<const uint8_t> bytes, PcmSound& out, WavFormat* format = nullptr);

}  // namespace cv
