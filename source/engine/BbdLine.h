#pragma once

#include "engine/BbdChipTable.h"
#include "engine/DitherNoise.h"
#include "engine/NormalisedRange.h"
#include "engine/OnePoleLowpass.h"
#include "engine/OnePoleSmoother.h"
#include "engine/Pick.h"
#include "engine/SvfLowpass.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace hollowtide::engine
{

/** The per-sample arithmetic of a bucket-brigade line around its memory, for one channel
    (Lane = float; BbdLine) or for the left and the right channel's lines side by side
    (Lane = Float2, built from the two lines): the anti-alias sections and the coupling
    high-pass ahead of the memory, the delay and spread glides, the dithered quantisation
    and its mix, and the chip's soft even-and-odd distortion. The memory itself, its read
    and write and the dither source are each line's own (BbdLine). */
template <typename Lane>
class BasicBbdLine
{
public:
    typedef WideLanes<Lane> Wide;

    static constexpr float quantMix = 0.25f;             // share of the quantised value in the chip's output
    /** The chip's soft distortion, per unit of nonlinearity: -y^2 / 8 (even) and -y^3 / 16 (odd). */
    static constexpr float evenDistortion = -0.125f;
    static constexpr float oddDistortion = -0.0625f;

    BasicBbdLine() noexcept = default;

    /** The left and the right channel's lines as the two lanes of one: settings, filters,
        glides and the chip's last output. storeStates gives the states back. */
    BasicBbdLine (const BasicBbdLine<float>& left, const BasicBbdLine<float>& right) noexcept
        : designedGain (bothLanes (left.designedGain, right.designedGain)),
          quantiseSteps (bothLanes (left.quantiseSteps, right.quantiseSteps)),
          quantiseLimit (bothLanes (left.quantiseLimit, right.quantiseLimit)),
          delaySmoother (left.delaySmoother, right.delaySmoother),
          spreadSmoother (left.spreadSmoother, right.spreadSmoother),
          lastOutput (bothLanes (left.lastOutput, right.lastOutput)),
          antiAlias { { left.antiAlias[0], right.antiAlias[0] }, { left.antiAlias[1], right.antiAlias[1] },
                      { left.antiAlias[2], right.antiAlias[2] }, { left.antiAlias[3], right.antiAlias[3] } },
          dcBlocker (left.dcBlocker, right.dcBlocker),
          nonlinearity (bothLanes (left.nonlinearity, right.nonlinearity))
    {
    }

    void storeStates (BasicBbdLine<float>& left, BasicBbdLine<float>& right) const noexcept
    {
        delaySmoother.storeStates (left.delaySmoother, right.delaySmoother);
        spreadSmoother.storeStates (left.spreadSmoother, right.spreadSmoother);
        for (int i = 0; i < 4; ++i)
            antiAlias[i].storeStates (left.antiAlias[i], right.antiAlias[i]);
        dcBlocker.storeStates (left.dcBlocker, right.dcBlocker);
        left.lastOutput = lastOutput[0];
        right.lastOutput = lastOutput[1];
    }

    /** The anti-alias filters, then the DC blocker: what the line records of x. The input
        must be finite (the channel turns non-finite input into silence). */
    Lane filterInput (Lane x) noexcept
    {
        // Every section is in low-pass mode (prepare and setFromGain set it).
        Lane a = x;

        for (auto& section : antiAlias)
            a = narrow (section.processLowpass (widen (a)));

        return a - dcBlocker.process (a);
    }

    /** The delay glide's next value towards a target given for this sample (the clock
        follows the modulation, so it may move at every sample), and the spread glide's. */
    Lane nextDelay (Lane target) noexcept { return delaySmoother.next (target); }
    Lane nextSpread() noexcept { return spreadSmoother.next(); }

    /** The anti-alias coefficients for a prewarped gain (each lane its own) when the gain
        moved: those the line's design made from it when the clock moved the cutoff. */
    void followAntiAliasGain (Wide gain) noexcept
    {
        if (anyLaneDiffers (gain, designedGain))
        {
            designedGain = gain;
            for (int i = 0; i < 4; ++i)
                antiAlias[i].setGain (gain, SvfLowpass::butterworthInverseQ[i]);
        }
    }

    /** The dithered quantisation to the chip's dynamic range mixed into the read value r:
        the chip's output before its distortion (kept as the last output). */
    Lane quantiseAndMix (Lane r, Lane dither) noexcept
    {
        const Lane quantised = quantiseWith (r, dither, quantiseSteps, quantiseLimit);
        const Lane y = (1.0f - quantMix) * r + quantMix * quantised;
        lastOutput = y;
        return y;
    }

    /** The chip's soft even-and-odd distortion of its output y. */
    Lane distort (Lane y) const noexcept
    {
        const Lane y2 = y * y;
        Lane z = (nonlinearity * evenDistortion) * y2 + y;
        z = z + y * y2 * (nonlinearity * oddDistortion);
        return z;
    }

    /** The chip's limited dynamic range with its two constants for L levels given:
        h = L / 2 - 1 and hMax, h rounded half up. The read value plus dither, rounded to one
        of the levels (h steps each side of 0) and limited to +-1. */
    static Lane quantiseWith (Lane r, Lane dither, Lane h, Lane hMax) noexcept
    {
        Lane k = roundHalfUp ((dither + r) * h);
        k = hMax < k ? hMax : k;
        k = k < -hMax ? -hMax : k;
        return k / h;
    }

    /** Round half up: floor when the fraction is below 0.5, else ceiling. Both are
        computed and one is picked without a branch: the dither makes the fraction random,
        so a branch would be mispredicted on every other sample. */
    static Lane roundHalfUp (Lane v) noexcept
    {
        const Lane fl = floorLanes (v);
        const Lane cl = ceilLanes (v);
        return pickLanes (v - fl < 0.5f, fl, cl);
    }

protected:
    template <typename> friend class BasicBbdLine;

    static bool anyLaneDiffers (double a, double b) noexcept { return a != b; }
    static bool anyLaneDiffers (Double2 a, Double2 b) noexcept { return a[0] != b[0] || a[1] != b[1]; }

    Wide designedGain {};     // the prewarped gain the anti-alias design took (its tangent)
    Lane quantiseSteps = Lane {} + 32767.0f;  // quantise's h for the chip's levels: L / 2 - 1
    Lane quantiseLimit = Lane {} + 32767.0f;  // and its hMax: h rounded half up
    BasicOnePoleSmoother<Lane> delaySmoother;
    BasicOnePoleSmoother<Lane> spreadSmoother;
    Lane lastOutput {};
    BasicSvfLowpass<Wide> antiAlias[4];
    BasicOnePoleLowpass<Lane> dcBlocker;
    Lane nonlinearity = Lane {} + 0.01f;
};

/** One bucket-brigade chip in its delay circuit: an anti-alias low-pass that
    follows the clock, a gliding delay length, the memory with fractional
    reading, dithered quantisation for the chip's noise floor and its soft
    even-and-odd distortion. */
class BbdLine : public BasicBbdLine<float>
{
public:
    BbdLine();

    /** Sets the line up for a chip row and an engine rate: filters, levels,
        range, a memory of twice the chip's longest delay, and the delay glide
        restarted from zero length. Allocates only when the memory has to grow
        beyond what it has held before (see setMemoryLength). */
    void prepare (const BbdChipSpec& row, double rate);

    /** Makes the memory hold ms of audio, at its resting level (restOn; silence unless
        set). The memory only ever grows: a line that already holds enough starts over
        without allocating or touching its samples, and reads what it has not written since
        as that level, so it sounds as a memory filled with it would. That makes the call fit for the audio thread once the memory is large enough. */
    void setMemoryLength (float ms);

    /** Sets the clock, the anti-alias cutoff and the delay target. Unless keep
        is set, ms also becomes the nominal time. */
    inline void setDelayTime (float ms, bool keep) noexcept;

    /** Extra delay in samples (stereo spread), reached with a 0.1 s glide. */
    void setSpread (float samples) noexcept { spreadSmoother.target = samples; }

    inline float processSample (float x) noexcept;

    /** processSample writing only `share` (0 to 1) of its input's way from the resting
        level into the memory: the line that Delay Extension selects again fades its new
        recording in over the crossfade, after fadeOutLastWrites faded the old one out, so
        that the joint in the memory plays back later without a step. */
    inline float processSampleFadingIn (float x, float share) noexcept;

    /** Fades the last `count` entries written (those written since the memory started
        over) toward the resting level, the newest furthest: the end of what the line
        recorded before it was left. Touches at most count entries. */
    void fadeOutLastWrites (int count) noexcept
    {
        for (int k = 1; k <= count; ++k)
        {
            int i = writeIndex - k;
            if (i < 0)
                i += size;
            if (i < 0 || i >= filled)
                break;
            const float keep = (float) (k - 1) / (float) count;
            memory[(size_t) i] = restLevel + keep * (memory[(size_t) i] - restLevel);
        }
    }

    /** processSample with the delay and spread glides held where they are: the line that
        Delay Extension leaves plays on at its delay while the output crossfades from it
        (the parameter update has already given it the other line's time curve). */
    inline float processSampleHeld (float x) noexcept;

    float getNominalTime() const noexcept { return nominalTime; }
    const NormalisedRange& getDelayRange() const noexcept { return delayRange; }
    double getSampleRate() const noexcept { return sampleRate; }

    /** Reseeds the dither source (it starts randomly seeded). */
    void setNoiseSeed (std::int64_t seed) noexcept { noise.setSeed (seed); }

    /** Bytes held by the delay memory. */
    size_t memoryBytes() const noexcept { return memory.capacity() * sizeof (float); }

    int getSize() const noexcept { return size; }
    /** Entries written since the memory last started over (at most the size); the rest
        reads as silence. */
    int getFilled() const noexcept { return filled; }
    int getLevels() const noexcept { return levels; }
    float getCurrentDelay() const noexcept { return delaySmoother.getState(); }
    float getTargetDelay() const noexcept { return delaySmoother.target; }
    float getClockRatio() const noexcept { return clockRatio; }
    double getAntiAliasCutoff() const noexcept { return antiAlias[0].getCutoff(); }
    const SvfLowpass& getAntiAliasSection (int i) const noexcept { return antiAlias[i]; }
    float getLastOutput() const noexcept { return lastOutput; }

    /** The dither source. */
    DitherNoise& getNoise() noexcept { return noise; }

    /** Puts the line at the state it rests in while its input holds the constant level
        `input`: every anti-alias section passing it (band-pass state 0, low-pass state at
        the level), the coupling high-pass's state at `blockerState` (where its float
        recursion comes to rest on the level; see BbdChannel::restOnSilence), and the
        memory holding what the high-pass then lets through: every entry not written since
        the memory started over reads as that level. */
    void restOn (float input, float blockerState) noexcept
    {
        for (auto& section : antiAlias)
            section.setStates ({ 0.0, (double) input, 0.0, (double) input });

        dcBlocker.setState (blockerState);
        OnePoleLowpass probe = dcBlocker;
        restLevel = input - probe.process (input);
        lastOutput = restOutput (false);
    }

    /** The level an entry not written since the memory started over reads as. */
    float getRestLevel() const noexcept { return restLevel; }

    /** The mean of the line's output while the memory reads its resting level: the
        quantiser's one-sided dither makes it land one step above that level on average,
        and a quarter of that step reaches the output. With `distorted`, after the chip's
        distortion (what processSample returns), else before it (lastOutput). */
    float restOutput (bool distorted) const noexcept
    {
        const float y = restLevel + quantMix * (1.0f / quantiseSteps);
        return distorted ? distort (y) : y;
    }

    /** Copies the filter states in front of the memory from another line that has been
        fed the same input, so that this line, selected again, writes on where the other
        left off instead of from the state it was left in. */
    void takeInputStatesFrom (const BbdLine& other) noexcept
    {
        for (int i = 0; i < 4; ++i)
            antiAlias[i].setStates (other.antiAlias[i].getStates());

        dcBlocker.setState (other.dcBlocker.getState());
    }

    /** Jumps the delay and spread glides to their targets (offline use, tests). */
    void skipGlides() noexcept
    {
        delaySmoother.skipToTarget();
        spreadSmoother.skipToTarget();
    }

    /** The chip's limited dynamic range: the read value plus dither, rounded to
        one of the levels (L / 2 - 1 steps each side of 0) and limited to +-1. */
    static float quantise (float r, float dither, float L) noexcept
    {
        const float h = L * 0.5f - 1.0f;
        return quantiseWith (r, dither, h, roundHalfUp (h));
    }


    /** Shortest delay the clock and target accept, in ms: below it the clock would run away. */
    static constexpr float minDelayMs = 0.1f;
    /** Longest delay the clock and target accept, in ms. */
    static constexpr float maxDelayMs = 1.0e6f;

    static constexpr float clockScale = 2.2675737e-05f;  // 1 / 44100: the clock ratio is clock / 44.1 kHz
    /** The base cutoff of a CutoffTracking::scaledBase chip holds at a clock ratio of 2. */
    static constexpr float baseCutoffPerClockRatio = 0.5f;
    /** ms to s as the model converts: 0.001 in float precision, widened. */
    static constexpr double msToSeconds = 0.0010000000474974513;

    /** The coupling high-pass ahead of the memory. */
    const OnePoleLowpass& getDcBlocker() const noexcept { return dcBlocker; }

    /** The prewarped gain the anti-alias design took for the current cutoff. */
    double getAntiAliasGain() const noexcept { return designedGain; }

    // The memory's side of a sample, for a caller that runs the per-sample arithmetic
    // (BasicBbdLine) for two lines side by side.

    /** The fractional memory read for the sample `ahead` samples after the next write
        (0: the next sample), d + s + 1 samples behind that sample's write position,
        before the writes in between: exact as long as the read does not reach an entry
        those writes change (d + s must exceed ahead). */
    inline float readAt (float d, float s, int ahead) const noexcept;

    /** The sample's dither: two draws of the line's generator. */
    inline float nextDither() noexcept;

    /** w into the memory, one step on. */
    inline void write (float w) noexcept;

private:
    /** The memory's part of a sample: the fractional read d + s + 1 samples behind the
        write, the dithered quantisation and its mix, and the write of w. Returns the
        chip's output before its soft distortion. */
    inline float readQuantiseWrite (float d, float s, float w) noexcept;

    /** The read side of readQuantiseWrite for the sample `ahead` samples after the next
        write (0: the next sample), before the writes in between: exact as long as the
        read does not reach an entry those writes change (d + s must exceed ahead). */
    inline float readAhead (float d, float s, int ahead) noexcept;


    /** Brings an index into [0, size), as adding or subtracting size would. */
    int wrapIndex (int i) const noexcept
    {
        i %= size;
        return i < 0 ? i + size : i;
    }

    /** Starts the memory over at newSize entries: grows it (zeroed) when it is too small,
        and otherwise marks every entry unwritten. */
    void startMemory (int newSize);

    /** Sets the four anti-alias sections to an already limited cutoff. */
    inline void designAntiAlias (double limitedCutoff) noexcept;

    double sampleRate = 44100.0;
    double cutoffCeiling = 19000.0;  // fcMax at sampleRate
    double designedCutoff = -1.0;  // cutoff the anti-alias coefficients were made for
    float lastRequestedMs = std::numeric_limits<float>::quiet_NaN();  // last ms given to setDelayTime (NaN: none since prepare)
    float clockRatio = 0.0f;
    float nominalTime = 0.0f;
    std::vector<float> memory;
    int size = 0;
    int writeIndex = 0;
    int filled = 0;  // entries [0, filled) were written since the memory started over
    float restLevel = 0.0f;  // what the others read as (0 until the channel puts the line at rest)
    DitherNoise noise;
    int levels = 65536;
    float inverseLevels = 1.0f / 65536.0f;  // exact: the levels are a power of two
    NormalisedRange delayRange { 0.0f, 1.0f };
    float cutoff = 10000.0f;
    int stages = 4096;
    bool cutoffFromClock = false;  // the chip's CutoffTracking is clockFraction
    float clockFraction = 0.0f;
};

//==============================================================================
// Per-sample code, inline so the channel's loop makes no calls for it.

inline void BbdLine::designAntiAlias (double limitedCutoff) noexcept
{
    // The four sections share the cutoff, so one tangent serves them all; and a
    // cutoff that did not move (an unmodulated delay, or a clock fast enough to
    // sit at the ceiling) leaves the coefficients as they are.
    if (limitedCutoff == designedCutoff)
        return;

    designedCutoff = limitedCutoff;
    const double g = antiAlias[0].gainFor (limitedCutoff);
    designedGain = g;

    for (int i = 0; i < 4; ++i)
        antiAlias[i].setFromGain (limitedCutoff, g, SvfLowpass::butterworthQ[i], SvfLowpass::butterworthInverseQ[i]);
}

inline void BbdLine::setDelayTime (float ms, bool keep) noexcept
{
    // The channel calls this at every sample; an unmodulated delay asks for the
    // same time again, and the same time gives the same clock, target and cutoff.
    if (ms == lastRequestedMs)
    {
        if (! keep)
            nominalTime = ms;

        return;
    }

    lastRequestedMs = ms;

    // Below 0.1 ms the clock would run away; beyond 1000 s the read position
    // would no longer fit the index arithmetic (NaN also ends up at 0.1 ms).
    const float t = std::min (std::max (minDelayMs, ms), maxDelayMs);
    const float R = (float) (stages + stages) / (0.001f * t);
    clockRatio = clockScale * R;
    delaySmoother.target = (float) ((double) t * sampleRate * msToSeconds);

    float fc;

    if (cutoffFromClock)
        fc = R * clockFraction;
    else
        fc = clockRatio * (cutoff * baseCutoffPerClockRatio);

    const double limited = fc < 1.0f ? 1.0 : std::min (cutoffCeiling, (double) fc);
    designAntiAlias (antiAlias[0].limitCutoff (limited));

    if (! keep)
        nominalTime = ms;
}

inline float BbdLine::processSample (float x) noexcept
{
    const float d = delaySmoother.next();
    const float w = filterInput (x);
    const float s = spreadSmoother.next();
    return distort (readQuantiseWrite (d, s, w));
}

inline float BbdLine::processSampleFadingIn (float x, float share) noexcept
{
    const float d = delaySmoother.next();
    const float w = filterInput (x);
    const float s = spreadSmoother.next();
    return distort (readQuantiseWrite (d, s, restLevel + share * (w - restLevel)));
}

inline float BbdLine::processSampleHeld (float x) noexcept
{
    const float w = filterInput (x);
    return distort (readQuantiseWrite (delaySmoother.getState(), spreadSmoother.getState(), w));
}

inline float BbdLine::readQuantiseWrite (float d, float s, float w) noexcept
{
    const float y = readAhead (d, s, 0);
    write (w);
    return y;
}

inline float BbdLine::readAhead (float d, float s, int ahead) noexcept
{
    const float r = readAt (d, s, ahead);
    return quantiseAndMix (r, nextDither());
}

inline float BbdLine::readAt (float d, float s, int ahead) const noexcept
{
    // Fractional read, d + s + 1 samples behind the write position of the sample.
    int position = writeIndex + ahead;
    if (position >= size)
        position = wrapIndex (position);

    float p = (float) position - (d + s);

    if (p < 0.0f)
        p = p + (float) size;

    const int i = (int) p;
    int ia = i - 1;
    int ib = i;

    if (ia < 0 || ia >= size) ia = wrapIndex (ia);
    if (ib < 0 || ib >= size) ib = wrapIndex (ib);

    // An entry not written since the memory started over holds the resting level.
    const float ma = ia < filled ? memory[(size_t) ia] : restLevel;
    const float mb = ib < filled ? memory[(size_t) ib] : restLevel;
    const float f = p - (float) i;
    return (1.0f - f) * ma + f * mb;
}

inline float BbdLine::nextDither() noexcept
{
    const float u1 = noise.nextFloat();
    const float u2 = noise.nextFloat();
    // A division by the levels, a power of two: the same as a product with its inverse.
    return (u2 + u1) * 2.0f * inverseLevels;
}

inline void BbdLine::write (float w) noexcept
{
    memory[(size_t) writeIndex] = w;

    if (++writeIndex >= size)
    {
        writeIndex = 0;
        filled = size;
    }
    else
    {
        filled = std::max (filled, writeIndex);
    }
}

} // namespace hollowtide::engine
