/*
 * Sets the ducker up for a sample rate and turns attack and release times into the envelope's
 * one-pole coefficients.
 */
#include "engine/KP_EasyComp.h"

#include <cmath>

namespace orvalis
{

void KP_EasyComp::prepare (double sampleRate) noexcept
{
    // Must come first: setAttack and setRelease read this rate.
    envelopeSampleRate = sampleRate;
    setRatio (duckerRatio);
    setKnee (duckerKneeDb);
    setAttack (duckerAttackMs);
    setRelease (duckerReleaseMs);
    setEnvelope (0.0f);
}

void KP_EasyComp::setAttack (float ms) noexcept
{
    attackTime = ms;
    // exp (-1 / samples in the time); 6 ms at 48000 Hz is 288 samples, so the coefficient is about
    // 0.99653.
    setAttackCoefficient ((float) std::exp (-1.0 / ((double) ms * envelopeSampleRate * 0.001)));
}

void KP_EasyComp::setRelease (float ms) noexcept
{
    releaseTime = ms;
    setReleaseCoefficient ((float) std::exp (-1.0 / ((double) ms * envelopeSampleRate * 0.001)));
}

} // namespace orvalis
