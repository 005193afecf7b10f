#pragma once

#include "engine/Lanes.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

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
/** Lanes of 64-bit patterns of Double2 (unsigned: the arithmetic wraps, shifts are plain). */
typedef std::uint64_t Bits2 __attribute__ ((vector_size (16)));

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
} // namespace lanemath

/** Inside this range of |x| the table and series serve; outside it (and for NaN) the
    library's exp does, as the result nears the ends of the double range. */
constexpr double expSolveRange = 700.0;

/** The largest distance from the library's exp, in units in the last place, that the
    tests allow. */
constexpr double expSolveUlps = 3.0;

/** e^x for both lanes. */
inline Double2 expSolve (Double2 x) noexcept
{
    using namespace lanemath;

    const Double2 shifted = x * sixtyFourOverLn2 + roundingShifter;
    const Double2 n = shifted - roundingShifter;
    const Double2 r = (x - n * ln2Over64High) - n * ln2Over64Low;

    Bits2 shiftedBits;
    std::memcpy (&shiftedBits, &shifted, sizeof shiftedBits);
    Bits2 roundingBits;
    const Double2 shifter { roundingShifter, roundingShifter };
    std::memcpy (&roundingBits, &shifter, sizeof roundingBits);
    const Bits2 index = shiftedBits - roundingBits;  // n, as a two's-complement pattern
    const Bits2 j = index & 63u;

    const Double2 fromTable { twoToTheSixtyFourth[(size_t) j[0]], twoToTheSixtyFourth[(size_t) j[1]] };
    Bits2 scaleBits;
    std::memcpy (&scaleBits, &fromTable, sizeof scaleBits);
    scaleBits += (index - j) << 46;  // (n - j) / 64 into the exponent field
    Double2 scale;
    std::memcpy (&scale, &scaleBits, sizeof scale);

    const Double2 p = 1.0 + r * (1.0 + r * (0.5 + r * (1.0 / 6.0 + r * (1.0 / 24.0 + r * (1.0 / 120.0)))));
    Double2 result = scale * p;

    // Beyond the range (rare: only far into clipping) and NaN: the library's exp.
    if (! (std::abs (x[0]) <= expSolveRange))
        result[0] = std::exp (x[0]);
    if (! (std::abs (x[1]) <= expSolveRange))
        result[1] = std::exp (x[1]);

    return result;
}

/** e^x for one value: the same operations as one lane of the two-lane form. */
inline double expSolve (double x) noexcept
{
    return expSolve (Double2 { x, x })[0];
}

/** The largest distance of log10Float from the library's float log10, in units in the
    last place, that the tests allow. */
constexpr double log10FloatUlps = 2.0;

/** log10 of two floats, each rounded to float. For positive finite x: x = 2^E m with m in
    [1, 2), m = (1 + j / 64)(1 + t) with 0 <= t < 1 / 64, and ln (1 + t) from its series
    to t^7; worked in double, so the float result is nearly always the correctly rounded
    one. Within log10FloatUlps of the library's log10f; for 0, infinity, negative numbers
    and NaN, the library's log10f itself. */
inline Float2 log10Float (Float2 x) noexcept
{
    using namespace lanemath;

    const Double2 wide = widen (x);
    Bits2 bits;
    std::memcpy (&bits, &wide, sizeof bits);

    // A positive finite float is a normal double: its exponent field holds E + 1023.
    const Bits2 exponentBits = bits & exponentMask;
    const Bits2 mantissaBits = (bits & ~exponentMask) | exponentOfOne;
    const Bits2 j = (mantissaBits >> 46) & 63u;
    Double2 m;
    std::memcpy (&m, &mantissaBits, sizeof m);

    typedef std::int64_t Signed2 __attribute__ ((vector_size (16)));
    const Signed2 exponent = (Signed2) (exponentBits >> 52) - 1023;
    const Double2 E = __builtin_convertvector (exponent, Double2);

    const Double2 inverse { logTable.inverse[(size_t) j[0]], logTable.inverse[(size_t) j[1]] };
    const Double2 fromTable { logTable.log[(size_t) j[0]], logTable.log[(size_t) j[1]] };
    const Double2 t = m * inverse - 1.0;
    const Double2 series = t * (1.0 + t * (-1.0 / 2.0 + t * (1.0 / 3.0 + t * (-1.0 / 4.0
                               + t * (1.0 / 5.0 + t * (-1.0 / 6.0 + t * (1.0 / 7.0)))))));
    Float2 result = narrow ((E * ln2 + (fromTable + series)) * log10OfE);

    // Zero, infinity, negative numbers and NaN: the library's answer.
    if (! (x[0] > 0.0f && x[0] <= 3.4028235e38f))
        result[0] = std::log10 (x[0]);
    if (! (x[1] > 0.0f && x[1] <= 3.4028235e38f))
        result[1] = std::log10 (x[1]);

    return result;
}

/** log10 of one float: one lane of the two-lane form. */
inline float log10Float (float x) noexcept
{
    return log10Float (Float2 { x, x })[0];
}
