#include "engine/KP_EasyComp.h"

#include <cmath>

namespace orvalis
{

void KP_EasyComp::prepare (double sampleRate) noexcept
{
    envelopeSampleRate = sampleRate;
    setRatio (2.0f);
    setKnee (3.0f);
    setAttack (6.0f);
    setRelease (100.0f);
    envelope = 0.0f;
}

void KP_EasyComp::setAttack (float ms) noexcept
{
    attackTime = ms;
    attackCoef = (float) std::exp (-1.0 / ((double) ms * envelopeSampleRate * 0.001));
}

void KP_EasyComp::setRelease (float ms) noexcept
{
    releaseTime = ms;
    releaseCoef = (float) std::exp (-1.0 / ((double) ms * envelopeSampleRate * 0.001));
}

} // namespace orvalis
