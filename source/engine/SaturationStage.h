#pragma once

#include "engine/DiodeClipper.h"
#include "engine/OnePoleLowpass.h"

#include <algorithm>
#include <vector>

/** Gain, then either a hard clamp to the supply rails or the diode curve
    scaled to the rails, then a one-pole low-pass. The input buffer of the
    pedal uses the clamp, the feedback junction uses the diode curve. */
struct SaturationStage
{
    static constexpr double defaultRailHigh = 12.750000357627869;   // the stage's positive supply rail
    static constexpr double defaultRailLow = -12.449999749660492;   // its negative rail, slightly nearer 0
    static constexpr double defaultGain = 2.0;                      // the gain without Boost
    static constexpr double tableLimit = 5.0;       // the diode table covers inputs from -5 to 5 (beyond: its ends)
    static constexpr double lowpassHz = 19000.0;    // the stage's own output low-pass

    double gain = 1.0;
    double railHigh = defaultRailHigh;
    double railLow = defaultRailLow;
    double sampleRate = 44100.0;
    OnePoleLowpass lowpass;
    DiodeClipper clipper;

    /** Sets up for a rate and resets the gain to defaultGain. The diode table of a rate is built
        once and kept (for the last two rates), so preparing again for a rate already seen,
        as an HQ switch does, builds nothing and allocates nothing. */
    void prepare (double newSampleRate);

    /** The diode tables built so far, with the rate each was made for (0: none) and the
        clipper state the build left. */
    struct BuiltTable
    {
        double rate = 0.0;
        double stateAfter = 0.0;
        std::vector<float> table;
    };
    BuiltTable builtTables[2];
    int nextTableSlot = 0;

    /** Bytes of the diode tables held (the clipper's and the kept ones). */
    size_t tableBytes() const noexcept
    {
        return (clipper.table.capacity() + builtTables[0].table.capacity()
                + builtTables[1].table.capacity()) * sizeof (float);
    }

    void setGain (double newGain) noexcept
    {
        gain = newGain;
        gainOverRail = gain / railHigh;
    }

    /** gain / railHigh, kept by setGain and prepare (write gain through setGain). */
    double gainOverRail = 1.0 / defaultRailHigh;

    /** Gain, rail clamp, low-pass. */
    inline float clipAndFilter (float x) noexcept;

    /** Gain, diode curve scaled to the positive rail, low-pass. */
    inline float shapeAndFilter (float x) noexcept;
};

//==============================================================================

inline float SaturationStage::clipAndFilter (float x) noexcept
{
    float v = (float) ((double) x * gain);
    v = std::min ((float) railHigh, v);

    if (v < (float) railLow)
        v = (float) railLow;

    return lowpass.process (v);
}

inline float SaturationStage::shapeAndFilter (float x) noexcept
{
    const float u = (float) ((double) x * gainOverRail);
    const float t = clipper.lookup (u);
    return lowpass.process ((float) ((double) t * railHigh));
}
