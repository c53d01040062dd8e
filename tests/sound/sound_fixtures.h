// Test fixtures built byte by byte: WAV files and a small XM module of our own.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace soundtest {

inline void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Byte by byte: GCC 12 warns falsely about range inserts into growing vectors.
inline void Append(std::vector<uint8_t>& b, const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) b.push_back(p[i]);
}
inline void Append(std::vector<uint8_t>& b, const std::vector<uint8_t>& more) {
    Append(b, more.data(), more.size());
}
inline void PutId(std::vector<uint8_t>& b, const char* id) {
    Append(b, reinterpret_cast<const uint8_t*>(id), 4);
}
inline void PutText(std::vector<uint8_t>& b, const std::string& text, size_t width) {
    for (size_t i = 0; i < width; ++i) b.push_back(i < text.size() ? text[i] : 0);
}

struct WavLayout {
    uint16_t tag = 1;
    uint16_t channels = 1;
    uint32_t rate = 22050;
    uint16_t bits = 16;
    uint32_t fmtSize = 18;  // 16 is the usual size, 18 with the extra-size field
    bool dataChunk = true;
    bool listBeforeData = false;  // a chunk between format and data
    int64_t dataSizeDelta = 0;    // claimed data size minus the bytes written
};

// A WAV file around raw data bytes.
inline std::vector<uint8_t> MakeWav(const WavLayout& s, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> body;
    PutId(body, "WAVE");
    PutId(body, "fmt ");
    Put32(body, s.fmtSize);
    std::vector<uint8_t> fmt;
    Put16(fmt, s.tag);
    Put16(fmt, s.channels);
    Put32(fmt, s.rate);
    Put32(fmt, s.rate * s.channels * (s.bits / 8));
    Put16(fmt, static_cast<uint16_t>(s.channels * (s.bits / 8)));
    Put16(fmt, s.bits);
    Put16(fmt, 0);
    fmt.resize(s.fmtSize, 0);
    Append(body, fmt);
    if (s.listBeforeData) {
        PutId(body, "LIST");
        Put32(body, 5);
        Append(body, {'I', 'N', 'F', 'O', 'x', 0});  // odd size, one pad byte
    }
    if (s.dataChunk) {
        PutId(body, "data");
        Put32(body, static_cast<uint32_t>(static_cast<int64_t>(data.size()) + s.dataSizeDelta));
        Append(body, data);
    }
    std::vector<uint8_t> file;
    PutId(file, "RIFF");
    Put32(file, static_cast<uint32_t>(body.size()));
    Append(file, body);
    return file;
}

// 16-bit mono samples as WAV data bytes.
inline std::vector<uint8_t> Pcm16(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> b;
    for (int16_t v : samples) Put16(b, static_cast<uint16_t>(v));
    return b;
}

// A 16-bit mono WAV of a constant value (a level that is easy to measure).
inline std::vector<uint8_t> ConstantWav(int16_t value, int frames, uint32_t rate = 22050) {
    WavLayout s;
    s.rate = rate;
    return MakeWav(s, Pcm16(std::vector<int16_t>(static_cast<size_t>(frames), value)));
}

// An XM module: one channel, one instrument with one looping 8-bit square-wave sample,
// one pattern of `rows` rows with notes at rows 0, 4 and 8 and a key-off at row 12.
inline std::vector<uint8_t> MakeXm(int rows = 16) {
    std::vector<uint8_t> b;
    const char* magic = "Extended Module: ";
    Append(b, reinterpret_cast<const uint8_t*>(magic), 17);
    PutText(b, "fixture tune", 20);
    b.push_back(0x1A);
    PutText(b, "test generator", 20);
    Put16(b, 0x0104);  // version
    Put32(b, 276);     // header size from here
    Put16(b, 1);       // song length (orders)
    Put16(b, 0);       // restart position
    Put16(b, 1);       // channels
    Put16(b, 1);       // patterns
    Put16(b, 1);       // instruments
    Put16(b, 1);       // linear frequencies
    Put16(b, 6);       // speed (ticks per row)
    Put16(b, 125);     // BPM
    std::vector<uint8_t> order(256, 0);
    Append(b, order);

    // Pattern: unpacked rows of 5 bytes (note, instrument, volume, effect, parameter).
    std::vector<uint8_t> pat;
    for (int r = 0; r < rows; ++r) {
        uint8_t note = 0, ins = 0;
        if (r == 0) note = 49, ins = 1;  // C-4
        if (r == 4) note = 53, ins = 1;  // E-4
        if (r == 8) note = 56, ins = 1;  // G-4
        if (r == 12) note = 97;          // key off
        Append(pat, {note, ins, 0, 0, 0});
    }
    Put32(b, 9);
    b.push_back(0);
    Put16(b, static_cast<uint32_t>(rows));
    Put16(b, static_cast<uint32_t>(pat.size()));
    Append(b, pat);

    // Instrument with one sample.
    Put32(b, 263);
    PutText(b, "square", 22);
    b.push_back(0);
    Put16(b, 1);
    Put32(b, 40);                            // sample header size
    Append(b, std::vector<uint8_t>(96, 0));  // every note plays sample 0
    Append(b, std::vector<uint8_t>(48, 0));  // volume envelope points
    Append(b, std::vector<uint8_t>(48, 0));  // panning envelope points
    Append(b, std::vector<uint8_t>(14, 0));  // envelope counts, sustain, loops, types, vibrato
    Put16(b, 0);                             // fade-out
    Append(b, std::vector<uint8_t>(22, 0));  // reserved
    const uint32_t length = 32;
    Put32(b, length);
    Put32(b, 0);       // loop start
    Put32(b, length);  // loop length
    b.push_back(64);   // volume
    b.push_back(0);    // finetune
    b.push_back(1);    // forward loop, 8-bit
    b.push_back(128);  // panning
    b.push_back(0);    // relative note
    b.push_back(0);
    PutText(b, "square", 22);
    int8_t previous = 0;
    for (uint32_t i = 0; i < length; ++i) {
        int8_t v = i < length / 2 ? 96 : -96;
        b.push_back(static_cast<uint8_t>(static_cast<int8_t>(v - previous)));  // delta coded
        previous = v;
    }
    return b;
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::vector<uint8_t> out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    uint8_t buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return out;
}

// The samples of a mono 16-bit WAV file as written by the headless audio output.
inline std::vector<int16_t> WavSamples(const std::vector<uint8_t>& file) {
    std::vector<int16_t> out;
    if (file.size() < 44) return out;
    for (size_t i = 44; i + 1 < file.size(); i += 2)
        out.push_back(static_cast<int16_t>(file[i] | (file[i + 1] << 8)));
    return out;
}

// Root mean square over [from, to).
inline double Rms(const std::vector<int16_t>& s, size_t from, size_t to) {
    if (to > s.size()) to = s.size();
    if (from >= to) return 0.0;
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

}  // namespace soundtest
