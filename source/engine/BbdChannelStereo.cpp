// The two-channel loop: the left and the right channel's chains run side by side, each of
// their filters and glides as one two-lane register held for the whole block. The stages
// are those of the one-channel loop (BbdChannel.cpp), in their two-lane forms (built from
// the two channels' stages, their states given back at the end of the block): each lane
// does exactly the one-channel operations, so both give the same samples; the tests
// compare them bit for bit. What stays per channel: the delay memories' reads and writes,
// the dither, the LFO and the diode tables' lookups.
//
// The loop runs in stretches, each in passes that a sample-by-sample loop would
// interleave: what depends only on the input (the input buffer, the ducking gains), what
// depends only on time (the LFO, the glides), the chip's read side up to the output
// stage's input, its write side from the feedback junction to the memory, and the output
// stages. The read side may run ahead of the write side by as many samples as the delay
// is long, since no read reaches an entry the writes in between change.
#include "engine/BbdChannel.h"

#include "engine/BlockLoop.h"
#include "engine/Lanes.h"
#include "engine/LaneMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace hollowtide::engine
{

// Four-lane values: see Lanes.h on the compiler's note about their calling convention.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace
{
/** The static curves (KP_EasyComp::reductionFor) of both channels' duckers for two
    samples of both channels: lanes alternate left and right. */
struct ReductionLanes
{
    BasicDuckerCurve<Float4> curve;
    Float4 quietBelow;

    ReductionLanes (const orvalis::KP_EasyComp& left, const orvalis::KP_EasyComp& right) noexcept
        : curve { { left.threshold, right.threshold, left.threshold, right.threshold },
                  { left.ratio, right.ratio, left.ratio, right.ratio },
                  { left.kneeWidth, right.kneeWidth, left.kneeWidth, right.kneeWidth },
                  { left.halfKnee, right.halfKnee, left.halfKnee, right.halfKnee } },
          quietBelow { left.getQuietBelow(), right.getQuietBelow(), left.getQuietBelow(), right.getQuietBelow() }
    {
    }

    Float4 operator() (Float4 detector) const noexcept { return curve.reductionUnlessQuiet (detector, quietBelow); }
};

/** Two consecutive samples of both channels as four lanes, and back. */
Float4 loadTwo (const Float2* samples) noexcept
{
    Float4 v;
    std::memcpy (&v, samples, sizeof v);
    return v;
}

void storeTwo (Float2* samples, Float4 v) noexcept
{
    std::memcpy (samples, &v, sizeof v);
}

/** Samples per stretch: the inputs, ducking gains and output-stage inputs of a stretch
    wait in small buffers on the stack. */
constexpr int stretchLength = 128;

/** True when a read d + s samples behind its sample's write position (given for both
    channels) may run `ahead` samples ahead of the writes: it then reaches no entry those
    writes change. Two samples of margin cover the rounding of the read position. A delay
    longer than the memory (a very slow tempo can ask for one) wraps the read round to
    just behind the write, so the read must also stay clear of the memory's length. */
bool readsAheadSafely (Float2 behind, int ahead, Float2 memorySize) noexcept
{
    const float needed = (float) ahead + 2.0f;
    const Float2 roundTheMemory = memorySize - needed;
    return behind[0] > needed && behind[1] > needed && behind[0] < roundTheMemory[0] && behind[1] < roundTheMemory[1];
}

/** A lane mask from a per-channel flag. */
Mask2 maskOf (bool left, bool right) noexcept
{
    return Mask2 { left ? -1 : 0, right ? -1 : 0 };
}
} // namespace

HOLLOWTIDE_BLOCK_LOOP
void BbdChannel::processStereo (BbdChannel& left, BbdChannel& right,
                                float* leftSamples, float* rightSamples, int numSamples) noexcept
{
    // A Delay Extension switch runs both lines of a channel for a few milliseconds: those
    // blocks go one channel after the other, which gives the same samples.
    left.beginLineFadeOnSwitch();
    right.beginLineFadeOnSwitch();

    if (left.lineFadeLeft > 0 || right.lineFadeLeft > 0)
    {
        left.processBlock (leftSamples, numSamples);
        right.processBlock (rightSamples, numSamples);
        return;
    }

    BbdLine& lineL = left.selectedLine();
    BbdLine& lineR = right.selectedLine();

    // Settings that hold for the block.
    const Float2 inputGain { left.inputGain, right.inputGain };
    const Mask2 invert = maskOf (left.invertWet, right.invertWet);
    const Float2 memorySize { (float) lineL.getSize(), (float) lineR.getSize() };
    const DiodeClipper& clipperL = left.feedbackStage.getClipper();
    const DiodeClipper& clipperR = right.feedbackStage.getClipper();
    const float lookupScaleL = clipperL.lookupScale();
    const float lookupScaleR = clipperR.lookupScale();
    const auto diodeCurves = [&] (Float2 u)  // each channel's table
    {
        return Float2 { clipperL.lookupScaled (u[0], lookupScaleL), clipperR.lookupScaled (u[1], lookupScaleR) };
    };

    // States, in registers until the block ends.
    BasicBbdChannel<Float2> channels (left, right);  // the channels' filters, glides and stages
    BasicBbdLine<Float2> lines (lineL, lineR);        // the selected lines' filters, glides and chips

    // The duckers hear the input, not the wet signal, so a stretch's ducking gains are
    // known before its chain runs. When both sides duck (they do unless set apart), the
    // two envelopes run in lanes.
    auto& duckerL = left.ducker;
    auto& duckerR = right.ducker;
    const bool duckBoth = left.duckingOn && right.duckingOn;
    if (duckBoth)
    {
        duckerL.updateQuietBelow();
        duckerR.updateQuietBelow();
    }
    const Float2 maxReduction { duckerL.maxReduction, duckerR.maxReduction };
    Float2 ducked {};

    // A stretch's values between its passes, on the stack.
    Float2 inputs[stretchLength];         // the wet path's input (input gain applied)
    Float2 buffered[stretchLength];       // the input buffer's output
    Float2 duckingGains[stretchLength];
    Float2 delays[stretchLength];         // the delay glide's value at each sample
    Float2 spreads[stretchLength];        // the spread glide's
    Double2 prewarpedGains[stretchLength]; // the gain the anti-alias design took at each sample
    Float2 wets[stretchLength];           // the chip's output poles' output: the feedback signal
    Double2 clipperInputs[stretchLength];

    for (int start = 0; start < numSamples; start += stretchLength)
    {
        const int count = std::min (stretchLength, numSamples - start);
        float* const outL = leftSamples + start;
        float* const outR = rightSamples + start;

        // The input: finite, the input gain, the input buffer (gain, rails, low-pass).
        for (int n = 0; n < count; ++n)
        {
            // A NaN or infinity would stay in the filters and memories for good.
            float inL = outL[n];
            float inR = outR[n];
            if (! std::isfinite (inL))
                inL = 0.0f;
            if (! std::isfinite (inR))
                inR = 0.0f;

            const Float2 xIn = Float2 { inL, inR } * inputGain;
            inputs[n] = xIn;

            buffered[n] = channels.bufferInput (xIn);
        }

        if (duckBoth)
        {
            // The static reductions two samples at a time, the envelopes sample by sample
            // (each step needs the last), then the gains two samples at a time. An odd
            // stretch takes one silent sample more, whose results nothing reads.
            const ReductionLanes reductionsOfTwo (duckerL, duckerR);
            const int pairs = (count + 1) & ~1;
            if (pairs > count)
                inputs[count] = Float2 {};

            for (int n = 0; n < pairs; n += 2)
                storeTwo (&duckingGains[n], reductionsOfTwo (loadTwo (&inputs[n])));

            BasicDuckerEnvelope<Float2> envelope (duckerL, duckerR);
            envelope.restartIfNotANumber();
            Float2 D { duckerL.lastGainReduction, duckerR.lastGainReduction };

            for (int n = 0; n < count; ++n)
            {
                envelope.stepTowards (duckingGains[n]);
                D = envelope.limitedTo (maxReduction);
                duckingGains[n] = D;
            }

            envelope.storeStates (duckerL, duckerR);
            duckerL.lastGainReduction = D[0];
            duckerR.lastGainReduction = D[1];

            // Each side's wet gain for its reduction, as its ducker's gainFor gives it.
            const Float4 makeupOfTwo { duckerL.makeupGain, duckerR.makeupGain, duckerL.makeupGain, duckerR.makeupGain };
            for (int n = 0; n < pairs; n += 2)
                storeTwo (&duckingGains[n], duckerGain (makeupOfTwo, loadTwo (&duckingGains[n])));

            // The ducker's own cache of its last gain, as its process would leave it.
            duckerL.gainFor (D[0]);
            duckerR.gainFor (D[1]);
        }
        else
        {
            // A side without ducking keeps a gain of exactly 1.
            for (int n = 0; n < count; ++n)
                duckingGains[n] = Float2 { left.duckingOn ? duckerL.nextGain (inputs[n][0]) : 1.0f,
                                           right.duckingOn ? duckerR.nextGain (inputs[n][1]) : 1.0f };
        }

        // Time: the LFO and the delay time per channel (the cutoff follows the clock), and
        // the delay and spread glides.
        for (int n = 0; n < count; ++n)
        {
            left.modulateDelay();
            right.modulateDelay();
            prewarpedGains[n] = Double2 { lineL.getAntiAliasGain(), lineR.getAntiAliasGain() };
            delays[n] = lines.nextDelay (Float2 { lineL.getTargetDelay(), lineR.getTargetDelay() });
            spreads[n] = lines.nextSpread();
        }

        // The chip, in runs that the read side may take ahead of the write side.
        for (int runStart = 0; runStart < count;)
        {
            int runEnd = runStart + 1;
            while (runEnd < count && readsAheadSafely (delays[runEnd] + spreads[runEnd], runEnd - runStart, memorySize))
                ++runEnd;

            // Read side: the memories, the chip's distortion and output poles, the ducker,
            // the blend, up to the output stage's input.
            for (int n = runStart; n < runEnd; ++n)
            {
                const Float2 r { lineL.readAt (delays[n][0], spreads[n][0], n - runStart),
                                 lineR.readAt (delays[n][1], spreads[n][1], n - runStart) };
                const Float2 dither { lineL.nextDither(), lineR.nextDither() };
                const Float2 z = lines.distort (lines.quantiseAndMix (r, dither));

                Float2 wet = channels.outputPoles (z);
                wets[n] = wet;

                wet = duckingGains[n] * wet;
                ducked = wet;
                wet = invert ? -wet : wet;

                clipperInputs[n] = channels.blendIntoOutputStage (buffered[n], wet);
            }

            // Write side: the feedback junction, the filters ahead of the chip, into the memories.
            for (int n = runStart; n < runEnd; ++n)
            {
                const Float2 fb = channels.feedbackSmoother.next();
                const Float2 y2 = channels.feedChip (fb, buffered[n], diodeCurves);
                channels.feedbackSignal = wets[n];

                // A cutoff that moved with the clock: the coefficients it gave the line then
                // (they follow from the prewarped gain alone).
                lines.followAntiAliasGain (prewarpedGains[n]);

                const Float2 w = lines.filterInput (y2);
                lineL.write (w[0]);
                lineR.write (w[1]);
            }

            runStart = runEnd;
        }

        for (int n = 0; n < count; ++n)
        {
            double yL, yR;
            DiodeClipper::processPair (left.outputClipper, clipperInputs[n][0], yL, right.outputClipper, clipperInputs[n][1], yR);
            outL[n] = (float) yL * left.outputGain;
            outR[n] = (float) yR * right.outputGain;
        }
    }

    channels.storeStates (left, right);
    lines.storeStates (lineL, lineR);

    // The ducked wet signal of the last sample, as the ducker's process would leave it.
    if (numSamples > 0)
    {
        if (left.duckingOn)
            duckerL.lastOutput = ducked[0];
        if (right.duckingOn)
            duckerR.lastOutput = ducked[1];
    }
}

} // namespace hollowtide::engine
