#include "sfxgen/instruments.h"

#include <cmath>
#include <functional>

namespace cv::synth {
namespace {

// Loop of the sustained instruments: about a quarter of a second. Each harmonic is
// tuned to a whole number of cycles in it, so the loop joins without a seam.
constexpr size_t kLoop = 5512;

struct SustainedSpec {
    double target;                                // Hz wanted
    std::function<double(int, double)> harmonic;  // amplitude of harmonic h at f Hz
    double noise = 0;                             // breath or bow noise level
    double noiseFreq = 2000, noiseQ = 1.0;
    double attack = 0.03;  // seconds of rise
    double chiff = 0;      // the spit of an edge-blown pipe
    double beat = 0;       // a second reed a hair sharp
    uint64_t seed = 1;
};

// Noise that repeats exactly every kLoop samples: filtered circularly.
Buffer PeriodicNoise(Rng& rng, double freq, double q, size_t total) {
    Buffer white = WhiteNoise(kLoop, rng);
    Svf f;
    f.Set(freq, q);
    Buffer one(kLoop);
    for (int pass = 0; pass < 3; ++pass)
        for (size_t i = 0; i < kLoop; ++i) one[i] = f.Band(white[i]);
    Buffer out(total);
    for (size_t i = 0; i < total; ++i) out[i] = one[i % kLoop];
    return out;
}

Instrument Sustained(const SustainedSpec& s) {
    Rng rng(s.seed);
    int k = std::max(1, static_cast<int>(std::lround(s.target * kLoop / kRate)));
    double f = static_cast<double>(k) * kRate / kLoop;
    double fBeat = static_cast<double>(k + 1) * kRate / kLoop;  // one cycle more per loop
    size_t n = 2 * kLoop;
    Buffer b(n, 0.0f);
    auto addHarmonics = [&](double base, double weight) {
        for (int h = 1; h * base < kRate * 0.45; ++h) {
            double a = s.harmonic(h, h * base) * weight;
            if (a <= 0) continue;
            double phase = rng.Uniform() * 2 * kPi;
            double w = 2 * kPi * h * base / kRate;
            for (size_t i = 0; i < n; ++i) b[i] += static_cast<float>(a * std::sin(w * i + phase));
        }
    };
    addHarmonics(f, 1.0);
    if (s.beat > 0) addHarmonics(fBeat, s.beat);
    if (s.noise > 0) MixInto(b, PeriodicNoise(rng, s.noiseFreq, s.noiseQ, n), 0, s.noise);
    Normalize(b, 0.85);
    // The attack lies before the loop, so shaping it leaves the loop untouched.
    size_t a = std::min(kLoop, Samples(s.attack));
    for (size_t i = 0; i < a; ++i)
        b[i] *= static_cast<float>(0.5 - 0.5 * std::cos(kPi * static_cast<double>(i) / a));
    if (s.chiff > 0) {
        Buffer c = WhiteNoise(Samples(0.045), rng);
        BandPass(c, f * 3, 2.0);
        Multiply(c, AttackDecay(c.size(), 0.004, 0.012));
        MixInto(b, c, 0, s.chiff);
    }
    Instrument ins;
    ins.data = std::move(b);
    ins.pitch = f;
    ins.loopStart = kLoop;
    ins.loopLength = kLoop;
    ins.envelope = {{0, 64}, {2, 64}, {8, 0}};
    ins.sustain = 1;
    ins.fadeout = 1024;
    return ins;
}

// A resonance peak for shaping harmonic spectra.
double Peak(double f, double centre, double width) {
    double x = (f - centre) / width;
    return std::exp(-x * x);
}

Instrument Recorder() {
    SustainedSpec s;
    s.target = 587.33;
    s.harmonic = [](int h, double) {
        const double a[6] = {0, 1.0, 0.09, 0.13, 0.03, 0.035};
        return h < 6 ? a[h] : 0.0;
    };
    s.noise = 0.05;
    s.noiseFreq = 2400;
    s.noiseQ = 0.8;
    s.attack = 0.035;
    s.chiff = 0.25;
    s.seed = 11;
    Instrument i = Sustained(s);
    i.vibratoDepth = 3;
    i.vibratoRate = 12;
    i.vibratoSweep = 40;
    return i;
}

Instrument Shawm() {
    SustainedSpec s;
    s.target = 440.0;
    s.harmonic = [](int h, double f) {
        return std::pow(h, -0.55) * (0.35 + Peak(f, 1300, 500) + 0.6 * Peak(f, 2900, 700));
    };
    s.noise = 0.03;
    s.noiseFreq = 1800;
    s.attack = 0.02;
    s.beat = 0.12;
    s.seed = 12;
    Instrument i = Sustained(s);
    i.vibratoDepth = 2;
    i.vibratoRate = 10;
    i.vibratoSweep = 60;
    return i;
}

Instrument Trumpet() {
    SustainedSpec s;
    s.target = 523.25;
    s.harmonic = [](int h, double f) {
        return std::pow(h, 0.4) * std::exp(-h / 3.2) * (0.5 + Peak(f, 1500, 900));
    };
    s.noise = 0.015;
    s.attack = 0.025;
    s.seed = 13;
    Instrument i = Sustained(s);
    i.envelope = {{0, 64}, {3, 56}, {6, 52}, {12, 0}};
    i.sustain = 2;
    return i;
}

Instrument Drone() {
    SustainedSpec s;
    s.target = 146.83;
    s.harmonic = [](int h, double f) {
        return (1.0 / h) *
               (0.25 + Peak(f, 700, 250) + 0.7 * Peak(f, 1800, 500) + 0.3 * Peak(f, 3000, 600));
    };
    s.noise = 0.02;
    s.noiseFreq = 900;
    s.attack = 0.08;
    s.beat = 0.15;
    s.seed = 14;
    Instrument i = Sustained(s);
    i.envelope = {{0, 64}, {4, 64}, {16, 0}};
    return i;
}

Instrument Fiddle() {
    SustainedSpec s;
    s.target = 220.0;
    s.harmonic = [](int h, double f) {
        return (1.0 / h) *
               (0.3 + Peak(f, 500, 200) + 0.8 * Peak(f, 1500, 500) + 0.5 * Peak(f, 2600, 600));
    };
    s.noise = 0.06;
    s.noiseFreq = 3000;
    s.noiseQ = 0.6;
    s.attack = 0.09;
    s.seed = 15;
    Instrument i = Sustained(s);
    i.envelope = {{0, 48}, {3, 64}, {5, 60}, {14, 0}};
    i.sustain = 2;
    i.vibratoDepth = 4;
    i.vibratoRate = 14;
    i.vibratoSweep = 50;
    return i;
}

// Plucked strings: a pitch with a whole-sample delay, so the tuning is exact.
Instrument Plucked(double target, double seconds, double brightness, double decay, double body,
                   uint64_t seed) {
    Rng rng(seed);
    double delay = std::round(kRate / target - 0.5);
    double f = kRate / (delay + 0.5);
    Buffer b = Pluck(f, seconds, brightness, decay, rng);
    if (body > 0) {
        // The sound box: two broad resonances under the string.
        Buffer r1 = b, r2 = b;
        BandPass(r1, 260, 1.5);
        BandPass(r2, 520, 1.5);
        MixInto(b, r1, 0, body);
        MixInto(b, r2, 0, body * 0.6);
    }
    RemoveDc(b);
    FadeOut(b, 0.3);
    Normalize(b, 0.9);
    Instrument i;
    i.data = std::move(b);
    i.pitch = f;
    return i;
}

Instrument Bells() {
    Rng rng(16);
    const double f = 783.99;
    Buffer b = Modal({{f, 1.0, 1.4},
                      {f * 2.0, 0.35, 0.8},
                      {f * 3.0, 0.22, 0.5},
                      {f * 4.2, 0.14, 0.3},
                      {f * 5.4, 0.08, 0.2},
                      {f * 0.5, 0.12, 1.2}},
                     2.4, rng);
    FadeIn(b, 0.002);
    FadeOut(b, 0.3);
    Normalize(b, 0.9);
    Instrument i;
    i.data = std::move(b);
    i.pitch = f;
    return i;
}

Instrument Percussion(Buffer b) {
    RemoveDc(b);
    FadeOut(b, 0.05);
    Normalize(b, 0.9);
    Instrument i;
    i.data = std::move(b);
    return i;
}

Instrument Tabor() {
    // A small, high drum with a snare across its head.
    Rng rng(17);
    const double f = 210;
    const double ratios[7] = {1.0, 1.59, 2.14, 2.30, 2.65, 2.92, 3.16};
    std::vector<Mode> modes;
    for (int k = 0; k < 7; ++k)
        modes.push_back({f * ratios[k], 1.0 / (1 + k), 0.11 / (1 + 0.4 * k)});
    Buffer b = Modal(modes, 0.45, rng);
    Buffer snare = WhiteNoise(b.size(), rng);
    BandPass(snare, 3800, 0.7);
    Multiply(snare, AttackDecay(snare.size(), 0.001, 0.06));
    MixInto(b, snare, 0, 0.9);
    Buffer stick = WhiteNoise(Samples(0.003), rng);
    MixInto(b, stick, 0, 0.5);
    return Percussion(std::move(b));
}

Instrument Drum() {
    // A large, low field drum struck with a soft beater.
    Rng rng(18);
    Buffer b = Oscillator(Wave::Sine, Samples(0.9),
                          [](double t) { return 62 * (0.85 + 0.15 * std::exp(-t / 0.05)); });
    Multiply(b, AttackDecay(b.size(), 0.003, 0.28));
    Buffer modes =
        Modal({{62 * 1.59, 0.4, 0.15}, {62 * 2.14, 0.3, 0.1}, {62 * 2.65, 0.2, 0.07}}, 0.9, rng);
    MixInto(b, modes, 0, 1.0);
    Buffer beater = WhiteNoise(Samples(0.03), rng);
    LowPass(beater, 900);
    Multiply(beater, AttackDecay(beater.size(), 0.001, 0.008));
    MixInto(b, beater, 0, 0.8);
    return Percussion(std::move(b));
}

Instrument Jingles() {
    // A frame of small cymbals shaken once.
    Rng rng(19);
    Buffer b(Samples(0.4), 0.0f);
    for (int k = 0; k < 8; ++k) {
        double fq = rng.Range(5200, 9000);
        Buffer j = Modal({{fq, 1.0, rng.Range(0.06, 0.14)}, {fq * 1.37, 0.6, 0.05}}, 0.35, rng);
        MixInto(b, j, Samples(rng.Range(0.0, 0.018)), 0.3);
    }
    Buffer hiss = WhiteNoise(Samples(0.12), rng);
    HighPass(hiss, 6000);
    Multiply(hiss, AttackDecay(hiss.size(), 0.002, 0.03));
    MixInto(b, hiss, 0, 0.4);
    return Percussion(std::move(b));
}

}  // namespace

std::optional<Instrument> MakeInstrument(const std::string& recipe) {
    if (recipe == "recorder") return Recorder();
    if (recipe == "shawm") return Shawm();
    if (recipe == "trumpet") return Trumpet();
    if (recipe == "drone") return Drone();
    if (recipe == "fiddle") return Fiddle();
    if (recipe == "lute") return Plucked(196.0, 1.8, 0.45, 2.2, 0.5, 20);
    if (recipe == "harp") return Plucked(392.0, 2.2, 0.7, 3.0, 0.2, 21);
    if (recipe == "bells") return Bells();
    if (recipe == "tabor") return Tabor();
    if (recipe == "drum") return Drum();
    if (recipe == "jingles") return Jingles();
    return std::nullopt;
}

std::vector<std::string> InstrumentNames() {
    return {"recorder", "shawm", "trumpet", "drone", "fiddle", "lute",
            "harp",     "bells", "tabor",   "drum",  "jingles"};
}

}  // namespace cv::synth
