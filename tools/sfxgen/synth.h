// Small deterministic synthesizer for the game's sound effects and the instrument
// samples of its music: noise, oscillators, filters, envelopes, formant voices,
// plucked strings (Karplus-Strong) and struck bodies (sums of damped modes). All
// signals are float mono at kRate; every random choice comes from a seeded Rng so
// the same source always gives the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace cv::synth {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

using Buffer = std::vector<float>;
// A control curve over time in seconds.
using Curve = std::function<double(double)>;

size_t Samples(double seconds);

// xorshift64*: small, fast and identical on every platform.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed ? seed : 0x9E3779B97F4A7C15ull) {}
    uint32_t Next();
    double Uniform();  // [0, 1)
    double Bipolar();  // [-1, 1)
    double Range(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
    double Gauss();  // mean 0, deviation 1

private:
    uint64_t state_;
};

// Topology-preserving state-variable filter: stable under per-sample changes of
// cutoff, so formants and sweeps can move freely.
class Svf {
public:
    void Set(double freq, double q);
    // Returns lowpass, bandpass (unity peak gain) and highpass of one input sample.
    void Process(float in, float& low, float& band, float& high);
    float Low(float in);
    float Band(float in);
    float High(float in);

private:
    double g_ = 0, k_ = 1, a1_ = 0, a2_ = 0, a3_ = 0;
    double ic1_ = 0, ic2_ = 0;
};

class OnePole {
public:
    explicit OnePole(double freq = 1000) { Set(freq); }
    void Set(double freq);
    float Low(float in);
    float High(float in) { return in - Low(in); }

private:
    double a_ = 0, z_ = 0;
};

// Generators.
Buffer WhiteNoise(size_t n, Rng& rng);
Buffer BrownNoise(size_t n, Rng& rng);  // integrated white noise, DC-free, unit-ish peak
// Band-limited oscillators driven by a frequency curve; phase is kept continuous.
enum class Wave { Sine, Saw, Square, Triangle };
Buffer Oscillator(Wave wave, size_t n, const Curve& freq);

// Shaping.
Buffer Exponential(size_t n, double tau);  // e^(-t/tau)
// Attack-decay: linear rise over attack seconds, then e^(-t/tau).
Buffer AttackDecay(size_t n, double attack, double tau);
void Multiply(Buffer& x, const Buffer& env);
void Gain(Buffer& x, double g);
void ApplyCurve(Buffer& x, const Curve& gain);
void FadeIn(Buffer& x, double seconds);
void FadeOut(Buffer& x, double seconds);
// Adds src * gain into dst from sample `at`, growing dst when needed.
void MixInto(Buffer& dst, const Buffer& src, size_t at, double gain = 1.0);
// The same, wrapping around the end of dst: for loops whose seam must not show.
void MixCircular(Buffer& dst, const Buffer& src, size_t at, double gain = 1.0);

// Filters over a whole buffer.
void LowPass(Buffer& x, double freq, double q = 0.707);
void HighPass(Buffer& x, double freq, double q = 0.707);
void BandPass(Buffer& x, double freq, double q);
void SweepLowPass(Buffer& x, const Curve& freq, double q = 0.707);
void SweepBandPass(Buffer& x, const Curve& freq, double q);

// One damped mode of a struck body.
struct Mode {
    double freq;   // Hz
    double amp;    // relative
    double decay;  // seconds to fall by e
};
// A struck body: the modes excited by an impulse (with a random phase each, so
// several strikes of one body do not sound identical).
Buffer Modal(const std::vector<Mode>& modes, double seconds, Rng& rng);
// Karplus-Strong plucked string: brightness 0..1 sets the excitation's colour, decay
// the seconds to fall by 60 dB at this pitch.
Buffer Pluck(double freq, double seconds, double brightness, double decay, Rng& rng);

// A voice: a glottal pulse train (plus aspiration) through parallel formants.
struct Formant {
    Curve freq;
    double bandwidth;  // Hz
    double gain;
};
struct VoiceParams {
    double seconds = 0.5;
    Curve f0;                   // Hz over time
    Curve amp;                  // 0..1 over time
    Curve breath;               // aspiration level 0..1 over time
    double jitter = 0.01;       // random pitch wobble, fraction
    double shimmer = 0.05;      // random amplitude wobble per period, fraction
    double openQuotient = 0.6;  // glottal open phase, fraction of a period
    std::vector<Formant> formants;
};
Buffer Voice(const VoiceParams& p, Rng& rng);

// A small Schroeder reverberator (four combs, two all-passes); returns dry + wet
// and lengthens the buffer by tail seconds.
Buffer Reverb(const Buffer& x, double roomSeconds, double damping, double wet, double tail);

// Levels.
float Peak(const Buffer& x);
double Rms(const Buffer& x);
void Normalize(Buffer& x, double peak);
void RemoveDc(Buffer& x);

// Piecewise-linear curve through (time, value) points, flat outside them.
Curve Line(std::vector<std::pair<double, double>> points);
inline Curve Constant(double v) {
    return [v](double) { return v; };
}

}  // namespace cv::synth
