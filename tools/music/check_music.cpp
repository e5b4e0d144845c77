// Measures a rendered or decoded loop: length, peaks, BS.1770 loudness and how clean the wrap is.
// With a reference WAV it also checks that a decode lines up with the original frame for frame.
#include "music_dsp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{

// A beat lasts 44100 * 60 / 140 = 18900 frames, and four beats make 75600. The value is fixed, so
// bar counts and bar lines are only right for audio at that rate and tempo.
constexpr long BAR_FRAMES = 75600; // 140 BPM at 44.1 kHz

// Root mean square of count samples starting at from. Neither bound is checked, so the caller must
// pass a positive count and a window that lies inside x.
double Rms(const std::vector<float> &x, long from, long count)
{
    double sum = 0.0;
    for (long i = 0; i < count; ++i)
    {
        const double v = x[from + i];
        sum += v * v;
    }
    return std::sqrt(sum / static_cast<double>(count));
}

// Ranks the step from the last sample back to the first against the steps inside the channel, then
// against those near the wrap and at bar lines. It needs at least 441 samples, because the level
// windows read that many from each end.
void ReportSeam(const char *name, const std::vector<float> &x)
{
    const long n = static_cast<long>(x.size());
    // n samples have n - 1 inner steps, with jumps[i] going from x[i] to x[i + 1]. The wrap step
    // is kept out so that it does not influence the figures it is judged by.
    std::vector<float> jumps(n - 1);
    for (long i = 0; i + 1 < n; ++i)
    {
        jumps[i] = std::fabs(x[i + 1] - x[i]);
    }
    const double seam = std::fabs(x[0] - x[n - 1]);
    std::vector<float> sorted = jumps;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    // Truncating 0.99 * size always gives an index below size: 1000 jumps read entry 990.
    const double p99 = sorted[static_cast<size_t>(0.99 * static_cast<double>(sorted.size()))];
    const double maxJump = sorted.back();
    // Counts the jumps strictly smaller than the seam, so ties do not raise its rank.
    long below = std::lower_bound(sorted.begin(), sorted.end(), static_cast<float>(seam)) - sorted.begin();
    // Level on either side of the wrap over 10 ms windows.
    const long w = 441;
    const double tailRms = Rms(x, n - w, w), headRms = Rms(x, 0, w);
    // A click would stand out against the jumps just around it, so compare with the 5 ms either side.
    std::vector<float> local;
    // At i = 1 this takes the first inner jump and the last one, jumps[n - 2], then moves away
    // from the wrap on both sides. 220 steps are about 5 ms at 44.1 kHz.
    for (long i = 1; i <= 220; ++i)
    {
        local.push_back(jumps[i - 1]);
        local.push_back(jumps[n - 1 - i]);
    }
    std::sort(local.begin(), local.end());
    std::printf("near seam %s: jumps within 5 ms either side: median %.5f, max %.5f\n", name,
                local[local.size() / 2], local.back());
    // The wrap is a downbeat, so compare it with the other bar lines, which carry the same kind of onset.
    std::vector<float> barJumps;
    // Starts at the second bar because the first bar line is the wrap itself. A 32-bar loop gives
    // 31 values, and a loop of one bar or less gives none.
    for (long k = BAR_FRAMES; k < n; k += BAR_FRAMES)
    {
        barJumps.push_back(std::fabs(x[k] - x[k - 1]));
    }
    std::sort(barJumps.begin(), barJumps.end());
    if (!barJumps.empty())
    {
        std::printf("bar lines %s: median jump across the other %zu bar lines %.5f, max %.5f\n", name,
                    barJumps.size(), barJumps[barJumps.size() / 2], barJumps.back());
    }
    std::printf(
        "seam %s: |x[0]-x[N-1]| = %.5f (median jump %.5f, 99th pct %.5f, max %.5f; larger than %.1f%% of "
        "jumps); rms last 10 ms %.1f dBFS, first 10 ms %.1f dBFS\n",
        name, seam, median, p99, maxJump, 100.0 * static_cast<double>(below) / static_cast<double>(n - 1),
        music::ToDb(tailRms), music::ToDb(headRms));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2 && !(argc == 4 && std::strcmp(argv[2], "--against") == 0))
    {
        std::fprintf(stderr, "usage: %s FILE.wav [--against REFERENCE.wav]\n", argv[0]);
        return 2;
    }
    music::WavData wav;
    if (!music::ReadWav16(argv[1], wav))
    {
        std::fprintf(stderr, "cannot read 16-bit PCM WAV %s\n", argv[1]);
        return 1;
    }
    const long n = static_cast<long>(wav.left.size());
    std::printf("%s: %d Hz, %d ch, %ld frames, %.3f s, %.3f bars of %ld frames\n", argv[1], wav.sampleRate,
                wav.channels, n, static_cast<double>(n) / wav.sampleRate, static_cast<double>(n) / BAR_FRAMES,
                BAR_FRAMES);
    double samplePeak = 0.0;
    for (long i = 0; i < n; ++i)
    {
        samplePeak = std::max(samplePeak,
                              static_cast<double>(std::max(std::fabs(wav.left[i]), std::fabs(wav.right[i]))));
    }
    const std::vector<float> tp = music::TruePeakEnvelope(wav.left, wav.right, false);
    const double truePeak = *std::max_element(tp.begin(), tp.end());
    const double lufs = music::IntegratedLoudness(wav.left, wav.right, wav.sampleRate);
    std::printf(
        "sample peak %.2f dBFS, true peak %.2f dBTP (4x oversampled), integrated %.2f LUFS (BS.1770-4)\n",
        music::ToDb(samplePeak), music::ToDb(truePeak), lufs);
    ReportSeam("left", wav.left);
    ReportSeam("right", wav.right);

    if (argc == 4)
    {
        music::WavData ref;
        if (!music::ReadWav16(argv[3], ref))
        {
            std::fprintf(stderr, "cannot read %s\n", argv[3]);
            return 1;
        }
        const long refN = static_cast<long>(ref.left.size());
        std::printf("length vs reference: %ld vs %ld frames (%s)\n", n, refN,
                    n == refN ? "equal" : "DIFFERENT");
        // Best alignment over +-3000 frames on a one-second stretch: 0 means encoder delay was removed.
        const long from = std::min<long>(10 * 44100, std::max<long>(0, std::min(n, refN) - 2 * 44100));
        // The stretch starts 10 s in, or two seconds before the shorter file's end if that comes
        // sooner, which leaves room after it for positive lags.
        const long len = 44100;
        long bestLag = 0;
        double best = -1e300;
        for (long lag = -3000; lag <= 3000; ++lag)
        {
            // Skips lags that would read outside either file. If none fits, bestLag stays 0.
            if (from + lag < 0 || from + lag + len > n || from + len > refN)
            {
                continue;
            }
            double c = 0.0;
            for (long i = 0; i < len; ++i)
            {
                // A positive lag means the decode runs late: at lag 100, its frame from + 100 is
                // paired with reference frame from.
                c += static_cast<double>(wav.left[from + lag + i]) * ref.left[from + i];
            }
            if (c > best)
            {
                best = c;
                bestLag = lag;
            }
        }
        double err = 0.0, sig = 0.0;
        const long common = std::min(n, refN);
        for (long i = 0; i < common; ++i)
        {
            const double dl = wav.left[i] - ref.left[i], dr = wav.right[i] - ref.right[i];
            err += dl * dl + dr * dr;
            sig += static_cast<double>(ref.left[i]) * ref.left[i] +
                   static_cast<double>(ref.right[i]) * ref.right[i];
        }
        // The sums hold squares, hence 10 * log10: an error sum a thousandth of the signal's
        // prints 30 dB. The floor on err avoids dividing by zero when the files match exactly.
        std::printf("best alignment lag %ld frames; difference to reference at lag 0: %.1f dB below signal\n",
                    bestLag, 10.0 * std::log10(sig / std::max(err, 1e-20)));
        // Only a different length or a shifted alignment fails the check; the level difference is
        // just printed.
        if (n != refN || bestLag != 0)
        {
            return 1;
        }
    }
    return 0;
}
