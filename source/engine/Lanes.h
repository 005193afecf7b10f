#pragma once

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
#pragma GCC diagnostic pop

inline Double2 widen (Float2 v) noexcept { return __builtin_convertvector (v, Double2); }
inline Float2 narrow (Double2 v) noexcept { return __builtin_convertvector (v, Float2); }

// The one-lane forms, so that a stage written once for a lane type runs on one channel
// (float, double) or on two (Float2, Double2) with the same operations.
inline double widen (float v) noexcept { return (double) v; }
inline float narrow (double v) noexcept { return (float) v; }

/** The left and the right channel's values as the two lanes of one. */
inline Float2 bothLanes (float left, float right) noexcept { return Float2 { left, right }; }
inline Double2 bothLanes (double left, double right) noexcept { return Double2 { left, right }; }

/** State-variable low-pass sections of both channels (SvfLowpass::processLowpass, in lanes).
    The coefficients are loaded again whenever a channel's cutoff moved. */
struct SvfLanes
{
    Double2 a1, a2, a3, ic1eq, ic2eq, band, low;

    template <typename Section>
    SvfLanes (const Section& left, const Section& right) noexcept
        : ic1eq { left.ic1eq, right.ic1eq }, ic2eq { left.ic2eq, right.ic2eq },
          band { left.lastBand, right.lastBand }, low { left.lastLow, right.lastLow }
    {
        load (left, right);
    }

    template <typename Section>
    void load (const Section& left, const Section& right) noexcept
    {
        a1 = Double2 { left.a1, right.a1 };
        a2 = Double2 { left.a2, right.a2 };
        a3 = Double2 { left.a3, right.a3 };
    }

    template <typename Section>
    void store (Section& left, Section& right) const noexcept
    {
        left.ic1eq = ic1eq[0];
        right.ic1eq = ic1eq[1];
        left.ic2eq = ic2eq[0];
        right.ic2eq = ic2eq[1];
        left.lastBand = band[0];
        right.lastBand = band[1];
        left.lastLow = low[0];
        right.lastLow = low[1];
    }

    Double2 process (Double2 x) noexcept
    {
        const Double2 d = x - ic2eq;
        band = a1 * ic1eq + a2 * d;
        low = ic2eq + a2 * ic1eq + a3 * d;
        ic1eq = 2.0 * band - ic1eq;
        ic2eq = 2.0 * low - ic2eq;
        return low;
    }
};
