#include "xmwriter/xm.h"

#include <algorithm>
#include <cmath>

#include "sfxgen/wav.h"

namespace cv::xm {
namespace {

class Writer {
public:
    void U8(int v) { b_.push_back(static_cast<uint8_t>(v)); }
    void U16(int v) {
        U8(v & 0xFF);
        U8((v >> 8) & 0xFF);
    }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) U8(static_cast<int>((v >> (8 * i)) & 0xFF));
    }
    void Text(const std::string& s, size_t width, char pad = '\0') {
        for (size_t i = 0; i < width; ++i) U8(i < s.size() ? s[i] : pad);
    }
    void Zeros(size_t n) { b_.insert(b_.end(), n, 0); }
    size_t Size() const { return b_.size(); }
    void Append(const std::vector<uint8_t>& v) { b_.insert(b_.end(), v.begin(), v.end()); }
    std::vector<uint8_t>& Bytes() { return b_; }

private:
    std::vector<uint8_t> b_;
};

std::vector<uint8_t> PackPattern(const Pattern& p, int channels) {
    Writer w;
    for (int r = 0; r < p.rows; ++r) {
        for (int c = 0; c < channels; ++c) {
            const Cell& cell = p.cells[static_cast<size_t>(r) * channels + c];
            // Packed form: a mask byte with bit 7 set, then only the fields present.
            int mask = 0x80 | (cell.note ? 1 : 0) | (cell.instrument ? 2 : 0) |
                       (cell.volume ? 4 : 0) | (cell.effect ? 8 : 0) | (cell.param ? 16 : 0);
            w.U8(mask);
            if (cell.note) w.U8(cell.note);
            if (cell.instrument) w.U8(cell.instrument);
            if (cell.volume) w.U8(cell.volume);
            if (cell.effect) w.U8(cell.effect);
            if (cell.param) w.U8(cell.param);
        }
    }
    return w.Bytes();
}

void WriteInstrument(Writer& w, const ScoreInstrument& si, const synth::Instrument& ins) {
    w.U32(263);
    w.Text(si.alias, 22);
    w.U8(0);
    w.U16(1);     // one sample
    w.U32(40);    // sample header size
    w.Zeros(96);  // every note plays sample 0
    // Volume envelope: 12 points of (tick, value); panning envelope unused.
    size_t points = std::min<size_t>(12, ins.envelope.size());
    for (size_t i = 0; i < 12; ++i) {
        w.U16(i < points ? ins.envelope[i].first : 0);
        w.U16(i < points ? ins.envelope[i].second : 0);
    }
    w.Zeros(48);
    w.U8(static_cast<int>(points));
    w.U8(0);
    w.U8(ins.sustain >= 0 ? ins.sustain : 0);
    w.U8(0);
    w.U8(0);
    w.Zeros(3);
    int volType = points > 0 ? 1 | (ins.sustain >= 0 ? 2 : 0) : 0;
    w.U8(volType);
    w.U8(0);
    w.U8(0);  // sine vibrato
    w.U8(ins.vibratoSweep);
    w.U8(ins.vibratoDepth);
    w.U8(ins.vibratoRate);
    w.U16(ins.fadeout);
    w.Zeros(22);

    std::vector<int16_t> pcm = synth::ToPcm16(ins.data);
    int rel = 0, fine = 0;
    Tuning(ins.pitch, rel, fine);
    bool looped = ins.loopLength > 0 && ins.loopStart + ins.loopLength <= pcm.size();
    w.U32(static_cast<uint32_t>(pcm.size() * 2));
    w.U32(looped ? static_cast<uint32_t>(ins.loopStart * 2) : 0);
    w.U32(looped ? static_cast<uint32_t>(ins.loopLength * 2) : 0);
    w.U8(si.volume);
    w.U8(static_cast<uint8_t>(static_cast<int8_t>(fine)));
    w.U8((looped ? 1 : 0) | 0x10);  // forward loop, 16-bit
    w.U8(128);
    w.U8(static_cast<uint8_t>(static_cast<int8_t>(rel)));
    w.U8(0);
    w.Text(si.recipe, 22);
    // Sample data as differences from the previous sample.
    int16_t prev = 0;
    for (int16_t s : pcm) {
        w.U16(static_cast<uint16_t>(static_cast<int16_t>(s - prev)));
        prev = s;
    }
}

}  // namespace

