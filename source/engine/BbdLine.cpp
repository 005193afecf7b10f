#include "engine/BbdLine.h"

#include "engine/FcMax.h"

#include <algorithm>
#include <cmath>
#include <cstring>

BbdLine::BbdLine()
{
    for (int i = 0; i < 4; ++i)
        antiAlias[i].q = SvfLowpass::butterworthQ[i];
}

void BbdLine::prepare (const BbdChipSpec& row, double rate)
{
    sampleRate = rate;
    cutoffCeiling = fcMax (rate);
    lastRequestedMs = std::numeric_limits<float>::quiet_NaN();

    for (auto& section : antiAlias)
        section.prepare (rate);

    dcBlocker.set (rate, std::min (fcMax (rate), 10.0));

    const double c = std::max (1.0, std::min (fcMax (rate), (double) row.cutoff));
    designedCutoff = -1.0;
    designAntiAlias (antiAlias[0].limitCutoff (c));

    startMemory (std::max (1, (int) (2.0 * row.maxDelay * rate * 0.001)));

    levels = 1 << (int) std::lround (row.dynamicRange / 6.02f);
    delayRange = juce::NormalisableRange<float> (row.minDelay, row.maxDelay);

    cutoff = row.cutoff;
    stages = row.stages;
    nonlinearity = row.nonlinearity * 0.01f;
    isRD5106A = std::strcmp (row.name, "RD5106A") == 0;
    isRD5108A = std::strcmp (row.name, "RD5108A") == 0;

    delaySmoother.configure (0.3f, rate);
    spreadSmoother.configure (0.1f, rate);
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

