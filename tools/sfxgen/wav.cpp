#include "sfxgen/wav.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <span>

#include "cvutil/cvu_bytes.h"

namespace cv::synth {

std::vector<int16_t> ToPcm16(const Buffer& x) {
    std::vector<int16_t> out(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        double v = std::lround(static_cast<double>(x[i]) * 32767.0);
        out[i] = static_cast<int16_t>(std::clamp(v, -32767.0, 32767.0));
    }
    return out;
}

std::vector<uint8_t> EncodeWav(const std::vector<int16_t>& pcm, int rate) {
    // An 18-byte format chunk (WAVEFORMATEX with no extra bytes): readers that take
    // the 16-byte PCM form read it as well as those that read all 18 bytes.
    constexpr size_t kFmt = 18;
    size_t dataBytes = pcm.size() * 2;
    std::vector<uint8_t> b(12 + 8 + kFmt + 8 + dataBytes, 0);
    std::span<uint8_t> s(b);
    std::copy_n("RIFF", 4, b.begin());
    PutU32(s, 4, static_cast<uint32_t>(b.size() - 8));
    std::copy_n("WAVE", 4, b.begin() + 8);
    std::copy_n("fmt ", 4, b.begin() + 12);
    PutU32(s, 16, kFmt);
    PutU16(s, 20, 1);                                // PCM
    PutU16(s, 22, 1);                                // mono
    PutU32(s, 24, static_cast<uint32_t>(rate));      // samples per second
    PutU32(s, 28, static_cast<uint32_t>(rate * 2));  // bytes per second
    PutU16(s, 32, 2);                                // block alignment
    PutU16(s, 34, 16);                               // bits per sample
    PutU16(s, 36, 0);                                // extra format bytes
    size_t d = 12 + 8 + kFmt;
    std::copy_n("data", 4, b.begin() + d);
    PutU32(s, d + 4, static_cast<uint32_t>(dataBytes));
    for (size_t i = 0; i < pcm.size(); ++i) PutS16(s, d + 8 + 2 * i, pcm[i]);
    return b;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace cv::synth
