#pragma once

#include "engine/Lanes.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace hollowtide::engine
{

// Four-lane values: see Lanes.h on the compiler's note about their calling convention.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

/** The exponential and the logarithm the engine's hot loops use, for two lanes at once
    (the left and the right channel's output-stage solves, or their duckers) or one value. The same
    operations give the same result in either form, so the one-channel and the
    two-channel loops agree bit for bit.

    e^x = 2^(n / 64) e^r with n = round (64 x / ln 2) and |r| <= ln 2 / 128: 2^(n / 64)
    from a table of 64 entries and an exponent, e^r from its Taylor series to r^5 (the
    next term is below 4e-17). Within expSolveUlps units in the last place of the
    library's exp (the tests check it); for |x| beyond expSolveRange, and for NaN, the
    library's exp itself. */
namespace lanemath
{
/** Lanes of 64-bit patterns of Double2 and Double4 (unsigned: the arithmetic wraps,
    shifts are plain). */
typedef std::uint64_t Bits2 __attribute__ ((vector_size (16)));
typedef std::uint64_t Bits4 __attribute__ ((vector_size (32)));

/** 2^(j / 64) for j = 0 ... 63, each correctly rounded (the library's exp2 is). */
inline const std::array<double, 64> twoToTheSixtyFourth = []
{
    std::array<double, 64> table {};
    for (int j = 0; j < 64; ++j)
        table[(size_t) j] = std::exp2 ((double) j / 64.0);
    return table;
}();

constexpr double sixtyFourOverLn2 = 0x1.71547652b82fep+6;
/** ln 2 / 64 in two parts: the first has 36 significant bits, so n times it is exact
    for every n the range allows; the second carries the rest. */
constexpr double ln2Over64High = 0x1.62e42fefa0000p-7;
constexpr double ln2Over64Low = 0x1.cf79abc9e3b3ap-46;
/** Adding this rounds a double below 2^51 in magnitude to an integer, which then sits
    in the low bits of the sum's pattern. */
constexpr double roundingShifter = 0x1.8p52;

/** For the logarithm: 1 / (1 + j / 64) and ln (1 + j / 64) for j = 0 ... 63. */
struct LogTable
{
    std::array<double, 64> inverse {};
    std::array<double, 64> log {};
};

inline const LogTable logTable = []
{
    LogTable table;
    for (int j = 0; j < 64; ++j)
    {
        const double c = 1.0 + (double) j / 64.0;
        table.inverse[(size_t) j] = 1.0 / c;
        table.log[(size_t) j] = std::log (c);
    }
    return table;
}();

constexpr double ln2 = 0x1.62e42fefa39efp-1;
constexpr double log10OfE = 0x1.bcb7b1526e50ep-2;
constexpr std::uint64_t exponentMask = 0x7ff0000000000000ull;
constexpr std::uint64_t exponentOfOne = 0x3ff0000000000000ull;
constexpr double twoToThe52 = 0x1p52;
constexpr std::uint64_t twoToThe52Bits = 0x4330000000000000ull;
} // namespace lanemath

/** Inside this range of |x| the table and series serve; outside it (and for NaN) the
    library's exp does, as the result nears the ends of the double range. */
constexpr double expSolveRange = 700.0;

/** The largest distance from the library's exp, in units in the last place, that the
    tests allow. */
constexpr double expSolveUlps = 3.0;

/** The largest distance of log10Float from the library's float log10, in units in the
    last place, that the tests allow. */
constexpr double log10FloatUlps = 2.0;

namespace lanemath
{
template <typename To, typename From>
To bitCast (From from) noexcept
{
    static_assert (sizeof (To) == sizeof (From));
    To to;
    std::memcpy (&to, &from, sizeof to);
    return to;
}

/** e^x lane by lane (any number of double lanes; Bits the matching pattern lanes). */
template <typename Wide, typename Bits, int lanes>
inline Wide exp (Wide x) noexcept
{
    const Wide shifter = Wide {} + roundingShifter;
    const Wide shifted = x * sixtyFourOverLn2 + roundingShifter;
    const Wide n = shifted - roundingShifter;
    const Wide r = (x - n * ln2Over64High) - n * ln2Over64Low;

    const Bits index = bitCast<Bits> (shifted) - bitCast<Bits> (shifter);  // n, as a two's-complement pattern
    const Bits j = index & 63u;

    Wide fromTable;
    for (int i = 0; i < lanes; ++i)
        fromTable[i] = twoToTheSixtyFourth[(size_t) j[i]];

    // (n - j) / 64 into the exponent field.
    const Wide scale = bitCast<Wide> (bitCast<Bits> (fromTable) + ((index - j) << 46));

    const Wide p = 1.0 + r * (1.0 + r * (0.5 + r * (1.0 / 6.0 + r * (1.0 / 24.0 + r * (1.0 / 120.0)))));
    Wide result = scale * p;

    // Beyond the range (rare: only far into clipping) and NaN: the library's exp.
    for (int i = 0; i < lanes; ++i)
        if (! (std::abs (x[i]) <= expSolveRange))
            result[i] = std::exp (x[i]);

    return result;
}

/** log10 lane by lane, of floats widened to doubles (see log10Float). */
template <typename Narrow, typename Wide, typename Bits, int lanes>
inline Narrow log10 (Narrow x) noexcept
{
    const Wide wide = __builtin_convertvector (x, Wide);
    const Bits bits = bitCast<Bits> (wide);

    // A positive finite float is a normal double: its exponent field holds E + 1023.
    const Bits exponentBits = bits & exponentMask;
    const Bits mantissaBits = (bits & ~exponentMask) | exponentOfOne;
    const Bits j = (mantissaBits >> 46) & 63u;
    const Wide m = bitCast<Wide> (mantissaBits);
    // E as a double without a conversion instruction: the biased exponent placed in the
    // mantissa of 2^52, then 2^52 and the bias taken away (all exact).
    const Wide E = (bitCast<Wide> ((exponentBits >> 52) | twoToThe52Bits) - twoToThe52) - 1023.0;

    Wide inverse, fromTable;
    for (int i = 0; i < lanes; ++i)
    {
        inverse[i] = logTable.inverse[(size_t) j[i]];
        fromTable[i] = logTable.log[(size_t) j[i]];
    }

    const Wide t = m * inverse - 1.0;
    const Wide series = t * (1.0 + t * (-1.0 / 2.0 + t * (1.0 / 3.0 + t * (-1.0 / 4.0
                            + t * (1.0 / 5.0 + t * (-1.0 / 6.0 + t * (1.0 / 7.0)))))));
    Narrow result = __builtin_convertvector ((E * ln2 + (fromTable + series)) * log10OfE, Narrow);

    // Zero, infinity, negative numbers and NaN: the library's answer.
    for (int i = 0; i < lanes; ++i)
        if (! (x[i] > 0.0f && x[i] <= 3.4028235e38f))
            result[i] = std::log10 (x[i]);

    return result;
}
} // namespace lanemath

/** e^x for two lanes, or four. */
inline Double2 expSolve (Double2 x) noexcept { return lanemath::exp<Double2, lanemath::Bits2, 2> (x); }
inline Double4 expSolve (Double4 x) noexcept { return lanemath::exp<Double4, lanemath::Bits4, 4> (x); }

/** e^x for one value: the same operations as one lane of the lane forms. */
inline double expSolve (double x) noexcept
{
    return expSolve (Double2 { x, x })[0];
}

/** log10 of floats, each rounded to float. For positive finite x: x = 2^E m with m in
    [1, 2), m = (1 + j / 64)(1 + t) with 0 <= t < 1 / 64, and ln (1 + t) from its series
    to t^7; worked in double, so the float result is nearly always the correctly rounded
    one. Within log10FloatUlps of the library's log10f; for 0, infinity, negative numbers
    and NaN, the library's log10f itself. */
inline Float2 log10Float (Float2 x) noexcept
{
    return lanemath::log10<Float2, Double2, lanemath::Bits2, 2> (x);
}

inline Float4 log10Float (Float4 x) noexcept
{
    return lanemath::log10<Float4, Double4, lanemath::Bits4, 4> (x);
}

/** log10 of one float: one lane of the lane forms. */
inline float log10Float (float x) noexcept
{
    return log10Float (Float2 { x, x })[0];
}

#pragma GCC diagnostic pop

} // namespace hollowtide::engine
