// heading_math.cpp: correctly rounded sin and cos of a float, in double-double arithmetic.
//
// A double-double is an unevaluated sum hi + lo of two doubles with |lo| <= half an ulp of hi. Products are
// split by Veltkamp's method rather than by a fused multiply-add, whose library versions differ. The
// argument is brought within pi/4 of 0 by subtracting a multiple k of pi/2, held in four parts of which the
// first three have 33 bits (so k times each is exact); then the Taylor series, summed by Horner's rule with
// exact divisions by small integers, gives about 104 bits, and rounding hi + lo once gives the nearest
// double. The game is built with -ffp-contract=off, so no operation here is fused.
//
// The series cost a few hundred nanoseconds, while a hazard keeps its heading for its whole flight, so the
// last results are kept per thread, by the heading's bits (a board may check games on several threads).
// On glibc itself the C library's functions are called as they always were; KORVANDEL_HEADING_TABLE makes
// a glibc build take the table's way too, for tools/math_check to compare the two there.

#include "heading_math.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>

namespace
{

struct Double2
{
    double hi;
    double lo;
};

// a + b exactly, for |a| >= |b|.
Double2 QuickTwoSum(double a, double b)
{
    double s = a + b;
    return Double2{s, b - (s - a)};
}

// a + b exactly.
Double2 TwoSum(double a, double b)
{
    double s = a + b;
    double bb = s - a;
    return Double2{s, (a - (s - bb)) + (b - bb)};
}

// a split into two halves of 26 bits each, whose products are exact.
Double2 Split(double a)
{
    const double SPLITTER = 134217729.0; // 2^27 + 1
    double t = SPLITTER * a;
    double hi = t - (t - a);
    return Double2{hi, a - hi};
}

// a * b exactly.
Double2 TwoProduct(double a, double b)
{
    double p = a * b;
    Double2 x = Split(a);
    Double2 y = Split(b);
    double error = ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo;
    return Double2{p, error};
}

Double2 Add(Double2 a, Double2 b)
{
    Double2 s = TwoSum(a.hi, b.hi);
    Double2 t = TwoSum(a.lo, b.lo);
    s.lo += t.hi;
    s = QuickTwoSum(s.hi, s.lo);
    s.lo += t.lo;
    return QuickTwoSum(s.hi, s.lo);
}

Double2 Multiply(Double2 a, Double2 b)
{
    Double2 p = TwoProduct(a.hi, b.hi);
    p.lo += a.hi * b.lo + a.lo * b.hi;
    return QuickTwoSum(p.hi, p.lo);
}

// a / m for a small whole number m.
Double2 DivideByWhole(Double2 a, double m)
{
    double q1 = a.hi / m;
    Double2 product = TwoProduct(q1, m);
    Double2 rest = Add(a, Double2{-product.hi, -product.lo});
    double q2 = rest.hi / m;
    Double2 q = QuickTwoSum(q1, q2);
    product = Multiply(Double2{q2, 0.0}, Double2{m, 0.0});
    rest = Add(rest, Double2{-product.hi, -product.lo});
    return Add(q, Double2{rest.hi / m, 0.0});
}

// pi / 2 in four parts; the first three have 33 significant bits.
constexpr double PIO2_1 = 1.57079632673412561417e+00;  // 0x3FF921FB54400000
constexpr double PIO2_2 = 6.07710050630396597660e-11;  // 0x3DD0B4611A600000
constexpr double PIO2_3 = 2.02226624871116645580e-21;  // 0x3BA3198A2E000000
constexpr double PIO2_3T = 8.47842766036889956997e-32; // the rest
constexpr double TWO_OVER_PI = 6.36619772367581382433e-01;

constexpr int SINE_TERMS = 15;   // x^29 / 29! is below 2^-110 of the sum for |x| <= pi/4
constexpr int COSINE_TERMS = 16; // and x^30 / 30!

// sin(r) and cos(r) for |r| <= pi/4 (a little more is fine), as double-doubles.
void SeriesSineCosine(Double2 r, Double2 *sine, Double2 *cosine)
{
    Double2 z = Multiply(r, r);
    Double2 minusZ = Double2{-z.hi, -z.lo};
    // sin r = r (1 - z/(2*3) (1 - z/(4*5) (1 - ...)))
    Double2 s = Double2{1.0, 0.0};
    for (int n = SINE_TERMS - 1; n >= 1; n--)
    {
        s = Add(Double2{1.0, 0.0},
                DivideByWhole(Multiply(minusZ, s), static_cast<double>((2 * n) * (2 * n + 1))));
    }
    *sine = Multiply(r, s);
    // cos r = 1 - z/(1*2) (1 - z/(3*4) (1 - ...))
    Double2 c = Double2{1.0, 0.0};
    for (int n = COSINE_TERMS - 1; n >= 1; n--)
    {
        c = Add(Double2{1.0, 0.0},
                DivideByWhole(Multiply(minusZ, c), static_cast<double>((2 * n - 1) * (2 * n))));
    }
    *cosine = c;
}

HeadingStep Compute(float heading)
{
    double x = static_cast<double>(heading);
    if (x == 0.0)
    {
        return HeadingStep{x, 1.0}; // keeps the sign of -0, which the sums below would lose
    }
    // The nearest multiple of pi/2; |x| <= 3.2 gives k from -2 to 2.
    double scaled = x * TWO_OVER_PI;
    int k = static_cast<int>(scaled >= 0.0 ? scaled + 0.5 : scaled - 0.5);
    double kd = static_cast<double>(k);
    // x - k*PIO2_1 is exact: both are multiples of 2^-32 or finer and the difference is below 1.
    Double2 r = TwoSum(x - kd * PIO2_1, -kd * PIO2_2);
    r = Add(r, Double2{-kd * PIO2_3, 0.0});
    r = Add(r, Double2{-kd * PIO2_3T, 0.0});
    if (k == 0)
    {
        r = Double2{x, 0.0}; // exact, and keeps the sign of -0
    }
    Double2 sine;
    Double2 cosine;
    SeriesSineCosine(r, &sine, &cosine);
    // The quadrant: sin(r + k pi/2) and cos(r + k pi/2).
    double s = sine.hi + sine.lo;
    double c = cosine.hi + cosine.lo;
    switch (k & 3)
    {
    case 0:
        return HeadingStep{s, c};
    case 1:
        return HeadingStep{c, -s};
    case 2:
        return HeadingStep{-s, -c};
    default:
        return HeadingStep{-c, s};
    }
}

#if !defined(__GLIBC__) || defined(KORVANDEL_HEADING_TABLE)
// glibc's results where they are not the correctly rounded ones, coded as heading_exceptions.inc says.
constexpr uint8_t EXCEPTION_BYTES[] = {
#include "heading_exceptions.inc"
};

// How many numbers the bytes hold: one ends at each byte whose top bit is clear.
constexpr size_t CountExceptions(void)
{
    size_t count = 0;
    for (uint8_t byte : EXCEPTION_BYTES)
    {
        count += (byte & 0x80) == 0 ? 1 : 0;
    }
    return count;
}
constexpr size_t EXCEPTION_COUNT = CountExceptions();

// The exceptions with their headings' bits in full, for a binary search.
struct ExceptionTable
{
    uint32_t bits[EXCEPTION_COUNT];
    uint8_t ulps[EXCEPTION_COUNT]; // (sine's + 1) * 3 + cosine's + 1
};

ExceptionTable DecodeExceptions(void)
{
    ExceptionTable table = {};
    uint32_t bits = 0;
    size_t at = 0;
    for (size_t i = 0; i < EXCEPTION_COUNT; i++)
    {
        uint64_t number = 0;
        int shift = 0;
        uint8_t byte;
        do
        {
            byte = EXCEPTION_BYTES[at++];
            number |= static_cast<uint64_t>(byte & 0x7F) << shift;
            shift += 7;
        } while ((byte & 0x80) != 0);
        bits += static_cast<uint32_t>(number / 9);
        table.bits[i] = bits;
        table.ulps[i] = static_cast<uint8_t>(number % 9);
    }
    return table;
}

// Moves a double by `ulps` as a bit pattern.
double StepUlps(double value, int ulps)
{
    int64_t bits;
    memcpy(&bits, &value, sizeof bits);
    bits += ulps;
    memcpy(&value, &bits, sizeof value);
    return value;
}

// The correctly rounded results, turned into glibc's where its differ.
HeadingStep AsGlibc(float heading)
{
    static const ExceptionTable table = DecodeExceptions(); // made once, also with several threads
    HeadingStep step = Compute(heading);
    uint32_t bits;
    memcpy(&bits, &heading, sizeof bits);
    const uint32_t *found = std::lower_bound(table.bits, table.bits + EXCEPTION_COUNT, bits);
    if (found != table.bits + EXCEPTION_COUNT && *found == bits)
    {
        int code = table.ulps[found - table.bits];
        step.sine = StepUlps(step.sine, code / 3 - 1);
        step.cosine = StepUlps(step.cosine, code % 3 - 1);
    }
    return step;
}

constexpr int KEPT_BITS = 9; // 512 headings: more than the hazards in flight at once
struct Kept
{
    uint32_t bits;
    bool valid;
    HeadingStep step;
};
thread_local Kept kept[1 << KEPT_BITS];

#endif

} // namespace

HeadingStep HeadingSineCosine(float heading)
{
#if defined(__GLIBC__) && !defined(KORVANDEL_HEADING_TABLE)
    // glibc's own, which the table makes the others': the Linux build computes exactly what it always did.
    double x = static_cast<double>(heading);
    return HeadingStep{sin(x), cos(x)};
#else
    uint32_t bits;
    memcpy(&bits, &heading, sizeof bits);
    Kept &entry = kept[(bits * 2654435761u) >> (32 - KEPT_BITS)];
    if (!entry.valid || entry.bits != bits)
    {
        entry = Kept{bits, true, AsGlibc(heading)};
    }
    return entry.step;
#endif
}

HeadingStep HeadingSineCosineUncorrected(float heading)
{
    return Compute(heading);
}
