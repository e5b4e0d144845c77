// heading_math.h: the sine and cosine of a hazard's heading, the same on every build.
//
// The C libraries differ: musl's sin and cos (the page) and mingw-w64's (Windows) differ from glibc's (the
// Linux build) in the last bit for many headings, so a hazard's path, and with it a game, would differ
// between builds. These compute the correctly rounded double in double-double arithmetic (about 104 bits)
// with plain IEEE double operations only, which every build does alike, then give glibc's own result where
// it is not the correctly rounded one (about one heading in 8000), from a table made on glibc
// (heading_exceptions.inc, tools/math_check/make_heading_table). So on every heading a replay can reach
// (from a cursor within REPLAY_MAX_CURSOR of the window) they are glibc's sin and cos, bit for bit, on
// every build.

#ifndef KORVANDEL_HEADING_MATH_H
#define KORVANDEL_HEADING_MATH_H

// sin and cos of a heading, as doubles.
struct HeadingStep
{
    double sine;
    double cosine;
};

// sin(heading) and cos(heading) of the heading converted to double, for |heading| up to a little over pi,
// rounded to the nearest double.
HeadingStep HeadingSineCosine(float heading);

// The correctly rounded results alone, without glibc's exceptions: for the tool that finds them.
HeadingStep HeadingSineCosineUncorrected(float heading);

#endif // KORVANDEL_HEADING_MATH_H
