#include "sfxgen/synth.h"

#include <algorithm>
#include <cmath>

namespace cv::synth {

size_t Samples(double seconds) {
    return seconds <= 0 ? 0 : static_cast<size_t>(std::lround(seconds * kRate));
}

uint32_t Rng::Next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return static_cast<uint32_t>((state_ * 0x2545F4914F6CDD1Dull) >> 32);
}

double Rng::Uniform() {
    return Next() / 4294967296.0;
}
double Rng::Bipolar() {
    return 2.0 * Uniform() - 1.0;
}

double Rng::Gauss() {
    // Sum of uniforms: cheap, bounded and good enough for noise and jitter.
    double s = 0;
    for (int i = 0; i < 6; ++i) s += Uniform();
    return (s - 3.0) * std::sqrt(2.0);
}

namespace {
// The filter kernels take their rate so that the oversampled voice can share them.
void SvfSet(double freq, double q, double rate, double& g, double& k, double& a1, double& a2,
            double& a3) {
    freq = std::clamp(freq, 1.0, rate * 0.49);
    g = std::tan(kPi * freq / rate);
    k = 1.0 / std::max(q, 0.05);
    a1 = 1.0 / (1.0 + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
}
}  // namespace

void Svf::Set(double freq, double q) {
    SvfSet(freq, q, kRate, g_, k_, a1_, a2_, a3_);
}

void Svf::Process(float in, float& low, float& band, float& high) {
    double v3 = in - ic2_;
    double v1 = a1_ * ic1_ + a2_ * v3;
    double v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
    ic1_ = 2 * v1 - ic1_;
    ic2_ = 2 * v2 - ic2_;
    low = static_cast<float>(v2);
    band = static_cast<float>(v1 * k_);  // unity gain at the centre
    high = static_cast<float>(in - k_ * v1 - v2);
}

float Svf::Low(float in) {
    float l, b, h;
    Process(in, l, b, h);
    return l;
}
float Svf::Band(float in) {
    float l, b, h;
    Process(in, l, b, h);
    return b;
}
float Svf::High(float in) {
    float l, b, h;
    Process(in, l, b, h);
    return h;
}

void OnePole::Set(double freq) {
    a_ = 1.0 - std::exp(-2.0 * kPi * freq / kRate);
}

float OnePole::Low(float in) {
    z_ += a_ * (in - z_);
    return static_cast<float>(z_);
}

Buffer WhiteNoise(size_t n, Rng& rng) {
    Buffer b(n);
    for (auto& s : b) s = static_cast<float>(rng.Bipolar());
    return b;
}

Buffer BrownNoise(size_t n, Rng& rng) {
    Buffer b(n);
    double z = 0;
    for (auto& s : b) {
        z = 0.995 * z + 0.1 * rng.Bipolar();
        s = static_cast<float>(z);
    }
    RemoveDc(b);
    Normalize(b, 1.0);
    return b;
}

namespace {
// Polynomial band-limited step: removes most of the aliasing of hard edges.
double PolyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}
}  // namespace

Buffer Oscillator(Wave wave, size_t n, const Curve& freq) {
    Buffer b(n);
    double phase = 0;
    double tri = 0;
    for (size_t i = 0; i < n; ++i) {
        double dt = std::clamp(freq(static_cast<double>(i) / kRate) / kRate, 0.0, 0.49);
        double v = 0;
        switch (wave) {
            case Wave::Sine:
                v = std::sin(2 * kPi * phase);
                break;
            case Wave::Saw:
                v = 2 * phase - 1 - PolyBlep(phase, dt);
                break;
            case Wave::Square:
            case Wave::Triangle: {
                v = phase < 0.5 ? 1.0 : -1.0;
                v += PolyBlep(phase, dt);
                v -= PolyBlep(std::fmod(phase + 0.5, 1.0), dt);
                if (wave == Wave::Triangle) {
                    // Leaky integration of the square gives a band-limited triangle.
                    tri = dt * 4 * v + (1 - dt * 0.5) * tri;
                    v = tri;
                }
                break;
            }
        }
        b[i] = static_cast<float>(v);
        phase += dt;
        if (phase >= 1.0) phase -= 1.0;
    }
    return b;
}

