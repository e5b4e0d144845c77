// Measurement helpers shared by the composer (to set the final gain) and the checker (to verify files).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

namespace music
{

constexpr double PI = 3.14159265358979323846;

// Second-order filter section with its coefficients and running state in one object, so every
// channel needs its own copy. The coefficients are already divided by a0, which is why no a0 is
// stored. The defaults pass the input through unchanged.
struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double z1 = 0.0, z2 = 0.0;
};

// Advances the filter by one sample in transposed direct form II, which needs only two state
// values. Samples must arrive in order, because each output depends on the state left by the
// previous call.
inline double BiquadTick(Biquad &f, double x)
{
    double y = f.b0 * x + f.z1;
    // Reads the old z2, so it has to run before z2 is overwritten.
    f.z1 = f.b1 * x - f.a1 * y + f.z2;
    f.z2 = f.b2 * x - f.a2 * y;
    return y;
}

// K-weighting stages of ITU-R BS.1770, derived for any sample rate from the analogue prototypes.
inline Biquad KWeightShelf(double sampleRate)
{
    const double f0 = 1681.974450955533;
    const double gainDb = 3.999843853973347;
    const double q = 0.7071752369554196;
    // The tangent pre-warps the corner frequency so that the bilinear transform puts it at f0 for
    // the given sample rate.
    const double k = std::tan(PI * f0 / sampleRate);
    // Linear gain of the shelf, about 1.585 for 4 dB. The coefficients below give a gain of 1 at
    // DC and vh at Nyquist.
    const double vh = std::pow(10.0, gainDb / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    const double a0 = 1.0 + k / q + k * k;
    Biquad f;
    f.b0 = (vh + vb * k / q + k * k) / a0;
    f.b1 = 2.0 * (k * k - vh) / a0;
    f.b2 = (vh - vb * k / q + k * k) / a0;
    f.a1 = 2.0 * (k * k - 1.0) / a0;
    f.a2 = (1.0 - k / q + k * k) / a0;
    return f;
}

inline Biquad KWeightHighPass(double sampleRate)
{
    const double f0 = 38.13547087602444;
    const double q = 0.5003270373238773;
    const double k = std::tan(PI * f0 / sampleRate);
    const double a0 = 1.0 + k / q + k * k;
    Biquad f;
    // The numerator stays 1, -2, 1 and is not divided by a0. Its sum is zero, so DC is removed
    // completely, while the gain at Nyquist is a0, about 1.005 at 48 kHz.
    f.b0 = 1.0;
    f.b1 = -2.0;
    f.b2 = 1.0;
    f.a1 = 2.0 * (k * k - 1.0) / a0;
    f.a2 = (1.0 - k / q + k * k) / a0;
    return f;
}

// Integrated loudness in LUFS: 400 ms blocks with 75 % overlap, absolute gate -70 LUFS, relative gate -10 LU.
inline double IntegratedLoudness(const std::vector<float> &left, const std::vector<float> &right,
                                 double sampleRate)
{
    const size_t n = std::min(left.size(), right.size());
    std::vector<double> powerL(n), powerR(n);
    // The right-channel filters copy the coefficients while the state is still zero; from then on
    // each channel keeps its own history.
    Biquad shelfL = KWeightShelf(sampleRate), shelfR = shelfL;
    Biquad hpL = KWeightHighPass(sampleRate), hpR = hpL;
    for (size_t i = 0; i < n; ++i)
    {
        const double l = BiquadTick(hpL, BiquadTick(shelfL, left[i]));
        const double r = BiquadTick(hpR, BiquadTick(shelfR, right[i]));
        powerL[i] = l * l;
        powerR[i] = r * r;
    }
    // At 48 kHz a block is 19200 samples and the hop 4800, so one second yields 7 blocks. A tail
    // that does not fill a block is dropped, and input shorter than one block yields none.
    const size_t block = static_cast<size_t>(std::lround(0.4 * sampleRate));
    const size_t hop = block / 4;
    std::vector<double> blocks;
    for (size_t start = 0; start + block <= n; start += hop)
    {
        double sum = 0.0;
        for (size_t i = start; i < start + block; ++i)
        {
            sum += powerL[i] + powerR[i];
        }
        // Mean square per block, with both channels summed at equal weight rather than averaged.
        blocks.push_back(sum / static_cast<double>(block));
    }
    // The floor keeps log10 finite for digital silence, which comes out near -200.7.
    auto toLufs = [](double z) { return -0.691 + 10.0 * std::log10(std::max(z, 1e-20)); };
    // Averages the power, not the decibel values, of the blocks louder than the threshold. Returns
    // 0 when no block passes.
    auto gatedMean = [&](double thresholdLufs)
    {
        double sum = 0.0;
        size_t count = 0;
        for (double z : blocks)
        {
            if (toLufs(z) > thresholdLufs)
            {
                sum += z;
                ++count;
            }
        }
        return count ? sum / static_cast<double>(count) : 0.0;
    };
    const double absoluteGated = gatedMean(-70.0);
    if (absoluteGated <= 0.0)
    {
        // Stands for silence or input too short to measure, so callers get a finite number instead
        // of minus infinity.
        return -200.0;
    }
    // The second threshold follows from the first result: a gated mean of -14 LUFS keeps only
    // blocks above -24. The loudest block is never below the mean, so at least one block passes
    // here.
    return toLufs(gatedMean(toLufs(absoluteGated) - 10.0));
}

// 4x oversampling taps: windowed sinc, 32 input samples per interpolated point.
constexpr int TP_HALF = 16;
constexpr int TP_PHASES = 4;

// Returns 96 weights, 32 for each of the phases 1/4, 2/4 and 3/4. Phase 0 is left out because it
// is the input sample itself.
inline std::vector<double> TruePeakTaps()
{
    std::vector<double> taps((TP_PHASES - 1) * 2 * TP_HALF);
    for (int p = 1; p < TP_PHASES; ++p)
    {
        const double frac = static_cast<double>(p) / TP_PHASES;
        for (int k = -TP_HALF + 1; k <= TP_HALF; ++k)
        {
            // Distance from the interpolated point to input sample k. The fraction is never zero,
            // so t is never zero and the sinc needs no special case.
            const double t = k - frac;
            const double sinc = std::sin(PI * t) / (PI * t);
            // Hann window that reaches zero at a distance of 16.5, just beyond the farthest tap at
            // 15.75.
            const double window = 0.5 * (1.0 + std::cos(PI * t / (TP_HALF + 0.5)));
            taps[(p - 1) * 2 * TP_HALF + (k + TP_HALF - 1)] = sinc * window;
        }
    }
    return taps;
}

// Per frame: the largest magnitude over both channels at the frame itself and at the three interpolated
// points that follow it. With wrap set, the signal is treated as one period of a loop.
inline std::vector<float> TruePeakEnvelope(const std::vector<float> &left, const std::vector<float> &right,
                                           bool wrap)
{
    const std::vector<double> taps = TruePeakTaps();
    const long n = static_cast<long>(std::min(left.size(), right.size()));
    std::vector<float> env(n);
    auto at = [&](const std::vector<float> &x, long i) -> double
    {
        if (wrap)
        {
            // The remainder of a negative index is negative in C++, hence the second step: with n
            // = 10, index -3 gives -3, then 7.
            return x[((i % n) + n) % n];
        }
        return (i < 0 || i >= n) ? 0.0 : x[i];
    };
    for (long i = 0; i < n; ++i)
    {
        double peak = std::max(std::fabs(left[i]), std::fabs(right[i]));
        // True when all 32 taps, from i - 15 to i + 16, lie within the signal, so the index
        // handling in at() can be skipped for most of a long input.
        const bool inside = i >= TP_HALF && i + TP_HALF < n;
        for (int p = 1; p < TP_PHASES; ++p)
        {
            const double *tap = &taps[(p - 1) * 2 * TP_HALF];
            double l = 0.0, r = 0.0;
            for (int k = -TP_HALF + 1; k <= TP_HALF; ++k)
            {
                const double w = tap[k + TP_HALF - 1];
                if (inside)
                {
                    l += w * left[i + k];
                    r += w * right[i + k];
                }
                else
                {
                    l += w * at(left, i + k);
                    r += w * at(right, i + k);
                }
            }
            peak = std::max(peak, std::max(std::fabs(l), std::fabs(r)));
        }
        env[i] = static_cast<float>(peak);
    }
    return env;
}

inline double ToDb(double linear)
{
    // The floor limits silence to -240 dB.
    return 20.0 * std::log10(std::max(linear, 1e-12));
}

// Minimal 16-bit PCM WAV I/O: enough for our renders and for lame's decoded output.
inline bool WriteWav16(const char *path, const std::vector<int16_t> &interleaved, int channels,
                       int sampleRate)
{
    FILE *f = std::fopen(path, "wb");
    if (!f)
    {
        return false;
    }
    const uint32_t dataBytes = static_cast<uint32_t>(interleaved.size() * 2);
    // Writing byte by byte gives the little-endian order WAV requires, whatever the host uses.
    auto put32 = [&](uint32_t v)
    {
        const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                    static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
        std::fwrite(b, 1, 4, f);
    };
    auto put16 = [&](uint16_t v)
    {
        const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
        std::fwrite(b, 1, 2, f);
    };
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36.
    put32(36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    put32(16);
    put16(1);
    put16(static_cast<uint16_t>(channels));
    put32(static_cast<uint32_t>(sampleRate));
    // Bytes per second, then bytes per frame: stereo at 44100 Hz gives 176400 and 4.
    put32(static_cast<uint32_t>(sampleRate * channels * 2));
    put16(static_cast<uint16_t>(channels * 2));
    put16(16);
    std::fwrite("data", 1, 4, f);
    put32(dataBytes);
    for (int16_t s : interleaved)
    {
        put16(static_cast<uint16_t>(s));
    }
    return std::fclose(f) == 0;
}

struct WavData
{
    int channels = 0;
    int sampleRate = 0;
    std::vector<float> left, right;
};

// Loads the whole file, then walks its chunks until the first data chunk. Returns false if none is
// found or the format is not 16-bit mono or stereo; out may already hold the channel count and
// rate by then.
inline bool ReadWav16(const char *path, WavData &out)
{
    FILE *f = std::fopen(path, "rb");
    if (!f)
    {
        return false;
    }
    std::vector<unsigned char> bytes;
    unsigned char buf[65536];
    size_t got = 0;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0)
    {
        bytes.insert(bytes.end(), buf, buf + got);
    }
    std::fclose(f);
    auto get32 = [&](size_t at)
    {
        return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
               static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
    };
    auto get16 = [&](size_t at) { return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8); };
    if (bytes.size() < 12 || std::string_view(reinterpret_cast<char *>(bytes.data()), 4) != "RIFF")
    {
        return false;
    }
    int bits = 0;
    // The first chunk follows the 12 bytes of RIFF, size and form type.
    size_t at = 12;
    while (at + 8 <= bytes.size())
    {
        const std::string_view id(reinterpret_cast<char *>(&bytes[at]), 4);
        uint32_t size = get32(at + 4);
        const size_t body = at + 8;
        if (id == "fmt ")
        {
            out.channels = get16(body + 2);
            out.sampleRate = static_cast<int>(get32(body + 4));
            bits = get16(body + 14);
        }
        else if (id == "data")
        {
            // bits is still 0 if no format chunk came first, so such a file is rejected here too.
            if (bits != 16 || out.channels < 1 || out.channels > 2)
            {
                return false;
            }
            // A header may announce more data than the file holds, so the size is cut to the bytes
            // present.
            size = static_cast<uint32_t>(std::min<size_t>(size, bytes.size() - body));
            const size_t frames = size / (2 * out.channels);
            out.left.resize(frames);
            out.right.resize(frames);
            for (size_t i = 0; i < frames; ++i)
            {
                const size_t p = body + i * 2 * out.channels;
                out.left[i] = static_cast<int16_t>(get16(p)) / 32768.0f;
                // For mono the offset is 0, so right becomes a copy of left. Dividing by 32768
                // maps samples to -1.0 up to just under 1.0.
                out.right[i] = static_cast<int16_t>(get16(p + 2 * (out.channels - 1))) / 32768.0f;
            }
            return true;
        }
        // Chunks are padded to an even length, and the pad byte is not counted in size: a 5-byte
        // chunk takes up 6.
        at = body + size + (size & 1);
    }
    return false;
}

} // namespace music
