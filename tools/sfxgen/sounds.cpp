#include "sfxgen/sounds.h"

#include <algorithm>
#include <cmath>

namespace cv::synth {
namespace {

Buffer Silence(double seconds) {
    return Buffer(Samples(seconds), 0.0f);
}

// A glockenspiel-like bar with a resonator under it: the free bar's partials plus
// a strong fundamental.
Buffer Chime(double freq, double seconds, Rng& rng) {
    std::vector<Mode> modes = {
        {freq, 1.0, 0.9},           {freq * 2.0, 0.18, 0.5},    {freq * 2.756, 0.35, 0.25},
        {freq * 5.404, 0.18, 0.12}, {freq * 8.933, 0.08, 0.06},
    };
    Buffer b = Modal(modes, seconds, rng);
    // A soft mallet: a few milliseconds of attack.
    FadeIn(b, 0.002);
    return b;
}

Buffer MelTones1() {
    // A rising arpeggio of G major ending in a chord that rings out.
    Rng rng(101);
    Buffer out = Silence(1.9);
    const double g5 = 783.99, b5 = 987.77, d6 = 1174.66, g6 = 1567.98;
    const double notes[4] = {g5, b5, d6, g6};
    for (int i = 0; i < 4; ++i) MixInto(out, Chime(notes[i], 1.6, rng), Samples(0.11 * i), 0.55);
    MixInto(out, Chime(g5 * 0.5, 1.4, rng), Samples(0.33), 0.35);
    out = Reverb(out, 1.2, 0.35, 0.25, 0.3);
    FadeOut(out, 0.25);
    Normalize(out, 0.85);
    return out;
}

Buffer Thunder() {
    // A near strike: a ripping crack, then rolls of low rumble as the sound of the
    // channel's farther parts arrives, dying away over several seconds.
    Rng rng(202);
    const double len = 6.5;
    size_t n = Samples(len);
    Buffer out(n, 0.0f);

    Buffer crack = WhiteNoise(Samples(0.35), rng);
    HighPass(crack, 700);
    LowPass(crack, 5000);
    Buffer crackEnv = AttackDecay(crack.size(), 0.004, 0.05);
    // Crackle: the crack is a cluster of sharp sub-strokes.
    for (size_t i = 0; i < crackEnv.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        crackEnv[i] *=
            static_cast<float>(0.6 + 0.4 * std::sin(2 * kPi * 37 * t) * std::sin(2 * kPi * 11 * t));
    }
    Multiply(crack, crackEnv);
    MixInto(out, crack, Samples(0.05), 0.3);

    Buffer rumble = BrownNoise(n, rng);
    LowPass(rumble, 260, 0.8);
    Buffer body = WhiteNoise(n, rng);
    LowPass(body, 700);
    LowPass(body, 700);
    // Rolls: swells at irregular times, each weaker than the one before.
    std::vector<std::pair<double, double>> rolls = {{0.10, 1.0}, {0.55, 0.8}, {1.25, 0.95},
                                                    {2.10, 0.6}, {2.90, 0.5}, {3.90, 0.32},
                                                    {4.80, 0.2}};
    Buffer env(n, 0.0f);
    for (auto [at, level] : rolls) {
        double width = 0.35 + 0.3 * rng.Uniform();
        for (size_t i = 0; i < n; ++i) {
            double t = static_cast<double>(i) / kRate - at;
            if (t < -0.2) continue;
            double rise = t < 0 ? std::exp(-t * t / 0.004) : 1.0;
            double v = level * rise * std::exp(-std::max(0.0, t) / width);
            env[i] = std::max(env[i], static_cast<float>(v));
        }
    }
    for (size_t i = 0; i < n; ++i) {
        double fall = std::min(1.0, (len - static_cast<double>(i) / kRate) / 1.5);
        out[i] += static_cast<float>(env[i] * fall * (0.9 * rumble[i] + 0.25 * body[i]));
    }
    out = Reverb(out, 2.5, 0.6, 0.35, 0.0);
    RemoveDc(out);
    FadeOut(out, 0.8);
    Normalize(out, 0.89);
    return out;
}

Buffer Click() {
    // A small wooden tick: a hard, short knock on a thin board.
    Rng rng(301);
    Buffer b =
        Modal({{1850, 1.0, 0.012}, {3120, 0.6, 0.008}, {4700, 0.35, 0.005}, {900, 0.4, 0.015}},
              0.07, rng);
    Buffer hit = WhiteNoise(Samples(0.004), rng);
    HighPass(hit, 2000);
    MixInto(b, hit, 0, 0.4);
    FadeOut(b, 0.02);
    Normalize(b, 0.7);
    return b;
}

Buffer Select() {
    // Two quick plucks of a small harp string, a fifth apart.
    Rng rng(302);
    Buffer out = Silence(0.35);
    MixInto(out, Pluck(880.0, 0.3, 0.55, 0.5, rng), 0, 0.7);
    MixInto(out, Pluck(1318.5, 0.28, 0.55, 0.45, rng), Samples(0.055), 0.6);
    FadeOut(out, 0.1);
    Normalize(out, 0.7);
    return out;
}

Buffer MenuOpen() {
    // A harp flourish rising up a D major chord.
    Rng rng(303);
    Buffer out = Silence(0.75);
    const double notes[5] = {587.33, 739.99, 880.0, 1174.66, 1479.98};
    for (int i = 0; i < 5; ++i)
        MixInto(out, Pluck(notes[i], 0.6, 0.5, 0.9, rng), Samples(0.035 * i), 0.5);
    out = Reverb(out, 0.8, 0.4, 0.15, 0.0);
    FadeOut(out, 0.2);
    Normalize(out, 0.7);
    return out;
}

// One hoof striking turf: a dull low thump with a pitch drop, the soil's muffled
// crunch and a little grass.
Buffer Hoof(double weight, Rng& rng) {
    double f0 = 95 + 25 * rng.Uniform();
    Buffer thump = Oscillator(Wave::Sine, Samples(0.12),
                              [f0](double t) { return f0 * (0.55 + 0.45 * std::exp(-t / 0.02)); });
    Multiply(thump, AttackDecay(thump.size(), 0.002, 0.028));
    Buffer soil = WhiteNoise(Samples(0.09), rng);
    LowPass(soil, 480 + 200 * rng.Uniform(), 1.2);
    Multiply(soil, AttackDecay(soil.size(), 0.001, 0.02));
    Buffer grass = WhiteNoise(Samples(0.06), rng);
    BandPass(grass, 2800 + 1200 * rng.Uniform(), 0.8);
    Multiply(grass, AttackDecay(grass.size(), 0.003, 0.012));
    Buffer out = thump;
    MixInto(out, soil, 0, 1.6);
    MixInto(out, grass, Samples(0.002), 0.35);
    Gain(out, weight);
    RemoveDc(out);
    return out;
}

Buffer Gallop1() {
    // A four-beat gallop: hind left, hind right, fore left, fore right, then the
    // moment of suspension; the horse blows out once a stride, as horses do at the
    // gallop. Everything is laid onto a circular buffer, so the last sample flows
    // into the first and the loop has no seam.
    Rng rng(401);
    size_t n = Samples(kGallopStride * kGallopStrides);
    Buffer loop(n, 0.0f);
    const double beats[4] = {0.0, 0.075, 0.175, 0.245};
    const double weights[4] = {0.9, 1.0, 0.8, 0.95};
    // The seam falls at the end of the suspension, just before a stride begins.
    const double lead = 0.04;
    for (int s = 0; s < kGallopStrides; ++s) {
        double start = s * kGallopStride + lead;
        for (int b = 0; b < 4; ++b) {
            double jitter = 0.006 * rng.Bipolar();
            double w = weights[b] * (0.85 + 0.3 * rng.Uniform());
            MixCircular(loop, Hoof(w, rng), Samples(start + beats[b] + jitter), 1.0);
        }
        // The breath: a short, rough blow through the nostrils in the suspension.
        Buffer breath = WhiteNoise(Samples(0.16), rng);
        BandPass(breath, 900 + 200 * rng.Uniform(), 1.5);
        Multiply(breath, AttackDecay(breath.size(), 0.03, 0.04));
        RemoveDc(breath);
        MixCircular(loop, breath, Samples(start + 0.3), 0.22);
        // Harness and rings jingle on every landing of the fore legs.
        Buffer jingle = Modal({{4400 + 300 * rng.Uniform(), 1.0, 0.03},
                               {6100 + 400 * rng.Uniform(), 0.7, 0.02},
                               {5200, 0.4, 0.025}},
                              0.08, rng);
        MixCircular(loop, jingle, Samples(start + beats[2] + 0.01), 0.05);
    }
    Normalize(loop, 0.85);
    return loop;
}

// Short helpers for voices.
Formant F(double freq, double bw, double gain) {
    return {Constant(freq), bw, gain};
}
Formant FC(Curve freq, double bw, double gain) {
    return {std::move(freq), bw, gain};
}

Buffer Winny() {
    // A neigh: a high, quavering squeal that falls in pitch and breaks into a
    // pulsed, breathy whinny, with a low second voice under it (horses sound two
    // pitches at once), ending in a snort.
    Rng rng(501);
    const double len = 1.7;
    VoiceParams high;
    high.seconds = len;
    Curve base =
        Line({{0.0, 650}, {0.10, 1150}, {0.35, 1250}, {0.75, 980}, {1.15, 620}, {1.40, 480}});
    Curve rate = Line({{0.0, 9.0}, {0.8, 10.5}, {1.4, 8.0}});
    high.f0 = [base, rate](double t) {
        double depth = 0.05 + 0.07 * std::min(1.0, t / 0.6);
        return base(t) * (1 + depth * std::sin(2 * kPi * rate(t) * t));
    };
    Curve env = Line({{0.0, 0.0}, {0.06, 0.9}, {0.5, 1.0}, {1.0, 0.8}, {1.35, 0.35}, {1.5, 0.0}});
    high.amp = [env, rate](double t) {
        double trem = 1 - (0.25 + 0.5 * std::min(1.0, t / 1.0)) *
                              (0.5 + 0.5 * std::sin(2 * kPi * rate(t) * t + 1.2));
        return env(t) * trem;
    };
    high.breath = Line({{0.0, 0.3}, {0.8, 0.25}, {1.3, 0.6}, {1.5, 0.3}});
    high.jitter = 0.012;
    high.shimmer = 0.12;
    high.openQuotient = 0.5;
    high.formants = {FC(Line({{0.0, 1200}, {0.6, 1500}, {1.4, 1050}}), 220, 1.0),
                     FC(Line({{0.0, 2300}, {0.7, 2600}, {1.4, 2100}}), 300, 0.7),
                     F(3600, 450, 0.35), F(700, 180, 0.6)};
    Buffer out = Voice(high, rng);

    VoiceParams low;
    low.seconds = len;
    low.f0 = Line({{0.0, 210}, {0.6, 240}, {1.2, 170}, {1.5, 140}});
    low.amp = Line({{0.0, 0.0}, {0.1, 0.35}, {0.9, 0.3}, {1.3, 0.5}, {1.5, 0.0}});
    low.breath = Constant(0.3);
    low.jitter = 0.03;
    low.shimmer = 0.2;
    low.formants = {F(450, 150, 1.0), F(1100, 250, 0.5), F(2400, 400, 0.25)};
    MixInto(out, Voice(low, rng), 0, 0.5);

    // The snort: air blown hard through the nostrils.
    Buffer snort = WhiteNoise(Samples(0.22), rng);
    BandPass(snort, 750, 1.2);
    Buffer snortHi = WhiteNoise(snort.size(), rng);
    BandPass(snortHi, 2200, 1.0);
    MixInto(snort, snortHi, 0, 0.4);
    Multiply(snort, AttackDecay(snort.size(), 0.015, 0.06));
    MixInto(out, snort, Samples(1.45), 1.2);

    RemoveDc(out);
    out = Reverb(out, 0.6, 0.5, 0.12, 0.2);
    FadeOut(out, 0.12);
    Normalize(out, 0.8);
    return out;
}

// A steel plate (a piece of armour) struck: inharmonic modes, scaled per piece.
Buffer ArmourClank(double scale, double seconds, Rng& rng) {
    std::vector<Mode> modes;
    const double ratios[8] = {1.0, 1.71, 2.46, 2.93, 3.87, 4.61, 5.42, 6.9};
    for (int i = 0; i < 8; ++i) {
        double f = 520 * scale * ratios[i] * (1 + 0.02 * rng.Bipolar());
        modes.push_back(
            {f, 1.0 / (1 + 0.4 * i) * (0.6 + 0.4 * rng.Uniform()), 0.25 / (1 + 0.35 * i)});
    }
    Buffer b = Modal(modes, seconds, rng);
    Buffer strike = WhiteNoise(Samples(0.006), rng);
    HighPass(strike, 1500);
    MixInto(b, strike, 0, 0.8);
    return b;
}

Buffer BodyThump(double freq, double tau, Rng& rng) {
    Buffer t = Oscillator(Wave::Sine, Samples(tau * 6),
                          [freq](double x) { return freq * (0.6 + 0.4 * std::exp(-x / 0.03)); });
    Multiply(t, AttackDecay(t.size(), 0.002, tau));
    Buffer n = WhiteNoise(t.size(), rng);
    LowPass(n, 350, 1.0);
    Multiply(n, AttackDecay(n.size(), 0.001, tau * 0.6));
    MixInto(t, n, 0, 1.5);
    RemoveDc(t);
    return t;
}

Buffer MaleFall() {
    // A blow lands on an armoured man: the clang of the plate and the thump of the
    // body, and his short, forced grunt ("hngh!") as the breath is knocked out.
    Rng rng(601);
    Buffer out = Silence(0.75);
    MixInto(out, ArmourClank(1.0, 0.6, rng), 0, 0.3);
    MixInto(out, ArmourClank(1.37, 0.4, rng), Samples(0.012), 0.15);
    MixInto(out, BodyThump(85, 0.05, rng), 0, 0.8);

    VoiceParams v;
    v.seconds = 0.5;
    v.f0 = Line({{0.0, 150}, {0.05, 158}, {0.2, 128}, {0.33, 98}, {0.45, 72}});
    v.amp = Line({{0.0, 0.0}, {0.015, 1.0}, {0.12, 0.9}, {0.3, 0.55}, {0.42, 0.15}, {0.5, 0.0}});
    v.breath = Line({{0.0, 0.6}, {0.05, 0.25}, {0.3, 0.35}, {0.45, 0.8}});
    v.jitter = 0.025;
    v.shimmer = 0.15;
    v.openQuotient = 0.45;  // pressed, tense voice
    // The vowel of "uh", a little nasal at the close.
    v.formants = {FC(Line({{0.0, 560}, {0.3, 640}, {0.45, 420}}), 90, 1.0),
                  FC(Line({{0.0, 1100}, {0.3, 1190}, {0.45, 1000}}), 110, 0.6), F(2400, 160, 0.3),
                  F(3300, 250, 0.15)};
    MixInto(out, Voice(v, rng), Samples(0.03), 1.6);
    // Dry: the tiltyard is in the open, and a room's echo would flutter on the clank.
    FadeOut(out, 0.1);
    Normalize(out, 0.89);
    return out;
}

Buffer FemaleImpale() {
    // A woman's cry of pain: a sudden, rough "aah!" that jumps up, wavers and
    // breaks downward as the breath runs out.
    Rng rng(701);
    VoiceParams v;
    v.seconds = 1.15;
    Curve base = Line({{0.0, 380}, {0.06, 560}, {0.25, 600}, {0.6, 520}, {0.85, 430}, {1.05, 300}});
    v.f0 = [base](double t) {
        double vib = 0.025 * std::sin(2 * kPi * 6.2 * t) * std::min(1.0, t / 0.3);
        return base(t) * (1 + vib);
    };
    v.amp = Line({{0.0, 0.0}, {0.03, 1.0}, {0.6, 0.85}, {0.9, 0.5}, {1.05, 0.1}, {1.12, 0.0}});
    v.breath = Line({{0.0, 0.5}, {0.1, 0.2}, {0.8, 0.35}, {1.05, 0.7}});
    v.jitter = 0.02;
    v.shimmer = 0.12;
    v.openQuotient = 0.5;
    // "a" as in "father", brightening with the strain.
    v.formants = {FC(Line({{0.0, 820}, {0.2, 950}, {1.0, 850}}), 110, 1.0),
                  FC(Line({{0.0, 1300}, {0.2, 1500}, {1.0, 1350}}), 130, 0.8), F(2900, 200, 0.45),
                  F(3900, 280, 0.25), F(4900, 350, 0.12)};
    Buffer out = Voice(v, rng);
    out = Reverb(out, 0.6, 0.45, 0.12, 0.2);
    FadeOut(out, 0.15);
    Normalize(out, 0.85);
    return out;
}

Buffer ShieldHit() {
    // A lance shatters on a wooden shield: the heavy knock of the boards, the
    // crack and splintering of the shaft, and the pieces falling away.
    Rng rng(801);
    Buffer out = Silence(1.1);
    Buffer knock = Modal({{165, 1.0, 0.09},
                          {345, 0.8, 0.07},
                          {590, 0.7, 0.05},
                          {880, 0.5, 0.035},
                          {1320, 0.35, 0.025},
                          {2050, 0.2, 0.015}},
                         0.5, rng);
    MixInto(out, knock, 0, 0.9);
    MixInto(out, BodyThump(75, 0.06, rng), 0, 0.6);
    Buffer crack = WhiteNoise(Samples(0.05), rng);
    HighPass(crack, 700);
    Multiply(crack, AttackDecay(crack.size(), 0.001, 0.012));
    MixInto(out, crack, Samples(0.004), 1.0);
    // The splintering: many small cracks, densest at once, then thinning out.
    for (int i = 0; i < 90; ++i) {
        double t = 0.006 + 0.35 * std::pow(rng.Uniform(), 2.2);
        double f = rng.Range(1400, 6000);
        Buffer s = Modal({{f, 1.0, rng.Range(0.003, 0.012)}, {f * 1.53, 0.5, 0.004}}, 0.05, rng);
        Buffer grit = WhiteNoise(Samples(0.004), rng);
        HighPass(grit, 2500);
        MixInto(s, grit, 0, 0.6);
        MixInto(out, s, Samples(t), 0.45 * std::exp(-t / 0.18) * rng.Range(0.4, 1.0));
    }
    // Falling pieces of the shaft knock against each other and the ground.
    for (int i = 0; i < 9; ++i) {
        double t = rng.Range(0.25, 0.85);
        double f = rng.Range(700, 2400);
        Buffer p = Modal({{f, 1.0, 0.02}, {f * 2.3, 0.5, 0.01}, {f * 0.6, 0.4, 0.025}}, 0.1, rng);
        MixInto(out, p, Samples(t), 0.12 * rng.Range(0.5, 1.0));
    }
    RemoveDc(out);
    FadeOut(out, 0.15);
    Normalize(out, 0.89);
    return out;
}

Buffer MaleFloor() {
    // An armoured body hits the ground: a heavy, earthy thud, the plates clattering
    // as they land one after another, a small bounce, and the mail rings settling.
    Rng rng(901);
    Buffer out = Silence(1.1);
    MixInto(out, BodyThump(55, 0.11, rng), 0, 1.0);
    Buffer dirt = WhiteNoise(Samples(0.15), rng);
    BandPass(dirt, 1400, 0.7);
    Multiply(dirt, AttackDecay(dirt.size(), 0.002, 0.035));
    MixInto(out, dirt, 0, 0.35);
    MixInto(out, BodyThump(70, 0.05, rng), Samples(0.24), 0.35);  // the bounce
    for (int i = 0; i < 12; ++i) {
        double t = i == 0 ? 0.004 : 0.01 + 0.45 * std::pow(rng.Uniform(), 1.6);
        double level = (i == 0 ? 0.55 : 0.3) * std::exp(-t / 0.35) * rng.Range(0.5, 1.0);
        MixInto(out, ArmourClank(rng.Range(0.8, 1.9), 0.4, rng), Samples(t), level);
    }
    for (int i = 0; i < 40; ++i) {
        double t = rng.Range(0.02, 0.6);
        double f = rng.Range(4500, 8500);
        MixInto(out, Modal({{f, 1.0, 0.01}, {f * 1.4, 0.5, 0.008}}, 0.04, rng), Samples(t),
                0.05 * std::exp(-t / 0.4));
    }
    RemoveDc(out);
    FadeOut(out, 0.2);
    Normalize(out, 0.89);
    return out;
}

}  // namespace

const std::vector<SampleSet>& SampleSets() {
    static const std::vector<SampleSet> sets = {
        {"generic",
         {{"mel_tones1", MelTones1},
          {"thunder", Thunder},
          {"click", Click},
          {"select", Select},
          {"menuopen", MenuOpen}}},
        {"weather", {{"thunder", Thunder}}},
        {"combat",
         {{"gallop1", Gallop1},
          {"winny", Winny},
          {"shieldhit", ShieldHit},
          {"malefall", MaleFall},
          {"femaleimpale", FemaleImpale},
          {"malefloor", MaleFloor}}},
    };
    return sets;
}

const SampleSet* FindSampleSet(const std::string& name) {
    for (const SampleSet& s : SampleSets())
        if (name == s.name) return &s;
    return nullptr;
}

}  // namespace cv::synth
