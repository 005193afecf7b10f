#include "engine/BbdChannel.h"

#include "engine/FcMax.h"

#include <algorithm>
#include <cmath>

BbdChannel::BbdChannel()
{
    prepare (44100.0);
}

void BbdChannel::prepare (double rate)
{
    ducker.prepare (rate);

    lines[0].prepare (bbdChipTable[bbdChipNormal], rate);
    lines[1].prepare (bbdChipTable[bbdChipExtension], rate);
    lines[0].setMemoryLength (memoryLength);
    lines[1].setMemoryLength (memoryLength);

    inputStage.prepare (rate);
    feedbackStage.prepare (rate);

    const double ceiling = fcMax (rate);
    inputLowpass[0].set (rate, std::min (ceiling, 4823.0));
    inputLowpass[1].set (rate, std::min (ceiling, 3930.0));
    outputLowpass[0].set (rate, std::min (ceiling, 3200.0));
    outputLowpass[1].set (rate, std::min (ceiling, 4823.0));
    outputLowpass[2].set (rate, std::min (ceiling, 3930.0));

    // 0.8045 Hz until the parameter update sets the modulation rate.
    lfo.sampleRate = rate;
    lfo.rate = 0.8045f;
    lfo.increment = (float) (911.5044023999142 / rate);

    outputClipper.configure (rate, ceiling);
    outputClipper.setDiode (outputDiode);
    outputClipper.state = 0.0;

    feedbackSmoother.configure (0.010000001f, rate);
    blendSmoother.configure (0.010000001f, rate);
}

void BbdChannel::setDelayTimes (float firstLineMs, float secondLineMs) noexcept
{
    lines[0].setDelayTime (firstLineMs, false);
    lines[1].setDelayTime (secondLineMs, false);
    nominalTime = selectedLine().getNominalTime();
    ducker.setRelease (nominalTime);
}

void BbdChannel::setNoiseSeed (juce::int64 seed) noexcept
{
    lines[0].setNoiseSeed (seed);
    lines[1].setNoiseSeed (seed ^ 0x5a5a5a5a5aLL);
}

size_t BbdChannel::memoryBytes() const noexcept
{
    return lines[0].memoryBytes() + lines[1].memoryBytes()
         + inputStage.tableBytes() + feedbackStage.tableBytes()
         + outputClipper.table.capacity() * sizeof (float);
}

// Inlined into every caller, so that the block loops' FMA build covers the whole chain.
#if defined (__GNUC__)
__attribute__ ((always_inline))
#endif
inline double BbdChannel::processUpToClipper (float x) noexcept
{
    const float value = lfo.step();

    // A NaN or infinity would stay in the filters and memories for good.
    if (! std::isfinite (x))
        x = 0.0f;

    const float xIn = x * inputGain;

    const float fb = feedbackSmoother.next();
    const float m = chorusDelayRange.convertFrom0to1 ((value + 1.0f) * 0.5f);

    BbdLine& line = selectedLine();

    if (chorusMode)
        line.setDelayTime (m, false);
    else
        line.setDelayTime (m * modulationOn + line.getNominalTime(), true);

    const float y1 = inputStage.clipAndFilter (xIn * 0.398f);

    const float s = fb * feedbackSignal + y1;
    float y2 = feedbackStage.shapeAndFilter (s);
    y2 = inputLowpass[0].process (y2);
    y2 = inputLowpass[1].process (y2);

    const float z = line.processSample (y2);

    float wet = outputLowpass[0].process (z);
    wet = (float) ((double) wet * 0.707946);
    wet = outputLowpass[1].process (wet);
    wet = outputLowpass[2].process (wet);

    feedbackSignal = wet;

    if (duckingOn)
        wet = ducker.process (xIn, wet);

    if (invertWet)
        wet = -wet;

    const float b = blendSmoother.next();
    const float mixed = (1.0f - b) * y1 + b * wet;

    return (double) mixed * 1.412538;
}

float BbdChannel::processSample (float x) noexcept
{
    const double o = outputClipper.processSample (processUpToClipper (x));
    return (float) o * outputGain;
}

// The block loops are built twice: for processors with FMA (and AVX) and for any x86-64;
// the loader picks one at start. The table lookup's fused multiply-adds are then single
// instructions instead of library calls. Both builds compute exactly the same samples:
// no contraction is allowed, and a fused multiply-add is exact by definition.
#if defined (__GNUC__) && defined (__x86_64__) && ! defined (__clang__)
 #define HOLLOWTIDE_BLOCK_LOOP __attribute__ ((target_clones ("fma", "default")))
#else
 #define HOLLOWTIDE_BLOCK_LOOP
#endif

HOLLOWTIDE_BLOCK_LOOP
void BbdChannel::processBlock (float* samples, int numSamples) noexcept
{
    for (int n = 0; n < numSamples; ++n)
    {
        const double o = outputClipper.processSample (processUpToClipper (samples[n]));
        samples[n] = (float) o * outputGain;
    }
}

HOLLOWTIDE_BLOCK_LOOP
void BbdChannel::processStereo (BbdChannel& left, BbdChannel& right,
                                float* leftSamples, float* rightSamples, int numSamples) noexcept
{
    for (int n = 0; n < numSamples; ++n)
    {
        const double inL = left.processUpToClipper (leftSamples[n]);
        const double inR = right.processUpToClipper (rightSamples[n]);
        double oL, oR;
        DiodeClipper::processPair (left.outputClipper, inL, oL, right.outputClipper, inR, oR);
        leftSamples[n] = (float) oL * left.outputGain;
        rightSamples[n] = (float) oR * right.outputGain;
    }
}
