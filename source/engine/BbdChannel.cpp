#include "engine/BbdChannel.h"

#include "engine/BlockLoop.h"
#include "engine/FcMax.h"
#include "engine/SyncDivisions.h"

#include <algorithm>
#include <cmath>

namespace hollowtide::engine
{

namespace
{
// The fixed poles around the chip: two ahead of it band-limit what the chip samples, three
// after it smooth the chip's stepped output.
constexpr double preChipPoleHz = 4823.0;       // first pole ahead of the chip, again second after it
constexpr double preChipSecondPoleHz = 3930.0; // second pole ahead of the chip, again last after it
constexpr double postChipPoleHz = 3200.0;      // first and lowest pole after the chip

/** Time constant of the feedback and blend glides: 10 ms (in float, as the model sets it). */
constexpr float settingGlideSeconds = 0.010000001f;

// The modulation LFO before the first parameter update sets its rate.
constexpr float startLfoRateHz = 0.8045f;                 // the chorus rate range's start
constexpr double startLfoPointsPerSecond = 911.5044023999142;  // table points per second at that rate

/** The extension line's dither seed is the normal line's with these bits flipped, so the
    two lines never share a noise sequence. */
constexpr std::int64_t extensionSeedFlip = 0x5a5a5a5a5aLL;
} // namespace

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
    inputLowpass[0].set (rate, std::min (ceiling, preChipPoleHz));
    inputLowpass[1].set (rate, std::min (ceiling, preChipSecondPoleHz));
    outputLowpass[0].set (rate, std::min (ceiling, postChipPoleHz));
    outputLowpass[1].set (rate, std::min (ceiling, preChipPoleHz));
    outputLowpass[2].set (rate, std::min (ceiling, preChipSecondPoleHz));

    // The start rate until the parameter update sets the modulation rate.
    lfo.sampleRate = rate;
    lfo.rate = startLfoRateHz;
    lfo.increment = (float) (startLfoPointsPerSecond / rate);

    outputClipper.configure (rate, ceiling);
    outputClipper.setDiode (outputDiode);
    outputClipper.setState (0.0);

    feedbackSmoother.configure (settingGlideSeconds, rate);
    blendSmoother.configure (settingGlideSeconds, rate);

    lineInUse = extension ? 1 : 0;
    lineFadeLeft = 0;
    lineFadeLength = std::max (1, (int) (lineFadeSeconds * rate));

    restOnSilence();
}

void BbdChannel::restOnSilence() noexcept
{
    // A silent input stage gives 0; the feedback junction then hears only the feedback
    // glide times the resting feedback signal, and the glide starts at 0 after prepare.
    inputStage.getLowpass().setState (0.0f);
    const float junction = feedbackSmoother.getState() * feedbackSignal;
    const float shaped = feedbackStage.shape (junction);

    // The low-passes from the feedback stage to the line: a one-pole low-pass rests with
    // its state at its input level, to within the rounding, which a few samples settle.
    feedbackStage.getLowpass().setState (shaped);
    inputLowpass[0].setState (shaped);
    inputLowpass[1].setState (shaped);
    float level = shaped;  // what the line hears

    for (int i = 0; i < restSettleLimit; ++i)
    {
        const float s0 = feedbackStage.getLowpass().getState(), s1 = inputLowpass[0].getState(), s2 = inputLowpass[1].getState();
        level = inputLowpass[1].process (inputLowpass[0].process (feedbackStage.getLowpass().process (shaped)));
        if (feedbackStage.getLowpass().getState() == s0 && inputLowpass[0].getState() == s1 && inputLowpass[1].getState() == s2)
            break;
    }

    // The coupling high-pass's low-pass settles on that level in float where its state
    // stops moving, a little away from it at the higher rates (the steps that would bring
    // it closer round away); the difference is what the memory holds at rest. Both lines'
    // high-passes are the same filter at the same rate.
    OnePoleLowpass blocker = lines[0].getDcBlocker();
    blocker.setState (level);

    for (int i = 0; i < restSettleLimit; ++i)
    {
        const float before = blocker.getState();
        blocker.process (level);
        if (blocker.getState() == before)
            break;
    }

    lines[0].restOn (level, blocker.getState());
    lines[1].restOn (level, blocker.getState());

    const float chip = selectedLine().restOutput (true);
    const float wet = (float) ((double) chip * wetPad);
    outputLowpass[0].setState (chip);
    outputLowpass[1].setState (wet);
    outputLowpass[2].setState (wet);
    feedbackSignal = wet;

    // The blend glide starts at 0, so the output stage rests on a silent dry side.
    outputClipper.setState (0.0);
    ducker.setEnvelope (0.0f);
}

