#include "engine/BbdLine.h"

#include "engine/FcMax.h"

#include <algorithm>
#include <cmath>

namespace hollowtide::engine
{

namespace
{
constexpr double dcBlockerHz = 10.0;      // the coupling high-pass ahead of the memory: no DC into the chip
constexpr float decibelsPerBit = 6.02f;   // a chip's dynamic range in dB over this is its resolution in bits
constexpr float delayGlideSeconds = 0.3f; // the clock follows a new delay time with this time constant
constexpr float spreadGlideSeconds = 0.1f; // the stereo spread's extra delay moves with this time constant
} // namespace

BbdLine::BbdLine()
{
    for (int i = 0; i < 4; ++i)
        antiAlias[i].setQ (SvfLowpass::butterworthQ[i]);
}

void BbdLine::prepare (const BbdChipSpec& row, double rate)
{
    sampleRate = rate;
    cutoffCeiling = fcMax (rate);
    restLevel = 0.0f;
    lastRequestedMs = std::numeric_limits<float>::quiet_NaN();

    for (auto& section : antiAlias)
        section.prepare (rate);

    dcBlocker.set (rate, std::min (fcMax (rate), dcBlockerHz));

    const double c = std::max (1.0, std::min (fcMax (rate), (double) row.cutoff));
    designedCutoff = -1.0;
    designAntiAlias (antiAlias[0].limitCutoff (c));

    startMemory (std::max (1, (int) (2.0 * row.maxDelay * rate * 0.001)));

    levels = 1 << (int) std::lround (row.dynamicRange / decibelsPerBit);
    const float L = (float) levels;
    inverseLevels = 1.0f / L;
    quantiseSteps = L * 0.5f - 1.0f;
    quantiseLimit = roundHalfUp (quantiseSteps);
    delayRange = NormalisedRange (row.minDelay, row.maxDelay);

    cutoff = row.cutoff;
    stages = row.stages;
    nonlinearity = row.nonlinearity * 0.01f;
    cutoffFromClock = row.tracking == CutoffTracking::clockFraction;
    clockFraction = row.clockFraction;

    delaySmoother.configure (delayGlideSeconds, rate);
    spreadSmoother.configure (spreadGlideSeconds, rate);
}

void BbdLine::setMemoryLength (float ms)
{
    startMemory (std::max (1, (int) (sampleRate * ms * 0.001)));
}

void BbdLine::startMemory (int newSize)
{
    size = newSize;

    if ((size_t) size > memory.size())
    {
        memory.clear();
        memory.shrink_to_fit();
        memory.assign ((size_t) size, 0.0f);
    }

    writeIndex = 0;
    filled = 0;
}

} // namespace hollowtide::engine
