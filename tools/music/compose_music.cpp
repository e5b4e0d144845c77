// Composes and renders the background loop of "Korvandel vIvazod": 140 BPM, A minor, 32 bars.
// Everything is synthesised here; the only randomness comes from fixed-seed generators, so every run
// writes the same WAV.
#include "music_dsp.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace
{

using music::PI;

constexpr int SAMPLE_RATE = 44100;
constexpr int BPM = 140;
constexpr long STEP_FRAMES = SAMPLE_RATE * 60L / (BPM * 4L); // one sixteenth note
constexpr int STEPS_PER_BAR = 16;
constexpr long BAR_FRAMES = STEP_FRAMES * STEPS_PER_BAR;
constexpr int BAR_COUNT = 32;
constexpr long TOTAL_FRAMES = BAR_FRAMES * BAR_COUNT;
static_assert(SAMPLE_RATE * 60L % (BPM * 4L) == 0, "a sixteenth must be a whole number of frames");

// lame's encode comes out 0.45 dB quieter than its input (measured with both lame --decode and mpg123),
// so the render aims that much higher and the MP3 the game plays lands on -16 LUFS.
constexpr double ENCODER_GAIN_DB = -0.45;
constexpr double TARGET_LUFS = -16.0 - ENCODER_GAIN_DB;
constexpr double CEILING_DBTP = -1.2; // a little under -1 so the MP3 decode stays near -1 dBTP

// ---------------------------------------------------------------- small building blocks

struct Rng
{
    uint32_t state;
};

inline double NextBipolar(Rng &rng)
{
    // xorshift32: tiny, and identical on every platform.
    rng.state ^= rng.state << 13;
    rng.state ^= rng.state >> 17;
    rng.state ^= rng.state << 5;
    return static_cast<double>(rng.state) / 2147483648.0 - 1.0;
}

inline double MidiToHz(double note)
{
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

inline double PolyBlep(double t, double dt)
{
    if (t < dt)
    {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt)
    {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// Band-limited oscillators keep the high synth notes free of aliasing hash.
inline double Saw(double phase, double dt)
{
    return 2.0 * phase - 1.0 - PolyBlep(phase, dt);
}

inline double Pulse(double phase, double dt, double width)
{
    double shifted = phase + 1.0 - width;
    shifted -= std::floor(shifted);
    return (phase < width ? 1.0 : -1.0) + PolyBlep(phase, dt) - PolyBlep(shifted, dt);
}

inline void Advance(double &phase, double dt)
{
    phase += dt;
    phase -= std::floor(phase);
}

struct Svf
{
    double ic1 = 0.0, ic2 = 0.0;
};

struct SvfOut
{
    double low, band, high;
};

// Trapezoidal state-variable filter: stays stable while the cutoff is swept every sample.
inline SvfOut SvfTick(Svf &s, double x, double cutoff, double q)
{
    const double g = std::tan(PI * std::clamp(cutoff, 10.0, 0.45 * SAMPLE_RATE) / SAMPLE_RATE);
    const double k = 1.0 / q;
    const double a1 = 1.0 / (1.0 + g * (g + k));
    const double a2 = g * a1;
    const double a3 = g * a2;
    const double v3 = x - s.ic2;
    const double v1 = a1 * s.ic1 + a2 * v3;
    const double v2 = s.ic2 + a2 * s.ic1 + a3 * v3;
    s.ic1 = 2.0 * v1 - s.ic1;
    s.ic2 = 2.0 * v2 - s.ic2;
    return {v2, v1, x - k * v1 - v2};
}

// Attack/decay/sustain with a release after noteOff; the 1 ms minimum attack avoids clicks.
inline double Adsr(double t, double noteOff, double attack, double decay, double sustain, double release)
{
    attack = std::max(attack, 0.001);
    auto held = [&](double u)
    {
        if (u < attack)
        {
            return u / attack;
        }
        return sustain + (1.0 - sustain) * std::exp(-(u - attack) / decay);
    };
    if (t < noteOff)
    {
        return held(t);
    }
    return held(noteOff) * std::exp(-(t - noteOff) / release);
}

inline void PanGains(double pan, double &gl, double &gr)
{
    const double angle = (pan + 1.0) * 0.25 * PI;
    gl = std::cos(angle) * std::sqrt(2.0);
    gr = std::sin(angle) * std::sqrt(2.0);
}

struct Bus
{
    std::vector<float> l, r;
};

Bus MakeBus()
{
    return Bus{std::vector<float>(TOTAL_FRAMES, 0.0f), std::vector<float>(TOTAL_FRAMES, 0.0f)};
}

// Notes are written modulo the loop length, so a tail that runs past the last bar sounds at the start.
inline void Add(Bus &b, long pos, double l, double r)
{
    const long i = ((pos % TOTAL_FRAMES) + TOTAL_FRAMES) % TOTAL_FRAMES;
    b.l[i] += static_cast<float>(l);
    b.r[i] += static_cast<float>(r);
}

inline long Frames(double seconds)
{
    return static_cast<long>(seconds * SAMPLE_RATE);
}

// ---------------------------------------------------------------- instruments

void RenderKick(Bus &b, long pos, double vel)
{
    const long len = Frames(0.42);
    double phase = 0.0;
    for (long i = 0; i < len; ++i)
    {
        const double t = static_cast<double>(i) / SAMPLE_RATE;
        const double freq = 46.0 + 140.0 * std::exp(-t / 0.028) + 40.0 * std::exp(-t / 0.004);
        phase += freq / SAMPLE_RATE;
        const double amp =
            std::min(1.0, t / 0.0015) * std::exp(-t / 0.19) * (t < 0.36 ? 1.0 : (0.42 - t) / 0.06);
        const double body = std::sin(2.0 * PI * phase) * amp;
        const double shaped = std::tanh(1.6 * body) / std::tanh(1.6);
        Add(b, pos + i, shaped * vel, shaped * vel);
    }
}

void RenderSnare(Bus &b, long pos, double vel, uint32_t seed)
{
    Rng rng{seed * 2654435761u + 17u};
    Svf hp, bp, lp;
    const long len = Frames(0.32);
    double phase = 0.0;
    for (long i = 0; i < len; ++i)
    {
        const double t = static_cast<double>(i) / SAMPLE_RATE;
        phase += 182.0 * (1.0 + 0.35 * std::exp(-t / 0.012)) / SAMPLE_RATE;
        const double attack = std::min(1.0, t / 0.001);
        const double body = std::sin(2.0 * PI * phase) * std::exp(-t / 0.055);
        const double n = NextBipolar(rng);
        const double rattle = SvfTick(hp, n, 1400.0, 0.7).high;
        const double ring = SvfTick(bp, n, 4200.0, 1.5).band;
        const double noise = SvfTick(lp, 0.75 * rattle + 0.5 * ring, 9000.0, 0.7).low * std::exp(-t / 0.11);
        const double fade = t < 0.28 ? 1.0 : (0.32 - t) / 0.04;
        const double s = (0.8 * body + 0.9 * noise) * attack * fade * vel;
        Add(b, pos + i, s, s);
    }
}

void RenderHat(Bus &b, long pos, double vel, double decay, double pan, uint32_t seed)
{
    Rng rng{seed * 747796405u + 2891336453u};
    Svf hp, bp, lp;
    const long len = Frames(decay * 6.0);
    double gl = 0.0, gr = 0.0;
    PanGains(pan, gl, gr);
    for (long i = 0; i < len; ++i)
    {
        const double t = static_cast<double>(i) / SAMPLE_RATE;
        const double n = NextBipolar(rng);
        const double air = SvfTick(hp, n, 7800.0, 0.8).high;
        const double sheen = SvfTick(bp, n, 10500.0, 2.0).band;
        const double env =
            std::min(1.0, t / 0.0008) * std::exp(-t / decay) * (1.0 - static_cast<double>(i) / len);
        // Roll off the top octave: it only adds hiss and is where MP3 spends bits worst.
        const double s = SvfTick(lp, 0.7 * air + 0.5 * sheen, 12500.0, 0.7).low * env * vel;
        Add(b, pos + i, s * gl, s * gr);
    }
}

void RenderCrash(Bus &b, long pos, double vel, uint32_t seed)
{
    Rng rngL{seed * 2246822519u + 3u}, rngR{seed * 3266489917u + 7u};
    Svf hpL, hpR, bpL, bpR, lpL, lpR;
    const long len = Frames(2.2);
    for (long i = 0; i < len; ++i)
    {
        const double t = static_cast<double>(i) / SAMPLE_RATE;
        const double env =
            std::min(1.0, t / 0.001) * std::exp(-t / 0.55) * (1.0 - static_cast<double>(i) / len);
        const double nl = NextBipolar(rngL), nr = NextBipolar(rngR);
        const double l =
            SvfTick(lpL, SvfTick(hpL, nl, 4500.0, 0.7).high + 0.6 * SvfTick(bpL, nl, 7200.0, 3.0).band,
                    11000.0, 0.7)
                .low;
        const double r =
            SvfTick(lpR, SvfTick(hpR, nr, 4500.0, 0.7).high + 0.6 * SvfTick(bpR, nr, 7400.0, 3.0).band,
                    11000.0, 0.7)
                .low;
        Add(b, pos + i, l * env * vel, r * env * vel);
    }
}

// Rising filtered noise that pulls the ear into the next section.
void RenderRiser(Bus &b, long pos, long len, double vel, uint32_t seed)
{
    Rng rngL{seed + 11u}, rngR{seed + 977u};
    Svf fl, fr;
    for (long i = 0; i < len; ++i)
    {
        const double u = static_cast<double>(i) / len;
        const double cutoff = 350.0 * std::pow(30.0, u);
        const double env = u * u * std::min(1.0, (1.0 - u) / 0.01);
        const double l = SvfTick(fl, NextBipolar(rngL), cutoff, 2.5).band;
        const double r = SvfTick(fr, NextBipolar(rngR), cutoff, 2.5).band;
        Add(b, pos + i, l * env * vel, r * env * vel);
    }
}

struct BassTone
{
    double cutoff;   // resting cutoff in Hz
    double envDepth; // extra cutoff at the note's start
    double gate;     // held part of the note in seconds
};

void RenderBass(Bus &b, long pos, int note, double vel, BassTone tone)
{
    const double freq = MidiToHz(note);
    const double dt = freq / SAMPLE_RATE;
    const double release = 0.03;
    const long len = Frames(tone.gate + release * 6.0);
    double phase = 0.0;
    Svf filter;
    for (long i = 0; i < len; ++i)
    {
        const double t = static_cast<double>(i) / SAMPLE_RATE;
        const double saw = Saw(phase, dt);
        const double sub = std::sin(2.0 * PI * phase);
        Advance(phase, dt);
        const double cutoff = tone.cutoff + tone.envDepth * std::exp(-t / 0.07);
        const double filtered = SvfTick(filter, saw, cutoff, 1.6).low;
        const double amp =
            Adsr(t, tone.gate, 0.002, 0.12, 0.75, release) * (1.0 - static_cast<double>(i) / len);
        const double s = std::tanh(1.3 * (0.8 * filtered + 0.55 * sub)) * amp * vel;
        Add(b, pos + i, s, s);
    }
}

void RenderLead(Bus &b, long pos, long lenFrames, int note, double vel, double brightness)
{
    const double freq = MidiToHz(note);
    const double gate = static_cast<double>(lenFrames) / SAMPLE_RATE * 0.92;
    const double release = 0.14;
    const long len = lenFrames + Frames(release * 6.0);
    double p1 = 0.0, p2 = 0.37, p3 = 0.71, vibPhase = 0.0;
    Svf filter;
    for (long i = 0; i < len; ++i)
    {
        const double t = static_cast<double>(i) / SAMPLE_RATE;
        // Vibrato eases in on held notes only, so fast runs stay crisp.
        const double vibDepth = 0.16 * std::clamp((t - 0.18) / 0.25, 0.0, 1.0);
        const double bend = vibDepth * std::sin(2.0 * PI * vibPhase);
        vibPhase += 5.6 / SAMPLE_RATE;
        const double f = freq * std::pow(2.0, bend / 12.0);
        const double d1 = f * 1.0041 / SAMPLE_RATE, d2 = f * 0.9959 / SAMPLE_RATE, d3 = f * 0.5 / SAMPLE_RATE;
        const double osc = 0.5 * Saw(p1, d1) + 0.5 * Saw(p2, d2) + 0.35 * Pulse(p3, d3, 0.5);
        Advance(p1, d1);
        Advance(p2, d2);
        Advance(p3, d3);
        const double cutoff = (1100.0 + 3800.0 * std::exp(-t / 0.22)) * brightness;
        const double filtered = SvfTick(filter, osc, cutoff, 1.3).low;
        const double amp = Adsr(t, gate, 0.004, 0.2, 0.72, release) * (1.0 - static_cast<double>(i) / len);
        const double s = filtered * amp * vel;
        Add(b, pos + i, s, s);
    }
}

void RenderArp(Bus &b, long pos, int note, double vel, double pan, double cutoffScale)
{
    const double freq = MidiToHz(note);
    const double dt = freq / SAMPLE_RATE;
    const long len = Frames(0.42);
    double phase = 0.0;
    Svf filter;
    double gl = 0.0, gr = 0.0;
    PanGains(pan, gl, gr);
    for (long i = 0; i < len; ++i)
    {
        const double t = static_cast<double>(i) / SAMPLE_RATE;
        const double osc = Pulse(phase, dt, 0.3);
        Advance(phase, dt);
        const double env = std::exp(-t / 0.075);
        const double cutoff = (1200.0 + 4200.0 * env) * cutoffScale;
        const double filtered = SvfTick(filter, osc, cutoff, 2.0).low;
        const double amp = std::min(1.0, t / 0.0015) * env * (1.0 - static_cast<double>(i) / len);
        const double s = filtered * amp * vel;
        Add(b, pos + i, s * gl, s * gr);
    }
}

void RenderPadNote(Bus &b, long pos, long lenFrames, int note, double vel, double cutoff, uint32_t seed)
{
    const double freq = MidiToHz(note);
    const double gate = static_cast<double>(lenFrames) / SAMPLE_RATE;
    const double release = 0.45;
    const long len = lenFrames + Frames(release * 6.0);
    constexpr std::array<double, 3> DETUNE = {-0.11, 0.0, 0.12}; // semitones
    constexpr std::array<double, 3> PAN = {-0.7, 0.0, 0.7};
    std::array<double, 3> phase{};
    std::array<double, 3> gl{}, gr{};
    Rng rng{seed};
    for (size_t v = 0; v < 3; ++v)
    {
        phase[v] = 0.5 * (NextBipolar(rng) + 1.0);
        PanGains(PAN[v], gl[v], gr[v]);
    }
    Svf fl, fr;
    for (long i = 0; i < len; ++i)
    {
        const double t = static_cast<double>(i) / SAMPLE_RATE;
        double l = 0.0, r = 0.0;
        for (size_t v = 0; v < 3; ++v)
        {
            const double dt = freq * std::pow(2.0, DETUNE[v] / 12.0) / SAMPLE_RATE;
            const double s = Saw(phase[v], dt);
            Advance(phase[v], dt);
            l += s * gl[v];
            r += s * gr[v];
        }
        const double amp = Adsr(t, gate, 0.12, 0.6, 0.8, release) * (1.0 - static_cast<double>(i) / len);
        l = SvfTick(fl, l, cutoff, 0.9).low;
        r = SvfTick(fr, r, cutoff, 0.9).low;
        Add(b, pos + i, l * amp * vel, r * amp * vel);
    }
}

// ---------------------------------------------------------------- the score

struct Chord
{
    int bass;                 // bass root, MIDI
    std::array<int, 3> tones; // pad voicing, MIDI, voice-led around A3..E4
};

constexpr Chord AM{33, {57, 60, 64}};
constexpr Chord FM{29, {57, 60, 65}};
constexpr Chord DM{38, {57, 62, 65}};
constexpr Chord EM{40, {56, 59, 64}}; // E major: the harmonic-minor dominant pulls back to A minor
constexpr Chord GM{31, {55, 59, 62}};
constexpr Chord EMIN{40, {55, 59, 64}};

// i - VI - iv - V for the theme; the lift climbs VI - VII - v - i and ends on a two-bar dominant.
constexpr std::array<Chord, BAR_COUNT> CHORDS = {
    AM, FM, DM,   EM,                 // intro
    AM, FM, DM,   EM, AM, FM, DM, EM, // theme
    FM, GM, EMIN, AM, FM, GM, EM, EM, // lift
    AM, FM, DM,   EM,                 // breakdown
    AM, FM, DM,   EM, AM, FM, DM, EM, // finale: theme again, fuller
};

enum class Section
{
    Intro,
    Theme,
    Lift,
    Breakdown,
    Finale
};

Section SectionOf(int bar)
{
    if (bar < 4)
    {
        return Section::Intro;
    }
    if (bar < 12)
    {
        return Section::Theme;
    }
    if (bar < 20)
    {
        return Section::Lift;
    }
    if (bar < 24)
    {
        return Section::Breakdown;
    }
    return Section::Finale;
}

struct Note
{
    int step; // sixteenths from the phrase start
    int len;  // sixteenths
    int pitch;
};

// Eight-bar theme over i - VI - iv - V: a rising arpeggio hook, answered higher, ending on G# to lead home.
constexpr std::array<Note, 56> THEME = {{
    {0, 3, 81},   {3, 3, 76},   {6, 2, 72},   {8, 2, 76},   {10, 2, 81},  {12, 2, 83},  {14, 2, 84},
    {16, 3, 84},  {19, 3, 81},  {22, 2, 77},  {24, 2, 81},  {26, 2, 84},  {28, 4, 89},  {32, 3, 86},
    {35, 3, 84},  {38, 2, 81},  {40, 2, 77},  {42, 2, 81},  {44, 2, 86},  {46, 2, 84},  {48, 3, 83},
    {51, 3, 80},  {54, 2, 76},  {56, 2, 80},  {58, 2, 83},  {60, 4, 86},  {64, 3, 81},  {67, 3, 76},
    {70, 2, 72},  {72, 2, 76},  {74, 2, 81},  {76, 2, 83},  {78, 2, 84},  {80, 3, 84},  {83, 3, 81},
    {86, 2, 77},  {88, 2, 81},  {90, 2, 84},  {92, 4, 89},  {96, 3, 89},  {99, 3, 88},  {102, 2, 86},
    {104, 2, 84}, {106, 2, 86}, {108, 2, 88}, {110, 2, 89}, {112, 2, 88}, {114, 2, 86}, {116, 2, 84},
    {118, 2, 83}, {120, 4, 80}, {124, 2, 76}, {126, 2, 80}, {0, 0, 0},    {0, 0, 0},    {0, 0, 0},
}};

// Eight-bar lift: longer, higher notes that climb by step each bar, peaking on the dominant.
constexpr std::array<Note, 33> LIFT = {{
    {0, 6, 84},   {6, 2, 81},   {8, 4, 84},   {12, 4, 89},  {16, 6, 86},  {22, 2, 83},  {24, 4, 86},
    {28, 4, 91},  {32, 6, 88},  {38, 2, 83},  {40, 4, 79},  {44, 4, 83},  {48, 8, 81},  {56, 4, 84},
    {60, 4, 88},  {64, 4, 89},  {68, 4, 88},  {72, 4, 84},  {76, 4, 81},  {80, 4, 91},  {84, 4, 89},
    {88, 4, 86},  {92, 4, 83},  {96, 4, 80},  {100, 4, 83}, {104, 4, 88}, {108, 4, 92}, {112, 10, 95},
    {122, 2, 92}, {124, 2, 88}, {126, 2, 83}, {0, 0, 0},    {0, 0, 0},
}};

// Offsets from the bass root for the rolling sixteenth line; -1 leaves room for the kick.
constexpr std::array<int, 16> BASS_ROLL = {-1, 0, 0, 12, -1, 0, 0, 12, -1, 0, 0, 12, -1, 0, 12, 7};

struct Mix
{
    Bus kick, snare, hats, crash, fx, bass, pad, lead, arp;
    std::vector<float> duck; // sidechain gain from the kick, applied to bass, pad and arp
};

void AddDuck(std::vector<float> &duck, long pos, double depth)
{
    const long len = Frames(0.22);
    for (long i = 0; i < len; ++i)
    {
        const double u = static_cast<double>(i) / len;
        const double dip = i < Frames(0.004) ? static_cast<double>(i) / Frames(0.004) : 1.0;
        const double g = 1.0 - depth * dip * (1.0 - u) * (1.0 - u);
        const long k = ((pos + i) % TOTAL_FRAMES + TOTAL_FRAMES) % TOTAL_FRAMES;
        duck[k] = std::min(duck[k], static_cast<float>(g));
    }
}

template <size_t N>
void PlayPhrase(Bus &bus, const std::array<Note, N> &phrase, int firstBar, int transpose, double vel,
                double brightness)
{
    for (const Note &n : phrase)
    {
        if (n.len == 0)
        {
            continue;
        }
        const long pos = firstBar * BAR_FRAMES + n.step * STEP_FRAMES;
        // Accent the downbeats slightly so the line has a pulse of its own.
        const double accent = (n.step % 4 == 0) ? 1.0 : 0.88;
        RenderLead(bus, pos, n.len * STEP_FRAMES, n.pitch + transpose, vel * accent, brightness);
    }
}

void Compose(Mix &m)
{
    uint32_t hit = 1; // every drum hit gets its own noise seed
    Rng human{12345u};
    for (int bar = 0; bar < BAR_COUNT; ++bar)
    {
        const Section sec = SectionOf(bar);
        const Chord &chord = CHORDS[bar];
        const long barPos = bar * BAR_FRAMES;
        const int barInSection = sec == Section::Intro       ? bar
                                 : sec == Section::Theme     ? bar - 4
                                 : sec == Section::Lift      ? bar - 12
                                 : sec == Section::Breakdown ? bar - 20
                                                             : bar - 24;
        const bool lastBarOfSection = bar == 3 || bar == 11 || bar == 19 || bar == 23 || bar == 31;
        const bool loud = sec == Section::Lift || sec == Section::Finale;

        // Crash on each section start, including bar 0, which marks the loop's return.
        if (barInSection == 0 && sec != Section::Breakdown)
        {
            RenderCrash(m.crash, barPos, sec == Section::Intro ? 0.7 : 1.0, hit++);
        }

        for (int step = 0; step < STEPS_PER_BAR; ++step)
        {
            const long pos = barPos + step * STEP_FRAMES;
            const double jitter = 1.0 + 0.07 * NextBipolar(human);

            // Kick: four on the floor, dropped for the breakdown.
            if (sec != Section::Breakdown && step % 4 == 0)
            {
                RenderKick(m.kick, pos, 1.0);
                AddDuck(m.duck, pos, 0.55);
            }
            if (sec == Section::Breakdown && bar == 23 && step >= 12)
            {
                RenderKick(m.kick, pos, 0.5 + 0.1 * (step - 12));
            }

            // Snare: backbeat, with fills in the last bar of each section.
            bool snare =
                (step == 4 || step == 12) && sec != Section::Breakdown && !(sec == Section::Intro && bar < 2);
            double snareVel = 0.9;
            if (lastBarOfSection && sec != Section::Breakdown)
            {
                if (step >= 12 || (sec != Section::Intro && step == 10))
                {
                    snare = true;
                    snareVel = 0.55 + 0.1 * (step - 10);
                }
            }
            if (bar == 23)
            {
                // Breakdown build: eighths, then sixteenths, growing louder.
                snare = step % 2 == 0 || step >= 8;
                snareVel = 0.25 + 0.045 * step;
            }
            if (snare)
            {
                RenderSnare(m.snare, pos, snareVel * jitter, hit++);
            }

            // Hats: driving sixteenths with an offbeat accent; open hats on the offbeat in the louder parts.
            const bool offbeat = step % 4 == 2;
            if (sec == Section::Breakdown)
            {
                if (offbeat)
                {
                    RenderHat(m.hats, pos, 0.5 * jitter, 0.03, 0.25, hit++);
                }
            }
            else if (loud && offbeat)
            {
                RenderHat(m.hats, pos, 0.75 * jitter, 0.16, 0.25, hit++);
            }
            else if (sec != Section::Intro || bar >= 2 || offbeat)
            {
                const double v = offbeat ? 0.9 : (step % 2 == 1 ? 0.42 : 0.6);
                RenderHat(m.hats, pos, v * jitter, 0.028, 0.25, hit++);
            }

            // Bass: rolling sixteenths between the kicks; long notes in the breakdown.
            if (sec != Section::Breakdown)
            {
                const int offset = BASS_ROLL[step];
                if (offset >= 0)
                {
                    BassTone tone{260.0, loud ? 1900.0 : 1300.0, 0.075};
                    const double v = (step % 4 == 1) ? 1.0 : 0.85;
                    RenderBass(m.bass, pos, chord.bass + offset, v, tone);
                }
            }
            else if (step == 0)
            {
                RenderBass(m.bass, pos, chord.bass, 0.8, BassTone{180.0, 500.0, 1.6});
            }

            // Arpeggio: chord tones climbing and falling over two octaves.
            if (sec == Section::Lift || sec == Section::Finale || sec == Section::Breakdown)
            {
                constexpr std::array<int, 8> ORDER = {0, 1, 2, 3, 4, 3, 2, 1};
                const std::array<int, 5> tones = {chord.tones[0] + 12, chord.tones[1] + 12,
                                                  chord.tones[2] + 12, chord.tones[0] + 24,
                                                  chord.tones[1] + 24};
                const int note = tones[ORDER[step % 8]];
                const double pan = (step % 2 == 0) ? -0.45 : 0.45;
                // In the breakdown the arp opens up bar by bar, like a filter sweep.
                const double cutoffScale = sec == Section::Breakdown ? 0.3 + 0.22 * barInSection : 1.0;
                const double v = (step % 4 == 0 ? 1.0 : 0.75) * jitter;
                RenderArp(m.arp, pos, note, v, pan, cutoffScale);
            }
        }

        // Pad: one chord per bar, darker in the intro, open in the breakdown.
        const double padCutoff = sec == Section::Intro       ? 700.0 + 150.0 * bar
                                 : sec == Section::Breakdown ? 1300.0 + 500.0 * barInSection
                                 : loud                      ? 2200.0
                                                             : 1500.0;
        for (size_t k = 0; k < chord.tones.size(); ++k)
        {
            RenderPadNote(m.pad, barPos, BAR_FRAMES, chord.tones[k], 1.0, padCutoff,
                          static_cast<uint32_t>(bar * 7 + k + 1));
        }
    }

    RenderRiser(m.fx, 22 * BAR_FRAMES, 2 * BAR_FRAMES, 1.0, 4242u);
    RenderRiser(m.fx, 11 * BAR_FRAMES, BAR_FRAMES, 0.6, 777u);
    RenderRiser(m.fx, 31 * BAR_FRAMES, BAR_FRAMES, 0.6, 999u);

    PlayPhrase(m.lead, THEME, 4, -12, 1.0, 1.0);
    PlayPhrase(m.lead, LIFT, 12, -12, 1.0, 1.15);
    PlayPhrase(m.lead, THEME, 24, -12, 1.0, 1.1);
    // The finale doubles the theme an octave up, quietly, for lift without extra loudness.
    PlayPhrase(m.lead, THEME, 24, 0, 0.35, 0.9);
}

// ---------------------------------------------------------------- effects, run around the loop

// Runs a stateful effect over the loop twice and keeps the second pass, so its tail from the last
// bar is already ringing at frame 0 and the wrap is seamless.
template <typename Effect> Bus RunAroundLoop(const Bus &in, Effect &&effect)
{
    Bus out = MakeBus();
    for (int pass = 0; pass < 2; ++pass)
    {
        for (long i = 0; i < TOTAL_FRAMES; ++i)
        {
            double l = in.l[i], r = in.r[i];
            effect(l, r);
            if (pass == 1)
            {
                out.l[i] = static_cast<float>(l);
                out.r[i] = static_cast<float>(r);
            }
        }
    }
    return out;
}

struct DelayLine
{
    std::vector<double> buf;
    size_t idx = 0;
};

inline double DelayRead(const DelayLine &d)
{
    return d.buf[d.idx];
}

inline void DelayWrite(DelayLine &d, double x)
{
    d.buf[d.idx] = x;
    if (++d.idx >= d.buf.size())
    {
        d.idx = 0;
    }
}

// Ping-pong echo at a dotted eighth: it fills the gaps in the melody with rhythm that fits the tempo.
Bus PingPong(const Bus &send)
{
    DelayLine dl{std::vector<double>(STEP_FRAMES * 3, 0.0)}, dr{std::vector<double>(STEP_FRAMES * 3, 0.0)};
    double lpL = 0.0, lpR = 0.0;
    const double feedback = 0.42;
    const double damp = std::exp(-2.0 * PI * 3200.0 / SAMPLE_RATE);
    return RunAroundLoop(send,
                         [&](double &l, double &r)
                         {
                             const double outL = DelayRead(dl), outR = DelayRead(dr);
                             lpL = outL + damp * (lpL - outL);
                             lpR = outR + damp * (lpR - outR);
                             DelayWrite(dl, 0.5 * (l + r) + feedback * lpR);
                             DelayWrite(dr, feedback * lpL);
                             l = outL;
                             r = outR;
                         });
}

struct Comb
{
    std::vector<double> buf;
    size_t idx = 0;
    double store = 0.0;
};

inline double CombTick(Comb &c, double x, double feedback, double damp)
{
    const double y = c.buf[c.idx];
    c.store = y * (1.0 - damp) + c.store * damp;
    c.buf[c.idx] = x + c.store * feedback;
    if (++c.idx >= c.buf.size())
    {
        c.idx = 0;
    }
    return y;
}

inline double AllpassTick(DelayLine &a, double x)
{
    const double b = DelayRead(a);
    DelayWrite(a, x + 0.5 * b);
    return b - x;
}

// A compact Schroeder-Moorer room: eight damped combs and four allpasses per side, the right side
// slightly longer for width.
Bus Reverb(const Bus &send)
{
    constexpr std::array<size_t, 8> COMBS = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    constexpr std::array<size_t, 4> ALLPASSES = {556, 441, 341, 225};
    constexpr size_t SPREAD = 23;
    std::array<Comb, 8> combL, combR;
    std::array<DelayLine, 4> apL, apR;
    for (size_t i = 0; i < COMBS.size(); ++i)
    {
        combL[i].buf.assign(COMBS[i], 0.0);
        combR[i].buf.assign(COMBS[i] + SPREAD, 0.0);
    }
    for (size_t i = 0; i < ALLPASSES.size(); ++i)
    {
        apL[i].buf.assign(ALLPASSES[i], 0.0);
        apR[i].buf.assign(ALLPASSES[i] + SPREAD, 0.0);
    }
    Svf lowCut;
    return RunAroundLoop(send,
                         [&](double &l, double &r)
                         {
                             // Keep low end out of the tail so the kick and bass stay tight.
                             const double in = 0.015 * SvfTick(lowCut, 0.5 * (l + r), 280.0, 0.7).high;
                             double outL = 0.0, outR = 0.0;
                             for (size_t i = 0; i < COMBS.size(); ++i)
                             {
                                 outL += CombTick(combL[i], in, 0.83, 0.3);
                                 outR += CombTick(combR[i], in, 0.83, 0.3);
                             }
                             for (size_t i = 0; i < ALLPASSES.size(); ++i)
                             {
                                 outL = AllpassTick(apL[i], outL);
                                 outR = AllpassTick(apR[i], outR);
                             }
                             l = outL;
                             r = outR;
                         });
}

// ---------------------------------------------------------------- mastering

void AddScaled(Bus &dst, const Bus &src, double gain, const std::vector<float> *duck)
{
    for (long i = 0; i < TOTAL_FRAMES; ++i)
    {
        const double g = gain * (duck ? (*duck)[i] : 1.0f);
        dst.l[i] += static_cast<float>(src.l[i] * g);
        dst.r[i] += static_cast<float>(src.r[i] * g);
    }
}

// Look-ahead peak limiter computed for the whole loop at once. The gain is a min filter over the
// needed reduction, smoothed by a box of the same half-width (so it never exceeds the need at any
// peak), followed by a slow release; all windows wrap around the loop.
Bus Limit(const Bus &in, double ceiling, double &maxReductionDb)
{
    const std::vector<float> peak = music::TruePeakEnvelope(in.l, in.r, true);
    const long n = TOTAL_FRAMES;
    const long half = Frames(0.003);
    std::vector<double> need(n), held(n), smooth(n), gain(n);
    for (long i = 0; i < n; ++i)
    {
        need[i] = peak[i] > ceiling ? ceiling / peak[i] : 1.0;
    }
    auto wrap = [n](long i) { return ((i % n) + n) % n; };
    for (long i = 0; i < n; ++i)
    {
        double m = 1.0;
        for (long k = -half; k <= half; ++k)
        {
            m = std::min(m, need[wrap(i + k)]);
        }
        held[i] = m;
    }
    double window = 0.0;
    for (long k = -half; k <= half; ++k)
    {
        window += held[wrap(k)];
    }
    for (long i = 0; i < n; ++i)
    {
        smooth[i] = window / static_cast<double>(2 * half + 1);
        window += held[wrap(i + half + 1)] - held[wrap(i - half)];
    }
    const double release = 1.0 - std::exp(-1.0 / (0.08 * SAMPLE_RATE));
    double g = 1.0;
    for (int pass = 0; pass < 2; ++pass)
    {
        for (long i = 0; i < n; ++i)
        {
            g = std::min(smooth[i], g + (1.0 - g) * release);
            gain[i] = g;
        }
    }
    Bus out = MakeBus();
    maxReductionDb = 0.0;
    for (long i = 0; i < n; ++i)
    {
        out.l[i] = static_cast<float>(in.l[i] * gain[i]);
        out.r[i] = static_cast<float>(in.r[i] * gain[i]);
        maxReductionDb = std::min(maxReductionDb, music::ToDb(gain[i]));
    }
    return out;
}

// Removes sub-sonic rumble and DC; run around the loop like the other effects.
Bus HighPass(const Bus &in, double cutoff)
{
    Svf fl, fr;
    return RunAroundLoop(in,
                         [&](double &l, double &r)
                         {
                             l = SvfTick(fl, l, cutoff, 0.7071).high;
                             r = SvfTick(fr, r, cutoff, 0.7071).high;
                         });
}

double BusLoudness(const Bus &b, double gain, const std::vector<float> *duck)
{
    Bus scaled = MakeBus();
    AddScaled(scaled, b, gain, duck);
    return music::IntegratedLoudness(scaled.l, scaled.r, SAMPLE_RATE);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s OUT.wav\n", argv[0]);
        return 2;
    }
    Mix m{MakeBus(), MakeBus(), MakeBus(), MakeBus(), MakeBus(),
          MakeBus(), MakeBus(), MakeBus(), MakeBus(), std::vector<float>(TOTAL_FRAMES, 1.0f)};
    Compose(m);

    struct Channel
    {
        const char *name;
        const Bus *bus;
        double gain;
        bool ducked;
        double delaySend;
        double reverbSend;
    };
    const std::array<Channel, 9> channels = {{
        {"kick", &m.kick, 0.43, false, 0.0, 0.0},
        {"snare", &m.snare, 0.40, false, 0.0, 0.35},
        {"hats", &m.hats, 0.25, false, 0.0, 0.05},
        {"crash", &m.crash, 0.10, false, 0.0, 0.2},
        {"fx", &m.fx, 0.22, false, 0.0, 0.5},
        {"bass", &m.bass, 0.78, true, 0.0, 0.0},
        {"pad", &m.pad, 0.062, true, 0.0, 0.4},
        {"lead", &m.lead, 0.30, false, 0.22, 0.3},
        {"arp", &m.arp, 0.155, true, 0.3, 0.25},
    }};

    Bus dry = MakeBus(), delaySend = MakeBus(), reverbSend = MakeBus();
    for (const Channel &c : channels)
    {
        const std::vector<float> *duck = c.ducked ? &m.duck : nullptr;
        AddScaled(dry, *c.bus, c.gain, duck);
        if (c.delaySend > 0.0)
        {
            AddScaled(delaySend, *c.bus, c.gain * c.delaySend, duck);
        }
        if (c.reverbSend > 0.0)
        {
            AddScaled(reverbSend, *c.bus, c.gain * c.reverbSend, duck);
        }
        std::fprintf(stderr, "bus %-6s %7.2f LUFS (before master gain)\n", c.name,
                     BusLoudness(*c.bus, c.gain, duck));
    }
    const Bus echoes = PingPong(delaySend);
    AddScaled(reverbSend, echoes, 0.3, nullptr);
    const Bus room = Reverb(reverbSend);
    AddScaled(dry, echoes, 0.5, nullptr);
    AddScaled(dry, room, 1.0, nullptr);
    const Bus mix = HighPass(dry, 24.0);

    // Find the gain that lands the limited master on the loudness target.
    const double ceiling = std::pow(10.0, CEILING_DBTP / 20.0);
    double gain = 1.0, reductionDb = 0.0, loudness = 0.0;
    Bus master;
    for (int iter = 0; iter < 5; ++iter)
    {
        Bus scaled = MakeBus();
        AddScaled(scaled, mix, gain, nullptr);
        master = Limit(scaled, ceiling, reductionDb);
        loudness = music::IntegratedLoudness(master.l, master.r, SAMPLE_RATE);
        std::fprintf(stderr, "master pass %d: gain %.3f dB, %.2f LUFS, limiter max %.2f dB\n", iter,
                     music::ToDb(gain), loudness, reductionDb);
        gain *= std::pow(10.0, (TARGET_LUFS - loudness) / 20.0);
    }

    // TPDF dither to 16 bits with a fixed seed.
    Rng dither{0xC0FFEEu};
    std::vector<int16_t> pcm(TOTAL_FRAMES * 2);
    for (long i = 0; i < TOTAL_FRAMES; ++i)
    {
        const std::array<float, 2> s = {master.l[i], master.r[i]};
        for (size_t c = 0; c < 2; ++c)
        {
            const double d = 0.5 * (NextBipolar(dither) + NextBipolar(dither));
            const double v = std::round(s[c] * 32767.0 + d);
            pcm[i * 2 + c] = static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
        }
    }
    if (!music::WriteWav16(argv[1], pcm, 2, SAMPLE_RATE))
    {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    std::fprintf(stderr, "wrote %s: %ld frames, %d bars of %ld frames, %.3f s\n", argv[1], TOTAL_FRAMES,
                 BAR_COUNT, BAR_FRAMES, static_cast<double>(TOTAL_FRAMES) / SAMPLE_RATE);
    return 0;
}