float BbdChannel::fadedLineSample (float x) noexcept
{
    // Both lines on the same input; the outgoing one's share falls linearly to 0, the
    // incoming one's recording fades in alike.
    const float share = (float) lineFadeLeft / (float) lineFadeLength;
    const float incoming = lines[lineInUse].processSampleFadingIn (x, 1.0f - share);
    const float outgoing = lines[1 - lineInUse].processSampleHeld (x);
    --lineFadeLeft;
    return incoming + share * (outgoing - incoming);
}

void BbdChannel::setDelayTimes (float firstLineMs, float secondLineMs) noexcept
{
    lines[0].setDelayTime (firstLineMs, false);
    lines[1].setDelayTime (secondLineMs, false);
    nominalTime = selectedLine().getNominalTime();
    ducker.setRelease (nominalTime);
}

void BbdChannel::setSyncedDelay (int hostTempo, int divisionIndex) noexcept
{
    setDelayTime (SyncDivisions::timeMs (hostTempo, divisionIndex));
}

void BbdChannel::setNoiseSeed (std::int64_t seed) noexcept
{
    lines[0].setNoiseSeed (seed);
    lines[1].setNoiseSeed (seed ^ extensionSeedFlip);
}

size_t BbdChannel::memoryBytes() const noexcept
{
    return lines[0].memoryBytes() + lines[1].memoryBytes()
         + inputStage.tableBytes() + feedbackStage.tableBytes()
         + outputClipper.getTable().capacity() * sizeof (float);
}

// Inlined into every caller, so that the block loops' FMA build covers the whole chain.
#if defined (__GNUC__)
__attribute__ ((always_inline))
#endif
inline double BbdChannel::processUpToClipper (float x) noexcept
{
    // A NaN or infinity would stay in the filters and memories for good.
    if (! std::isfinite (x))
        x = 0.0f;

    const float xIn = x * inputGain;

    const float fb = feedbackSmoother.next();
    modulateDelay();
    BbdLine& line = selectedLine();

    const float y1 = bufferInput (xIn);
    const float y2 = feedChip (fb, y1, [this] (float u) { return feedbackStage.lookup (u); });

    const float z = lineFadeLeft > 0 ? fadedLineSample (y2) : line.processSample (y2);

    float wet = outputPoles (z);
    feedbackSignal = wet;

    if (duckingOn)
        wet = ducker.process (xIn, wet);

    if (invertWet)
        wet = -wet;

    return blendIntoOutputStage (y1, wet);
}

float BbdChannel::processSample (float x) noexcept
{
    beginLineFadeOnSwitch();
    const double o = outputClipper.processSample (processUpToClipper (x));
    return (float) o * outputGain;
}

HOLLOWTIDE_BLOCK_LOOP
void BbdChannel::processBlock (float* samples, int numSamples) noexcept
{
    beginLineFadeOnSwitch();

    for (int n = 0; n < numSamples; ++n)
    {
        const double o = outputClipper.processSample (processUpToClipper (samples[n]));
        samples[n] = (float) o * outputGain;
    }
}

} // namespace hollowtide::engine