bool CheckHeldNotes(const Score& score, const std::vector<synth::Instrument>& instruments,
                    std::string& error) {
    std::vector<int> held(score.channels, 0);  // the looped instrument still sounding
    auto looped = [&](int ins) {
        return ins >= 1 && ins <= static_cast<int>(instruments.size()) &&
               instruments[ins - 1].loopLength > 0;
    };
    // The order once, then the way round from the end to the restart position.
    std::vector<int> walk = score.order;
    if (!score.order.empty() && score.restart >= 0 &&
        score.restart < static_cast<int>(score.order.size()))
        walk.push_back(score.order[score.restart]);
    for (size_t w = 0; w < walk.size(); ++w) {
        const Pattern& p = score.patterns[walk[w]];
        for (int c = 0; c < score.channels; ++c) {
            const Cell& first = p.cells[c];
            int line = p.lineInstrument.empty() ? 0 : p.lineInstrument[c];
            if (held[c] != 0 && first.note == 0 && line != held[c]) {
                error = "pattern " + p.name + " channel " + std::to_string(c + 1) +
                        " still holds " + score.instruments[held[c] - 1].alias +
                        " from the pattern before it; release it with ^";
                return false;
            }
            for (int r = 0; r < p.rows; ++r) {
                const Cell& cell = p.cells[static_cast<size_t>(r) * score.channels + c];
                if (cell.note == 97)
                    held[c] = 0;
                else if (cell.note != 0)
                    held[c] = looped(cell.instrument) ? cell.instrument : 0;
            }
        }
    }
    return true;
}

void Tuning(double pitch, int& relativeNote, int& finetune) {
    // C-4 plays a sample at 8363 Hz; the sample sounds `pitch` at kRate.
    double t = 12.0 * std::log2((synth::kRate / pitch) * 261.6256 / 8363.0);
    relativeNote = static_cast<int>(std::lround(t));
    finetune = static_cast<int>(std::lround((t - relativeNote) * 128.0));
    finetune = std::clamp(finetune, -128, 127);
    relativeNote = std::clamp(relativeNote, -96, 95);
}

std::vector<uint8_t> EncodeXm(const Score& score,
                              const std::vector<synth::Instrument>& instruments) {
    Writer w;
    w.Text("Extended Module: ", 17);
    w.Text(score.title, 20, ' ');
    w.U8(0x1A);
    w.Text("cv xmwriter", 20, ' ');
    w.U16(0x0104);
    w.U32(276);
    w.U16(static_cast<int>(score.order.size()));
    w.U16(score.restart);
    w.U16(score.channels);
    w.U16(static_cast<int>(score.patterns.size()));
    w.U16(static_cast<int>(score.instruments.size()));
    w.U16(1);  // linear frequency table
    w.U16(score.speed);
    w.U16(score.bpm);
    for (size_t i = 0; i < 256; ++i) w.U8(i < score.order.size() ? score.order[i] : 0);
    for (const Pattern& p : score.patterns) {
        std::vector<uint8_t> packed = PackPattern(p, score.channels);
        w.U32(9);
        w.U8(0);
        w.U16(p.rows);
        w.U16(static_cast<int>(packed.size()));
        w.Append(packed);
    }
    for (size_t i = 0; i < score.instruments.size(); ++i)
        WriteInstrument(w, score.instruments[i], instruments[i]);
    return w.Bytes();
}

}  // namespace cv::xm