Buffer Exponential(size_t n, double tau) {
    Buffer b(n);
    double k = std::exp(-1.0 / (tau * kRate));
    double v = 1.0;
    for (auto& s : b) {
        s = static_cast<float>(v);
        v *= k;
    }
    return b;
}

Buffer AttackDecay(size_t n, double attack, double tau) {
    Buffer b(n);
    size_t a = Samples(attack);
    double k = std::exp(-1.0 / (tau * kRate));
    double v = 1.0;
    for (size_t i = 0; i < n; ++i) {
        if (i < a) {
            b[i] = static_cast<float>(static_cast<double>(i) / a);
        } else {
            b[i] = static_cast<float>(v);
            v *= k;
        }
    }
    return b;
}

void Multiply(Buffer& x, const Buffer& env) {
    for (size_t i = 0; i < x.size(); ++i) x[i] *= i < env.size() ? env[i] : 0.0f;
}

void Gain(Buffer& x, double g) {
    for (auto& s : x) s = static_cast<float>(s * g);
}

void ApplyCurve(Buffer& x, const Curve& gain) {
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(x[i] * gain(static_cast<double>(i) / kRate));
}

void FadeIn(Buffer& x, double seconds) {
    size_t n = std::min(x.size(), Samples(seconds));
    for (size_t i = 0; i < n; ++i) x[i] *= static_cast<float>(i) / n;
}

void FadeOut(Buffer& x, double seconds) {
    size_t n = std::min(x.size(), Samples(seconds));
    for (size_t i = 0; i < n; ++i) x[x.size() - 1 - i] *= static_cast<float>(i) / n;
}

void MixInto(Buffer& dst, const Buffer& src, size_t at, double gain) {
    if (dst.size() < at + src.size()) dst.resize(at + src.size(), 0.0f);
    for (size_t i = 0; i < src.size(); ++i) dst[at + i] += static_cast<float>(src[i] * gain);
}

void MixCircular(Buffer& dst, const Buffer& src, size_t at, double gain) {
    if (dst.empty()) return;
    for (size_t i = 0; i < src.size(); ++i)
        dst[(at + i) % dst.size()] += static_cast<float>(src[i] * gain);
}

void LowPass(Buffer& x, double freq, double q) {
    Svf f;
    f.Set(freq, q);
    for (auto& s : x) s = f.Low(s);
}

void HighPass(Buffer& x, double freq, double q) {
    Svf f;
    f.Set(freq, q);
    for (auto& s : x) s = f.High(s);
}

void BandPass(Buffer& x, double freq, double q) {
    Svf f;
    f.Set(freq, q);
    for (auto& s : x) s = f.Band(s);
}

void SweepLowPass(Buffer& x, const Curve& freq, double q) {
    Svf f;
    for (size_t i = 0; i < x.size(); ++i) {
        f.Set(freq(static_cast<double>(i) / kRate), q);
        x[i] = f.Low(x[i]);
    }
}

void SweepBandPass(Buffer& x, const Curve& freq, double q) {
    Svf f;
    for (size_t i = 0; i < x.size(); ++i) {
        f.Set(freq(static_cast<double>(i) / kRate), q);
        x[i] = f.Band(x[i]);
    }
}

