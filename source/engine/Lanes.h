#pragma once

#include "engine/Pick.h"

#include <cmath>
#include <cstring>

namespace hollowtide::engine
{

// Two-lane values for running the left and the right channel side by side: lane 0 is the
// left channel, lane 1 the right. Each arithmetic operation on them is the same IEEE
// operation on each lane that the one-channel code does, so the samples do not change.
// (GCC's vector extension: the compiler maps them onto SSE or AVX registers.)

typedef float Float2 __attribute__ ((vector_size (8)));
typedef double Double2 __attribute__ ((vector_size (16)));
/** Lane masks for Float2 selects (all bits set where true). */
typedef int Mask2 __attribute__ ((vector_size (8)));

// Four lanes: two samples of both channels, for work that does not run sample by sample.
// Double4 is an AVX register where the processor has one (the block loops' FMA build) and
// two SSE registers elsewhere. Everything using it is inline, so no call passes one and
// the compiler's note about the calling convention of such values does not apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
typedef float Float4 __attribute__ ((vector_size (16)));
typedef double Double4 __attribute__ ((vector_size (32)));

__attribute__ ((always_inline)) inline Double4 widen (Float4 v) noexcept { return __builtin_convertvector (v, Double4); }
__attribute__ ((always_inline)) inline Float4 narrow (Double4 v) noexcept { return __builtin_convertvector (v, Float4); }

/** Lane masks for Float4 selects. */
typedef int Mask4 __attribute__ ((vector_size (16)));

/** The magnitude of each lane (its sign bit cleared), as std::abs gives it. */
__attribute__ ((always_inline)) inline Float4 absLanes (Float4 v) noexcept
{
    typedef unsigned int Bits4 __attribute__ ((vector_size (16)));
    Bits4 bits;
    std::memcpy (&bits, &v, sizeof bits);
    bits &= 0x7fffffffu;
    std::memcpy (&v, &bits, sizeof v);
    return v;
}

__attribute__ ((always_inline)) inline Float4 pickLanes (Mask4 condition, Float4 whenTrue, Float4 whenFalse) noexcept
{
    return condition ? whenTrue : whenFalse;
}
#pragma GCC diagnostic pop

inline float absLanes (float v) noexcept { return std::abs (v); }

inline Double2 widen (Float2 v) noexcept { return __builtin_convertvector (v, Double2); }
inline Float2 narrow (Double2 v) noexcept { return __builtin_convertvector (v, Float2); }

// The one-lane forms, so that a stage written once for a lane type runs on one channel
// (float, double) or on two (Float2, Double2) with the same operations.
inline double widen (float v) noexcept { return (double) v; }
inline float narrow (double v) noexcept { return (float) v; }

/** The left and the right channel's values as the two lanes of one. */
inline Float2 bothLanes (float left, float right) noexcept { return Float2 { left, right }; }
inline Double2 bothLanes (double left, double right) noexcept { return Double2 { left, right }; }

/** The double lanes that a lane type widens to (double for float, Double2 for Float2). */
template <typename Lane>
using WideLanes = decltype (widen (Lane {}));

/** Lane by lane: floor, ceiling, and a pick of whenTrue where the condition holds. The
    one-lane pick goes by a bit mask rather than a branch (pickFloat). */
inline float floorLanes (float v) noexcept { return std::floor (v); }
inline Float2 floorLanes (Float2 v) noexcept { return Float2 { std::floor (v[0]), std::floor (v[1]) }; }
inline float ceilLanes (float v) noexcept { return std::ceil (v); }
inline Float2 ceilLanes (Float2 v) noexcept { return Float2 { std::ceil (v[0]), std::ceil (v[1]) }; }
inline float pickLanes (bool condition, float whenTrue, float whenFalse) noexcept { return pickFloat (condition, whenTrue, whenFalse); }
inline Float2 pickLanes (Mask2 condition, Float2 whenTrue, Float2 whenFalse) noexcept { return condition ? whenTrue : whenFalse; }

/** A pick between double lanes by the mask of a comparison of float lanes. */
inline double pickWideLanes (bool condition, double whenTrue, double whenFalse) noexcept { return condition ? whenTrue : whenFalse; }
inline Double2 pickWideLanes (Mask2 condition, Double2 whenTrue, Double2 whenFalse) noexcept
{
    typedef long long WideMask __attribute__ ((vector_size (16)));
    return __builtin_convertvector (condition, WideMask) ? whenTrue : whenFalse;
}

} // namespace hollowtide::engine
