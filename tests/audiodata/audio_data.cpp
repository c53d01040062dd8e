#include "audio_data.h"

#include <cmath>
#include <cstring>
#include <span>

#include "cvutil/cvu_bytes.h"
#include "cvutil/cvu_file.h"

namespace cv::audiotest {

std::string BaseDir() {
    return CV_BASE_DIR;
}

std::map<std::string, std::vector<uint8_t>> LoadSampleSet(const std::string& set) {
    FileSet files;
    if (files.AddFiles(BaseDir() + "/sfx/", set + ".cva") == 0)
        files.AddFiles(BaseDir() + "/sfx/" + set, "*.wav");
    std::map<std::string, std::vector<uint8_t>> out;
    for (FileEntry* e = files.First(); e; e = files.Next()) {
        auto b = e->Bytes();
        out[e->name] = std::vector<uint8_t>(b.begin(), b.end());
    }
    return out;
}

std::vector<int16_t> Pcm16(const std::vector<uint8_t>& wav) {
    std::span<const uint8_t> b(wav);
    if (wav.size() < 20 || std::memcmp(wav.data() + 12, "fmt ", 4) != 0) return {};
    size_t at = 20 + GetU32(b, 16);
    while (at + 8 <= wav.size()) {
        uint32_t size = GetU32(b, at + 4);
        if (std::memcmp(wav.data() + at, "data", 4) == 0) {
            size_t n = std::min<size_t>(size, wav.size() - at - 8) / 2;
            std::vector<int16_t> pcm(n);
            for (size_t i = 0; i < n; ++i) pcm[i] = GetS16(b, at + 8 + 2 * i);
            return pcm;
        }
        at += 8 + size + (size & 1);
    }
    return {};
}

Levels Measure(const std::vector<int16_t>& pcm, int rate) {
    Levels l;
    l.seconds = static_cast<double>(pcm.size()) / rate;
    double sum = 0;
    for (int16_t s : pcm) {
        int m = std::abs(static_cast<int>(s));
        l.peak = std::max(l.peak, m);
        if (m >= 32767) ++l.clipped;
        sum += static_cast<double>(s) * s;
    }
    l.rms = pcm.empty() ? 0 : std::sqrt(sum / static_cast<double>(pcm.size())) / 32767.0;
    return l;
}

}  // namespace cv::audiotest