Buffer Modal(const std::vector<Mode>& modes, double seconds, Rng& rng) {
    Buffer b(Samples(seconds), 0.0f);
    for (const Mode& m : modes) {
        if (m.freq <= 0 || m.freq >= kRate * 0.48) continue;
        // A recursive damped sinusoid: two multiplies a sample, no drift.
        double phase = rng.Uniform() * 0.5 * kPi;
        double w = 2 * kPi * m.freq / kRate;
        double r = std::exp(-1.0 / (m.decay * kRate));
        double c = 2 * r * std::cos(w);
        double y1 = m.amp * std::sin(phase);
        double y0 = m.amp * r * std::sin(phase + w);
        for (size_t i = 0; i < b.size(); ++i) {
            b[i] += static_cast<float>(y1);
            double y2 = c * y0 - r * r * y1;
            y1 = y0;
            y0 = y2;
            if (std::fabs(y1) < 1e-7 && std::fabs(y0) < 1e-7) break;
        }
    }
    // Modes still ringing at the end must not stop with a click.
    FadeOut(b, std::min(0.04, seconds * 0.25));
    return b;
}

Buffer Pluck(double freq, double seconds, double brightness, double decay, Rng& rng) {
    // The two-point average adds half a sample of delay; the rest is whole samples,
    // so the pitch is kRate / (delay + 0.5). Callers that need exact tuning (the
    // instruments) choose a frequency whose delay is whole.
    size_t delay = std::max<size_t>(2, static_cast<size_t>(std::lround(kRate / freq - 0.5)));
    double rho = std::pow(10.0, -3.0 / (decay * freq));
    std::vector<double> line(delay);
    OnePole colour(200 + 9000 * brightness * brightness);
    for (auto& v : line) v = colour.Low(static_cast<float>(rng.Bipolar()));
    double mean = 0;
    for (double v : line) mean += v;
    mean /= static_cast<double>(delay);
    for (auto& v : line) v -= mean;
    Buffer b(Samples(seconds));
    size_t pos = 0;
    double prev = line[delay - 1];
    for (size_t i = 0; i < b.size(); ++i) {
        double cur = line[pos];
        b[i] = static_cast<float>(cur);
        double next = rho * 0.5 * (cur + prev);
        prev = cur;
        line[pos] = next;
        pos = (pos + 1) % delay;
    }
    return b;
}

Buffer Voice(const VoiceParams& p, Rng& rng) {
    // Rendered at twice the rate and decimated: high voices (a horse's squeal) would
    // otherwise fold their upper harmonics back down.
    constexpr int kOver = 2;
    const double rate = static_cast<double>(kRate) * kOver;
    size_t n = Samples(p.seconds) * kOver;
    struct State {
        double g, k, a1, a2, a3, ic1 = 0, ic2 = 0;
    };
    std::vector<State> fs(p.formants.size());
    Buffer out(Samples(p.seconds), 0.0f);
    double phase = 0;
    double periodJitter = 0, periodShimmer = 1;
    double prevFlow = 0;
    OnePole breathColour(3000);
    double lp1 = 0, lp2 = 0;  // decimation low-pass (two one-poles at ~8 kHz, rate 2x)
    const double lpA = 1.0 - std::exp(-2.0 * kPi * 8000.0 / rate);
    for (size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / rate;
        double f0 = std::max(20.0, p.f0(t) * (1 + periodJitter));
        phase += f0 / rate;
        if (phase >= 1.0) {
            phase -= 1.0;
            periodJitter = p.jitter * rng.Gauss();
            periodShimmer = 1 + p.shimmer * rng.Gauss();
        }
        // Rosenberg glottal flow; its derivative is the radiated excitation.
        double oq = p.openQuotient, tp = oq * 0.66, tn = oq - tp;
        double flow = 0;
        if (phase < tp)
            flow = 0.5 * (1 - std::cos(kPi * phase / tp));
        else if (phase < oq)
            flow = std::cos(kPi * (phase - tp) / (2 * tn));
        double exc = (flow - prevFlow) * rate / (f0 * 8.0);
        prevFlow = flow;
        double a = std::max(0.0, p.amp(t));
        double br = p.breath ? std::max(0.0, p.breath(t)) : 0.0;
        // Aspiration is strongest while the glottis is open.
        double noise =
            breathColour.Low(static_cast<float>(rng.Bipolar())) * br * (0.4 + 0.6 * flow);
        double src = a * (exc * periodShimmer + noise * 2.0);
        double y = 0;
        for (size_t k = 0; k < fs.size(); ++k) {
            State& s = fs[k];
            const Formant& f = p.formants[k];
            double fc = f.freq(t);
            SvfSet(fc, fc / std::max(10.0, f.bandwidth), rate, s.g, s.k, s.a1, s.a2, s.a3);
            double v3 = src - s.ic2;
            double v1 = s.a1 * s.ic1 + s.a2 * v3;
            double v2 = s.ic2 + s.a2 * s.ic1 + s.a3 * v3;
            s.ic1 = 2 * v1 - s.ic1;
            s.ic2 = 2 * v2 - s.ic2;
            y += v1 * s.k * f.gain;
        }
        lp1 += lpA * (y - lp1);
        lp2 += lpA * (lp1 - lp2);
        if (i % kOver == 0 && i / kOver < out.size()) out[i / kOver] = static_cast<float>(lp2);
    }
    RemoveDc(out);
    return out;
}

