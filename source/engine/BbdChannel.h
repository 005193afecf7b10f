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

namespace hollowtide::engine
{

/** The whole analog model of one audio channel: input buffer with Boost,
    feedback junction with its saturating stage, the low-passes around the
    selected BBD line, the ducker, stereo inversion, blend and the diode-clipped
    output stage, plus the LFO that sweeps (Chorus) or wobbles (Echo) the delay.

    Settings are public members written between blocks by applyChannelSettings
    (EngineParameters.h) and, for a tempo change under tempo sync, by setSyncedDelay. */
class BbdChannel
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

    // Levels along the wet path.
    static constexpr float inputPad = 0.398f;        // the input buffer's divider into the saturation stage (-8 dB)
    static constexpr double wetPad = 0.707946;       // the wet path's -3 dB after the chip's first output pole
    static constexpr double outputDrive = 1.412538;  // +3 dB from the blend into the output clipper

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
    float feedbackSignal = 0.0f;
    float nominalTime = 0.01f;
    bool chorusMode = false;
    bool invertWet = false;
    bool extension = false;
    float modulationOn = 0.0f;
    bool duckingOn = false;
    float inputGain = 1.0f;
    float outputGain = 1.0f;

    // Parts ------------------------------------------------------------------
    SaturationStage inputStage;
    SaturationStage feedbackStage;
    BbdLine lines[2];
    ModulationLfo lfo;
    OnePoleLowpass inputLowpass[2];   // 4823 Hz, 3930 Hz (BbdChannel.cpp names them)
    OnePoleLowpass outputLowpass[3];  // 3200 Hz, 4823 Hz, 3930 Hz
    orvalis::KP_EasyComp ducker;
    DiodeClipper outputClipper;
    OnePoleSmoother feedbackSmoother;
    OnePoleSmoother blendSmoother;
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
