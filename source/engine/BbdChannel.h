#pragma once

#include "engine/BbdLine.h"
#include "engine/DiodeClipper.h"
#include "engine/KP_EasyComp.h"
#include "engine/ModulationLfo.h"
#include "engine/NormalisedRange.h"
#include "engine/OnePoleLowpass.h"
#include "engine/OnePoleSmoother.h"
#include "engine/SaturationStage.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace hollowtide::engine
{

/** The per-sample arithmetic of a channel around its lines, for one channel (Lane = float;
    BbdChannel) or for the left and the right channel side by side (Lane = Float2, built
    from the two channels): the input buffer, the feedback junction with its saturating
    stage and the low-passes ahead of the chip, the chip's output poles, and the blend into
    the output stage. The parts are public: the channel's settings write them. */
template <typename Lane>
class BasicBbdChannel
{
public:
    typedef WideLanes<Lane> Wide;
    /** A channel's saturation stages hold their diode tables; the lanes' only the rest. */
    typedef std::conditional_t<std::is_same_v<Lane, float>, SaturationStage, BasicSaturationStage<Lane>> Saturation;

    BasicBbdChannel() noexcept = default;

    /** The left and the right channel's parts as the two lanes of one. storeStates gives
        the states back. */
    BasicBbdChannel (const BasicBbdChannel<float>& left, const BasicBbdChannel<float>& right) noexcept
        : inputStage (left.inputStage, right.inputStage),
          feedbackStage (left.feedbackStage, right.feedbackStage),
          inputLowpass { { left.inputLowpass[0], right.inputLowpass[0] }, { left.inputLowpass[1], right.inputLowpass[1] } },
          outputLowpass { { left.outputLowpass[0], right.outputLowpass[0] }, { left.outputLowpass[1], right.outputLowpass[1] },
                          { left.outputLowpass[2], right.outputLowpass[2] } },
          feedbackSmoother (left.feedbackSmoother, right.feedbackSmoother),
          blendSmoother (left.blendSmoother, right.blendSmoother),
          feedbackSignal (bothLanes (left.feedbackSignal, right.feedbackSignal))
    {
    }

    void storeStates (BasicBbdChannel<float>& left, BasicBbdChannel<float>& right) const noexcept
    {
        inputStage.storeStates (left.inputStage, right.inputStage);
        feedbackStage.storeStates (left.feedbackStage, right.feedbackStage);
        for (int i = 0; i < 2; ++i)
            inputLowpass[i].storeStates (left.inputLowpass[i], right.inputLowpass[i]);
        for (int i = 0; i < 3; ++i)
            outputLowpass[i].storeStates (left.outputLowpass[i], right.outputLowpass[i]);
        feedbackSmoother.storeStates (left.feedbackSmoother, right.feedbackSmoother);
        blendSmoother.storeStates (left.blendSmoother, right.blendSmoother);
        left.feedbackSignal = feedbackSignal[0];
        right.feedbackSignal = feedbackSignal[1];
    }

    /** The input buffer (its divider, gain, rails and low-pass) for the wet path's input. */
    Lane bufferInput (Lane xIn) noexcept { return inputStage.clipAndFilter (xIn * inputPad); }

    /** The feedback junction (the glide's feedback amount fb times the feedback signal, plus
        the buffered input), the diode-shaped feedback stage (curve: each lane's diode
        table) and the two low-passes ahead of the chip: what the line gets. */
    template <typename Curve>
    Lane feedChip (Lane fb, Lane buffered, const Curve& curve) noexcept
    {
        const Lane s = fb * feedbackSignal + buffered;
        Lane y2 = feedbackStage.shapeAndFilter (s, curve);
        y2 = inputLowpass[0].process (y2);
        return inputLowpass[1].process (y2);
    }

    /** The chip's output poles with the wet path's pad between the first two: the wet
        signal, which is also the next feedback signal. */
    Lane outputPoles (Lane chip) noexcept
    {
        Lane wet = outputLowpass[0].process (chip);
        wet = narrow (widen (wet) * wetPad);
        wet = outputLowpass[1].process (wet);
        return outputLowpass[2].process (wet);
    }

    /** The blend glide's mix of the buffered input and the wet signal, driven into the
        output stage: the output stage's input. */
    Wide blendIntoOutputStage (Lane buffered, Lane wet) noexcept
    {
        const Lane b = blendSmoother.next();
        const Lane mixed = (1.0f - b) * buffered + b * wet;
        return widen (mixed) * outputDrive;
    }

    // Parts ------------------------------------------------------------------
    Saturation inputStage;
    Saturation feedbackStage;
    BasicOnePoleLowpass<Lane> inputLowpass[2];   // 4823 Hz, 3930 Hz (BbdChannel.cpp names them)
    BasicOnePoleLowpass<Lane> outputLowpass[3];  // 3200 Hz, 4823 Hz, 3930 Hz
    BasicOnePoleSmoother<Lane> feedbackSmoother;
    BasicOnePoleSmoother<Lane> blendSmoother;
    /** The wet signal of the last sample, which the feedback junction hears. */
    Lane feedbackSignal {};

protected:
    template <typename> friend class BasicBbdChannel;

    // Levels along the wet path.
    static constexpr float inputPad = 0.398f;        // the input buffer's divider into the saturation stage (-8 dB)
    static constexpr double wetPad = 0.707946;       // the wet path's -3 dB after the chip's first output pole
    static constexpr double outputDrive = 1.412538;  // +3 dB from the blend into the output clipper
};

/** The whole analog model of one audio channel: input buffer with Boost,
    feedback junction with its saturating stage, the low-passes around the
    selected BBD line, the ducker, stereo inversion, blend and the diode-clipped
    output stage, plus the LFO that sweeps (Chorus) or wobbles (Echo) the delay.

    Settings are public members written between blocks by applyChannelSettings
    (EngineParameters.h), for a parameter change and a tempo change under tempo sync alike. */
class BbdChannel : public BasicBbdChannel<float>
{
public:
    BbdChannel();

    /** Sets every part up for an engine rate. Clears both line memories and
        restarts their delay glides from zero; the LFO phase is kept; every stage from the
        feedback junction on ends at rest for silence (restOnSilence). Allocates and builds
        diode tables only for a rate it has not seen among the last two, or when the
        memories must grow: prepared once for each of two rates, it switches between them
        without either, and without sweeping the memories. */
    void prepare (double rate);

    /** One engine-rate sample. A non-finite input sample counts as silence. */
    float processSample (float x) noexcept;

    /** Processes a left and a right block in place, sample by sample; exactly the
        output of processSample on each channel in turn. The two channels run side by
        side: their filters and glides in two-lane registers for the whole block, their
        output-stage solves in lockstep; only the delay memories, the dither, the LFO
        and the table lookups run per channel. */
    static void processStereo (BbdChannel& left, BbdChannel& right,
                               float* leftSamples, float* rightSamples, int numSamples) noexcept;

    /** Processes one block in place: processSample on every sample. */
    void processBlock (float* samples, int numSamples) noexcept;

    /** The one way the delay time is set, by a parameter change and by a tempo change
        alike: each line to its own time (ms, nominal), the channel's nominal time to the
        selected line's, and the ducker's release to that time (the echoes come back up
        over one delay time). Set extension first. */
    void setDelayTimes (float firstLineMs, float secondLineMs) noexcept;

    /** Both lines to ms: setDelayTimes (ms, ms). */
    void setDelayTime (float ms) noexcept { setDelayTimes (ms, ms); }

    /** Tempo sync: both lines to the length of a note division (SyncDivisions index) at a
        host tempo in bpm, through setDelayTime. The tempo must be positive. */
    void setSyncedDelay (int hostTempo, int divisionIndex) noexcept;

    void resetLfoPhase() noexcept { lfo.resetPhase(); }

    /** Linear input gain (applied to the wet path's input) and output gain. */
    void setGains (float newInputGain, float newOutputGain) noexcept
    {
        inputGain = newInputGain;
        outputGain = newOutputGain;
    }

    /** The line that Delay Extension selects. */
    BbdLine& selectedLine() noexcept { return lines[extension ? 1 : 0]; }
    const BbdLine& selectedLine() const noexcept { return lines[extension ? 1 : 0]; }

    /** Puts every stage from the feedback junction on at the state it rests in with
        silence at the input (prepare ends with it): the feedback stage's output level for
        a silent junction (its diode curve does not pass exactly through 0) held by the
        low-passes after it and by both lines' anti-alias filters and coupling high-passes,
        which let none of it into the memories, and the low-passes behind the line at the
        line's resting output. Starting there, the first samples make no step. */
    void restOnSilence() noexcept;

    /** Most samples restOnSilence runs a filter for to find where it comes to rest (the
        coupling high-pass at 192 kHz takes some 2600; each is a few operations). */
    static constexpr int restSettleLimit = 1 << 15;

    /** Length of the crossfade between the two lines when Delay Extension switches. */
    static constexpr double lineFadeSeconds = 0.005;

    /** Samples of the line crossfade still to run (0: none running). */
    int getLineFadeLeft() const noexcept { return lineFadeLeft; }

    /** Reseeds the dither of both lines (they start randomly seeded). */
    void setNoiseSeed (std::int64_t seed) noexcept;

    /** Bytes of heap memory held (delay memories and diode tables). */
    size_t memoryBytes() const noexcept;

private:
    /** Everything up to the output clipper; returns the clipper's input. */
    inline double processUpToClipper (float x) noexcept;

    /** When Delay Extension chose the other line since the last sample, starts the
        crossfade to it: the incoming line takes the outgoing one's input filter states,
        fades out the end of what it recorded before and fades its new recording in, so
        that the joint plays back later without a step; for lineFadeSeconds both lines run
        on the same input while the output moves from the one to the other. */
    inline void beginLineFadeOnSwitch() noexcept;

    /** The line stage during the crossfade: both lines, their outputs mixed. */
    float fadedLineSample (float x) noexcept;

    int lineInUse = 0;      // the line that ran at the last sample
    int lineFadeLeft = 0;   // samples of the crossfade to run
    int lineFadeLength = 1; // samples of a whole crossfade at the prepared rate

    /** The LFO's step and the selected line's delay time for this sample: the chorus
        sweeps the time, the echo wobbles it around the nominal time. */
    inline void modulateDelay() noexcept;

public:
    // Settings ---------------------------------------------------------------
    float nominalTime = 0.01f;
    bool chorusMode = false;
    bool invertWet = false;
    bool extension = false;
    float modulationOn = 0.0f;
    bool duckingOn = false;
    float inputGain = 1.0f;
    float outputGain = 1.0f;

    // Parts ------------------------------------------------------------------
    BbdLine lines[2];
    ModulationLfo lfo;
    orvalis::KP_EasyComp ducker;
    DiodeClipper outputClipper;
    NormalisedRange chorusDelayRange { 29.6f, 32.7f };  // ms the chorus sweeps between
    NormalisedRange chorusRateRange { 0.8045f, 4.43f };  // Hz of the chorus LFO
    NormalisedRange echoRateRange { 0.0f, 4.43f };       // Hz of the echo's wobble

    /** The delay memory of each line holds this much audio, in ms. */
    static constexpr float memoryLength = 15000.0f;
};

//==============================================================================

inline void BbdChannel::beginLineFadeOnSwitch() noexcept
{
    const int wanted = extension ? 1 : 0;

    if (wanted == lineInUse)
        return;

    lines[wanted].takeInputStatesFrom (lines[lineInUse]);
    lines[wanted].fadeOutLastWrites (lineFadeLength);
    lineInUse = wanted;
    lineFadeLeft = lineFadeLength;
}

#if defined (__GNUC__)
__attribute__ ((always_inline))
#endif
inline void BbdChannel::modulateDelay() noexcept
{
    const float value = lfo.step();
    const float m = chorusDelayRange.convertFrom0to1 ((value + 1.0f) * 0.5f);

    BbdLine& line = selectedLine();

    if (chorusMode)
        line.setDelayTime (m, false);
    else
        line.setDelayTime (m * modulationOn + line.getNominalTime(), true);
}

} // namespace hollowtide::engine