Buffer Reverb(const Buffer& x, double roomSeconds, double damping, double wet, double tail) {
    const double combMs[4] = {29.7, 37.1, 41.1, 43.7};
    const double apMs[2] = {5.0, 1.7};
    Buffer out(x.size() + Samples(tail), 0.0f);
    Buffer acc(out.size(), 0.0f);
    for (double ms : combMs) {
        size_t d = Samples(ms / 1000.0);
        double g = std::pow(10.0, -3.0 * (ms / 1000.0) / roomSeconds);
        std::vector<double> line(d, 0.0);
        size_t pos = 0;
        double lp = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            double in = i < x.size() ? x[i] : 0.0;
            double y = line[pos];
            lp = y * (1 - damping) + lp * damping;
            line[pos] = in + g * lp;
            pos = (pos + 1) % d;
            acc[i] += static_cast<float>(y * 0.25);
        }
    }
    for (double ms : apMs) {
        size_t d = Samples(ms / 1000.0);
        std::vector<double> line(d, 0.0);
        size_t pos = 0;
        for (auto& s : acc) {
            double buf = line[pos];
            double y = -0.7 * s + buf;
            line[pos] = s + 0.7 * buf;
            pos = (pos + 1) % d;
            s = static_cast<float>(y);
        }
    }
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<float>((i < x.size() ? x[i] : 0.0f) + wet * acc[i]);
    return out;
}

float Peak(const Buffer& x) {
    float p = 0;
    for (float s : x) p = std::max(p, std::fabs(s));
    return p;
}

double Rms(const Buffer& x) {
    if (x.empty()) return 0;
    double s = 0;
    for (float v : x) s += static_cast<double>(v) * v;
    return std::sqrt(s / static_cast<double>(x.size()));
}

void Normalize(Buffer& x, double peak) {
    float p = Peak(x);
    if (p > 0) Gain(x, peak / p);
}

void RemoveDc(Buffer& x) {
    // A 15 Hz one-pole high-pass run forward: removes offsets, keeps every thud.
    double a = std::exp(-2.0 * kPi * 15.0 / kRate);
    double px = 0, py = 0;
    for (auto& s : x) {
        double y = s - px + a * py;
        px = s;
        py = y;
        s = static_cast<float>(y);
    }
}

Curve Line(std::vector<std::pair<double, double>> points) {
    std::sort(points.begin(), points.end());
    return [points](double t) {
        if (points.empty()) return 0.0;
        if (t <= points.front().first) return points.front().second;
        for (size_t i = 1; i < points.size(); ++i) {
            if (t <= points[i].first) {
                auto [t0, v0] = points[i - 1];
                auto [t1, v1] = points[i];
                double u = t1 > t0 ? (t - t0) / (t1 - t0) : 1.0;
                return v0 + (v1 - v0) * u;
            }
        }
        return points.back().second;
    };
}

}  // namespace cv::synth
