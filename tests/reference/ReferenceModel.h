#pragma once

// A deliberately plain implementation of the analog model, kept only for the
// tests: every formula written the obvious way (four tangents per sample for
// the anti-alias cascade, the cutoff redesigned at every sample, the random
// generator written out for the dither, std::floor/std::ceil for the rounding,
// a Newton solve from scratch everywhere; the chip's cutoff rule chosen by its
// name). The engine in source/engine is tuned for speed; the
// equivalence tests require it to produce bit-identical output to this model.
//
// Shared constant data (chip table, diode sets, LFO waveform, fcMax, the sync
// divisions' factors) comes from the engine headers; everything that computes is
// repeated here.

#include "engine/BbdChipTable.h"
#include "engine/EngineParameters.h"
#include "engine/FcMax.h"
#include "engine/LfoTable.h"
#include "engine/SyncDivisions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace reference
{
// The engine's tables, parameter curves and settings, which the model shares.
using namespace hollowtide::engine;
// ---- value ranges and the random generator

/** A linear range: 0..1 (clamped) to start..end. */
struct Range
{
    float start = 0.0f;
    float end = 1.0f;

    float convertFrom0to1 (float proportion) const noexcept
    {
        proportion = proportion < 0.0f ? 0.0f : (proportion > 1.0f ? 1.0f : proportion);
        return start + (end - start) * proportion;
    }
};

/** The 48-bit linear congruential generator: each value is the upper 32 bits of the
    state, a float that value / 2^32 (1.0 becomes 1 - 2^-23). */
struct Random
{
    std::int64_t seed = 1;

    void setSeed (std::int64_t newSeed) noexcept { seed = newSeed; }

    float nextFloat() noexcept
    {
        seed = (std::int64_t) ((((std::uint64_t) seed) * 0x5deece66dULL + 11) & 0xffffffffffffULL);
        const float result = (float) (std::uint32_t) (seed >> 16) / 4294967296.0f;
        return result == 1.0f ? 1.0f - 1.1920929e-07f : result;
    }
};

// ---- OnePoleLowpass.h


/** Trapezoidal (topology-preserving) one-pole low-pass in single precision. */
struct OnePoleLowpass
{
    double sampleRate = 44100.0;
    float state = 0.0f;
    float g = 0.0f;
    float G = 1.0f;

    /** Sets the cutoff. The integrator state is kept. */
    void set (double newSampleRate, double cutoff) noexcept
    {
        sampleRate = newSampleRate;
        g = (float) std::tan (3.141592653589793 * cutoff / sampleRate);
        G = 1.0f / (1.0f + g);
    }

    float process (float x) noexcept
    {
        const float y = (x * g + state) * G;
        state = 2.0f * y - state;
        return y;
    }
};

// ---- OnePoleSmoother.h


/** Exponential parameter glide in single precision. Write target directly;
    next() moves the state one sample towards it. */
struct OnePoleSmoother
{
    float coef = 0.0f;
    float oneMinusCoef = 0.0f;
    float state = 0.0f;
    float target = 0.0f;

    /** Time constant T in seconds. Restarts the state from 0; the target is kept. */
    void configure (float T, double sampleRate) noexcept
    {
        coef = std::exp (-6.2831855f / ((float) sampleRate * T));
        oneMinusCoef = 1.0f - coef;
        state = 0.0f;
    }

    float next() noexcept
    {
        state = state * coef + target * oneMinusCoef;
        return state;
    }
};

// ---- SvfLowpass.h


/** One trapezoidal state-variable filter section in double precision, used as
    a low-pass. Four in series with the Butterworth q values below make the
    8th-order anti-alias filter around the BBD chip. */
struct SvfLowpass
{
    /** q of the four sections of an 8th-order Butterworth low-pass, in order. */
    static constexpr double butterworthQ[4] { 0.50979558, 0.60134489, 0.89997622, 2.5629154 };

    int mode = 0;  // 0 = low-pass, -1 = bypassed
    double sampleRate = 44100.0;
    double ic1eq = 0.0, ic2eq = 0.0;
    double a1 = 0.0, a2 = 0.0, a3 = 0.0;
    double m0 = 0.0, m1 = 0.0, m2 = 1.0;
    double lastBand = 0.0, lastLow = 0.0;
    double cutoff = 0.0;
    double q = 0.5;
    double ceiling = 0.4300000071525574 * 44100.0;

    /** Low-pass mode at a rate, states and last values cleared. */
    void prepare (double newSampleRate) noexcept
    {
        mode = 0;
        sampleRate = newSampleRate;
        ic1eq = ic2eq = 0.0;
        lastBand = lastLow = 0.0;
        ceiling = 0.4300000071525574 * sampleRate;
    }

    /** Limits a requested cutoff the way setLowpass does: [1, 19 kHz], or
        [1, 43 % of the rate] below 44.1 kHz, rounded to float precision. */
    double limitCutoff (double requested) const noexcept
    {
        const double limit = sampleRate < 44100.0 ? ceiling : 19000.0;
        return (double) (float) (requested < 1.0 ? 1.0 : std::min (limit, requested));
    }

    /** Prewarped integrator gain for an already limited cutoff. */
    double gainFor (double limitedCutoff) const noexcept
    {
        return std::tan (3.141592653589793 * limitedCutoff / sampleRate);
    }

    /** Coefficients from an already limited cutoff and its prewarped gain. */
    void setFromGain (double limitedCutoff, double g, double newQ) noexcept
    {
        cutoff = limitedCutoff;
        q = newQ;
        mode = 0;
        a1 = 1.0 / (1.0 + g * (g + 1.0 / q));
        a2 = g * a1;
        a3 = g * a2;
        m0 = 0.0;
        m1 = 0.0;
        m2 = 1.0;
    }

    /** Low-pass at a cutoff (limited as in limitCutoff) with quality q. The
        integrator states are kept, so the cutoff can move at every sample. */
    void setLowpass (double requestedCutoff, double newQ) noexcept
    {
        const double c = limitCutoff (requestedCutoff);
        setFromGain (c, gainFor (c), newQ);
    }

    static double flush (double v) noexcept
    {
        // Adding and removing 0.1 turns anything below about 1e-17 into 0, so the
        // states never go denormal even when the CPU does not flush them.
        return (v + 0.10000000149011612) - 0.10000000149011612;
    }

    double process (double x) noexcept
    {
        if (mode == -1)
            return x;

        const double d = x - ic2eq;
        double b = a1 * ic1eq + a2 * d;
        double l = ic2eq + a2 * ic1eq + a3 * d;
        ic1eq = 2.0 * b - ic1eq;
        ic2eq = 2.0 * l - ic2eq;
        b = flush (b);
        l = flush (l);
        ic1eq = flush (ic1eq);
        ic2eq = flush (ic2eq);
        lastBand = b;
        lastLow = l;
        return m0 * x + m1 * b + m2 * l;
    }
};

// ---- DiodeClipper.h



/** A trapezoidal one-pole low-pass with an antiparallel diode pair in its
    feedback path, solved by Newton-Raphson in double precision. Used per
    sample as the channel's output stage, and as the source of the lookup
    tables of the saturation stages. */
struct DiodeClipper
{
    double Is = 5.4e-9;
    double n = 1.951;
    double Vt = 0.0278;
    double R = 9300.0;
    double g = 0.0;
    double G = 1.0;
    double state = 0.0;
    double tableLow = -5.0;
    double tableHigh = 5.0;
    int iterationCount = 0;
    int maxIterations = 100;
    std::vector<float> table;

    /** Sets the integrator's cutoff. */
    void configure (double sampleRate, double cutoff) noexcept;

    void setDiode (const DiodeParameters& d) noexcept { setDiode (d.Is, d.n, d.Vt, d.R); }
    void setDiode (double newIs, double newN, double newVt, double newR) noexcept;

    /** Fills the table with the clipper's response to a slow ramp from tableLow to
        tableHigh, one step per entry; the filter state runs along with the ramp. */
    void buildTable();

    /** Linear interpolation in the table, clamped to its range (single precision). */
    float lookup (float u) const noexcept;

    /** One sample of the clipper; every solve starts from 1.0. */
    double processSample (double x) noexcept;

    /** Newton-Raphson for the output h of v = h - k sinh(h / (n Vt)), starting
        at h0; stops when a step is below 1e-5 or after 101 steps. */
    double solve (double v, double h0) noexcept;

    /** Steps taken by the last solve (kept for tests; the solve itself resets
        iterationCount to 0 before it returns). */
    int lastSolveSteps = 0;
};

// ---- SaturationStage.h


/** Gain, then either a hard clamp to the supply rails or the diode curve
    scaled to the rails, then a one-pole low-pass. The input buffer of the
    pedal uses the clamp, the feedback junction uses the diode curve. */
struct SaturationStage
{
    static constexpr double defaultRailHigh = 12.750000357627869;
    static constexpr double defaultRailLow = -12.449999749660492;

    double gain = 1.0;
    double railHigh = defaultRailHigh;
    double railLow = defaultRailLow;
    double sampleRate = 44100.0;
    OnePoleLowpass lowpass;
    DiodeClipper clipper;

    /** Sets up for a rate, resets the gain to 2.0 and rebuilds the diode table. */
    void prepare (double newSampleRate);

    void setGain (double newGain) noexcept { gain = newGain; }

    /** Gain, rail clamp, low-pass. */
    float clipAndFilter (float x) noexcept;

    /** Gain, diode curve scaled to the positive rail, low-pass. */
    float shapeAndFilter (float x) noexcept;
};

// ---- BbdLine.h




/** One bucket-brigade chip in its delay circuit: an anti-alias low-pass that
    follows the clock, a gliding delay length, the memory with fractional
    reading, dithered quantisation for the chip's noise floor and its soft
    even-and-odd distortion. */
class BbdLine
{
public:
    BbdLine();

    /** Sets the line up for a chip row and an engine rate: filters, levels,
        range, a memory of twice the chip's longest delay, and the delay glide
        restarted from zero length. */
    void prepare (const BbdChipSpec& row, double rate);

    /** Resizes the memory to hold ms of audio, zeroed. */
    void setMemoryLength (float ms);

    /** Sets the clock, the anti-alias cutoff and the delay target. Unless keep
        is set, ms also becomes the nominal time. */
    void setDelayTime (float ms, bool keep) noexcept;

    /** Extra delay in samples (stereo spread), reached with a 0.1 s glide. */
    void setSpread (float samples) noexcept { spreadSmoother.target = samples; }

    /** held: the delay and spread glides stay where they are (the outgoing line of a
        Delay Extension crossfade). */
    float processSample (float x, bool held = false, float writeShare = 1.0f) noexcept;

    /** The last count entries written (since the memory was last filled), toward the
        resting level, the newest furthest. */
    void fadeOutLastWrites (int count) noexcept
    {
        for (int k = 1; k <= count; ++k)
        {
            const int i = wrapIndex (writeIndex - k);
            if (writeIndex - k < 0 && ! wrapped)
                break;
            const float keep = (float) (k - 1) / (float) count;
            memory[(size_t) i] = restLevel + keep * (memory[(size_t) i] - restLevel);
        }
    }

    bool wrapped = false;  // the write position has come round once since the memory was filled

    float getNominalTime() const noexcept { return nominalTime; }
    const Range& getDelayRange() const noexcept { return delayRange; }
    double getSampleRate() const noexcept { return sampleRate; }

    /** Reseeds the dither source (it starts from seed 1). */
    void setNoiseSeed (std::int64_t seed) noexcept { noise.setSeed (seed); }

    /** Bytes held by the delay memory. */
    size_t memoryBytes() const noexcept { return memory.capacity() * sizeof (float); }

    int getSize() const noexcept { return size; }
    int getLevels() const noexcept { return levels; }
    float getCurrentDelay() const noexcept { return delaySmoother.state; }
    float getTargetDelay() const noexcept { return delaySmoother.target; }
    float getClockRatio() const noexcept { return clockRatio; }
    double getAntiAliasCutoff() const noexcept { return antiAlias[0].cutoff; }
    const SvfLowpass& getAntiAliasSection (int i) const noexcept { return antiAlias[i]; }
    float getLastOutput() const noexcept { return lastOutput; }

    /** Round half up: floor when the fraction is below 0.5, else ceiling. */
    static float roundHalfUp (float v) noexcept
    {
        const float fl = std::floor (v);
        return v - fl < 0.5f ? fl : std::ceil (v);
    }

    /** The line at rest on a constant input: each anti-alias section passing it (band 0,
        low at the level), the coupling high-pass's low-pass at blockerState, and the whole
        memory filled with what the high-pass then passes. */
    void restOn (float input, float blockerState) noexcept
    {
        for (auto& section : antiAlias)
        {
            section.ic1eq = 0.0;
            section.ic2eq = input;
            section.lastBand = 0.0;
            section.lastLow = input;
        }

        dcBlocker.state = blockerState;
        OnePoleLowpass probe = dcBlocker;
        restLevel = input - probe.process (input);
        std::fill (memory.begin(), memory.end(), restLevel);
        lastOutput = restOutput();
    }

    /** Mean output (before the distortion) while the memory reads its resting level: the
        dithered quantiser lands one step above it on average; a quarter of the step passes. */
    float restOutput() const noexcept
    {
        const float L = (float) levels;
        return restLevel + quantMix * (1.0f / (L * 0.5f - 1.0f));
    }

    float restLevel = 0.0f;
    OnePoleLowpass dcBlockerForRest() const noexcept { return dcBlocker; }

    /** The distortion of processSample applied to y. */
    float distort (float y) const noexcept
    {
        const float y2 = y * y;
        float z = (nonlinearity * -0.125f) * y2 + y;
        z = z + y * y2 * (nonlinearity * -0.0625f);
        return z;
    }

    /** The filter states in front of the memory copied from another line. */
    void takeInputStatesFrom (const BbdLine& other) noexcept
    {
        for (int i = 0; i < 4; ++i)
        {
            antiAlias[i].ic1eq = other.antiAlias[i].ic1eq;
            antiAlias[i].ic2eq = other.antiAlias[i].ic2eq;
            antiAlias[i].lastBand = other.antiAlias[i].lastBand;
            antiAlias[i].lastLow = other.antiAlias[i].lastLow;
        }

        dcBlocker.state = other.dcBlocker.state;
    }

    /** Longest delay the clock and target accept, in ms. */
    static constexpr float maxDelayMs = 1.0e6f;

    static constexpr float clockScale = 2.2675737e-05f;  // 1 / 44100
    static constexpr float quantMix = 0.25f;

private:
    /** Brings an index into [0, size), as adding or subtracting size would. */
    int wrapIndex (int i) const noexcept
    {
        i %= size;
        return i < 0 ? i + size : i;
    }

    double sampleRate = 44100.0;
    float clockRatio = 0.0f;
    float nominalTime = 0.0f;
    std::vector<float> memory;
    int size = 0;
    int writeIndex = 0;
    Random noise;
    int levels = 65536;
    Range delayRange { 0.0f, 1.0f };
    OnePoleSmoother delaySmoother;
    OnePoleSmoother spreadSmoother;
    float lastOutput = 0.0f;
    SvfLowpass antiAlias[4];
    OnePoleLowpass dcBlocker;
    float cutoff = 10000.0f;
    int stages = 4096;
    float nonlinearity = 0.01f;
    bool isRD5106A = false;
    bool isRD5108A = false;
};

// ---- ModulationLfo.h


/** Table LFO for the delay modulation: linear interpolation in one period of
    lfoTable, phase measured in table points. */
struct ModulationLfo
{
    double sampleRate = 44100.0;
    float increment = 0.0f;  // table points per sample
    float phase = 0.0f;      // 0 <= phase < 1133
    float rate = 0.0f;       // Hz
    float value = 0.0f;      // last output

    /** Rate in Hz; the increment follows from the sample rate. */
    void setRate (float newRate) noexcept
    {
        rate = newRate;
        increment = (float) ((double) (newRate * (float) lfoTableSize) / sampleRate);
    }

    void resetPhase() noexcept { phase = 0.0f; }

    float step() noexcept
    {
        const int i0 = (int) phase;
        const int i1 = i0 + 1 == lfoTableSize ? 0 : i0 + 1;
        const float f = phase - (float) i0;
        value = (float) ((1.0 - (double) f) * lfoTable[i0] + (double) f * lfoTable[i1]);
        phase = phase + increment;

        if (phase >= (float) lfoTableSize)
            phase = phase - (float) lfoTableSize;

        return value;
    }
};

// ---- KP_EasyComp.h




/** Small feed-forward compressor with a soft knee and make-up gain. The
    channel uses it as a ducker: the detector hears the input, the gain is
    applied to the wet signal. */
class KP_EasyComp
{
public:
    KP_EasyComp() = default;
    virtual ~KP_EasyComp() = default;

    /** The signal is its own detector input. */
    virtual float process (float signal) noexcept { return process (signal, signal); }

    /** One sample: level of the detector, static curve, envelope, gain on the signal. */
    virtual float process (float detector, float signal) noexcept;

    /** Last smoothed reduction in dB (after the maximum-reduction limit). */
    virtual float gainReduction() const noexcept { return lastGainReduction; }

    /** Ducker set-up for a rate: ratio 2, 3 dB knee, 6 ms attack, 100 ms
        release, envelope cleared. */
    void prepare (double sampleRate) noexcept;

    void setThreshold (float dB) noexcept { threshold = dB; }
    void setRatio (float newRatio) noexcept { ratio = newRatio; }
    void setKnee (float widthDb) noexcept { kneeWidth = widthDb; halfKnee = widthDb * 0.5f; }
    void setAttack (float ms) noexcept;
    void setRelease (float ms) noexcept;

    float threshold = 0.0f;
    float ratio = 1.0f;
    float kneeWidth = 0.001f;
    float halfKnee = 0.0005f;
    float makeupGain = 1.0f;
    float maxReduction = 30.0f;
    float attackTime = 6.0f;
    float releaseTime = 100.0f;
    float lastOutput = 0.0f;
    float lastGainReduction = 0.0f;
    double envelopeSampleRate = 44100.0;
    float attackCoef = 0.0f;
    float releaseCoef = 0.0f;
    float envelope = 0.0f;
};



// ---- BbdChannel.h



/** The whole analog model of one audio channel: input buffer with Boost,
    feedback junction with its saturating stage, the low-passes around the
    selected BBD line, the ducker, stereo inversion, blend and the diode-clipped
    output stage, plus the LFO that sweeps (Chorus) or wobbles (Echo) the delay.

    Settings are public members written between blocks by applyChannelSettings
    (EngineParameters.h) and, for tempo sync, by setDelayTime. */
class BbdChannel
{
public:
    BbdChannel();

    /** Sets every part up for an engine rate. Clears both line memories and
        restarts their delay glides from zero; the LFO phase is kept. */
    void prepare (double rate);

    /** One engine-rate sample. A non-finite input sample counts as silence. */
    float processSample (float x) noexcept;

    /** Both lines to ms (nominal), and the channel's nominal time; used by tempo sync. */
    void setDelayTime (float ms) noexcept;

    /** setDelayTime with a note division's length at a tempo; used by tempo sync. */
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

    /** Every stage from the feedback junction on at its rest for silent input. */
    void restOnSilence() noexcept;

    /** Reseeds the dither of both lines (they start from seed 1). */
    void setNoiseSeed (std::int64_t seed) noexcept;

    int lineInUse = 0;      // the line that ran at the last sample
    int lineFadeLeft = 0;   // samples left of the crossfade after a Delay Extension switch
    int lineFadeLength = 1; // 5 ms at the prepared rate

    /** Bytes of heap memory held (delay memories and diode tables). */
    size_t memoryBytes() const noexcept;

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
    OnePoleLowpass inputLowpass[2];   // 4823 Hz, 3930 Hz
    OnePoleLowpass outputLowpass[3];  // 3200 Hz, 4823 Hz, 3930 Hz
    KP_EasyComp ducker;
    DiodeClipper outputClipper;
    OnePoleSmoother feedbackSmoother;
    OnePoleSmoother blendSmoother;
    Range chorusDelayRange { 29.6f, 32.7f };
    Range chorusRateRange { 0.8045f, 4.43f };
    Range echoRateRange { 0.0f, 4.43f };

    /** The delay memory of each line holds this much audio, in ms. */
    static constexpr float memoryLength = 15000.0f;
};

// ---- DiodeClipper.cpp


inline void DiodeClipper::configure (double sampleRate, double cutoff) noexcept
{
    g = std::tan (3.141592653589793 * cutoff / sampleRate);
    G = g / (1.0 + g);
}

inline void DiodeClipper::setDiode (double newIs, double newN, double newVt, double newR) noexcept
{
    Is = newIs;
    n = newN;
    Vt = newVt;
    R = newR;
}

inline double DiodeClipper::solve (double v, double h0) noexcept
{
    const double k = -2.0 * G * R * Is;
    double h = h0;
    double hNew;

    for (;;)
    {
        const double q = h / n / Vt;
        const double f = k * std::sinh (q) + v - h;
        const double slope = (k / n / Vt) * std::cosh (q) - 1.0;
        hNew = h - f / slope;

        if (std::abs (hNew - h) < 9.999999747378752e-06)
        {
            lastSolveSteps = iterationCount + 1;
            break;
        }

        ++iterationCount;

        if (iterationCount > maxIterations)
        {
            lastSolveSteps = iterationCount;
            break;
        }

        h = hNew;
    }

    iterationCount = 0;
    return hNew;
}

inline double DiodeClipper::processSample (double x) noexcept
{
    const double v = (x - state) * G + state;
    const double h = solve (v, 1.0);
    state = 2.0 * h - state;
    return h;
}

inline void DiodeClipper::buildTable()
{
    const int count = (int) ((std::abs (tableLow) + 1.0 + tableHigh) / 0.01);
    table.clear();
    table.reserve ((size_t) std::max (count, 0));

    const float lo = (float) tableLow;
    const float hi = (float) tableHigh;

    for (int i = 0; i < count; ++i)
    {
        const float x = (hi - lo) / (float) (count - 1) * (float) i + lo;
        const double v = ((double) x - state) * G + state;
        const double h = solve (v, 0.0);
        state = 2.0 * h - state;
        table.push_back ((float) h);
    }
}

inline float DiodeClipper::lookup (float u) const noexcept
{
    const int size = (int) table.size();
    const float last = (float) (size - 1);
    const float lo = (float) tableLow;
    const float hi = (float) tableHigh;
    const float uc = u < lo ? lo : std::min (hi, u);
    const float p = (uc - lo) * (last / (hi - lo));
    const int i0 = std::clamp ((int) p, 0, size - 1);
    const int i1 = std::min (i0 + 1, size - 1);
    const float f = p - (float) i0;
    const float a = table[(size_t) i0];
    return std::fma (f, table[(size_t) i1], std::fma (-f, a, a));
}

// ---- SaturationStage.cpp



inline void SaturationStage::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    gain = 2.0;

    clipper.configure (sampleRate, fcMax (sampleRate));
    clipper.setDiode (preBbdDiode);
    clipper.state = 0.0;
    clipper.tableLow = -5.0;
    clipper.tableHigh = 5.0;
    clipper.buildTable();

    railHigh = defaultRailHigh;
    railLow = defaultRailLow;
    lowpass.set (sampleRate, std::min (fcMax (sampleRate), 19000.0));
}

inline float SaturationStage::clipAndFilter (float x) noexcept
{
    float v = (float) ((double) x * gain);
    v = std::min ((float) railHigh, v);

    if (v < (float) railLow)
        v = (float) railLow;

    return lowpass.process (v);
}

inline float SaturationStage::shapeAndFilter (float x) noexcept
{
    const float u = (float) ((double) x * (gain / railHigh));
    const float t = clipper.lookup (u);
    return lowpass.process ((float) ((double) t * railHigh));
}

// ---- BbdLine.cpp



inline BbdLine::BbdLine()
{
    for (int i = 0; i < 4; ++i)
        antiAlias[i].q = SvfLowpass::butterworthQ[i];
}

inline void BbdLine::prepare (const BbdChipSpec& row, double rate)
{
    sampleRate = rate;
    restLevel = 0.0f;

    for (auto& section : antiAlias)
        section.prepare (rate);

    dcBlocker.set (rate, std::min (fcMax (rate), 10.0));

    const double c = std::max (1.0, std::min (fcMax (rate), (double) row.cutoff));

    for (int i = 0; i < 4; ++i)
        antiAlias[i].setLowpass (c, SvfLowpass::butterworthQ[i]);

    memory.clear();
    memory.shrink_to_fit();
    size = std::max (1, (int) (2.0 * row.maxDelay * rate * 0.001));
    memory.assign ((size_t) size, 0.0f);
    writeIndex = 0;
    wrapped = false;

    levels = 1 << (int) std::lround (row.dynamicRange / 6.02f);
    delayRange = Range { row.minDelay, row.maxDelay };

    cutoff = row.cutoff;
    stages = row.stages;
    nonlinearity = row.nonlinearity * 0.01f;
    // By name, independently of the table's CutoffTracking column that the engine reads.
    isRD5106A = std::strcmp (row.name, "RD5106A") == 0;
    isRD5108A = std::strcmp (row.name, "RD5108A") == 0;

    delaySmoother.configure (0.3f, rate);
    spreadSmoother.configure (0.1f, rate);
}

inline void BbdLine::setMemoryLength (float ms)
{
    size = std::max (1, (int) (sampleRate * ms * 0.001));
    memory.clear();
    memory.shrink_to_fit();
    memory.assign ((size_t) size, restLevel);
    writeIndex = 0;
    wrapped = false;
}

inline void BbdLine::setDelayTime (float ms, bool keep) noexcept
{
    // Below 0.1 ms the clock would run away; beyond 1000 s the read position
    // would no longer fit the index arithmetic (NaN also ends up at 0.1 ms).
    const float t = std::min (std::max (0.1f, ms), maxDelayMs);
    const float R = (float) (stages + stages) / (0.001f * t);
    clockRatio = clockScale * R;
    delaySmoother.target = (float) ((double) t * sampleRate * 0.0010000000474974513);

    float fc;

    if (isRD5106A)
        fc = R * 0.16666667f;
    else if (isRD5108A)
        fc = R * 0.33333299f;
    else
        fc = clockRatio * (cutoff * 0.5f);

    const double limited = fc < 1.0f ? 1.0 : std::min (fcMax (sampleRate), (double) fc);

    for (int i = 0; i < 4; ++i)
        antiAlias[i].setLowpass (limited, SvfLowpass::butterworthQ[i]);

    if (! keep)
        nominalTime = ms;
}

inline float BbdLine::processSample (float x, bool held, float writeShare) noexcept
{
    const float d = held ? delaySmoother.state : delaySmoother.next();

    float a = x;

    for (auto& section : antiAlias)
        a = (float) section.process ((double) a);

    const float w = a - dcBlocker.process (a);
    const float s = held ? spreadSmoother.state : spreadSmoother.next();

    // Fractional read, d + s + 1 samples behind the write.
    float p = (float) writeIndex - (d + s);

    if (p < 0.0f)
        p = p + (float) size;

    const int i = (int) p;
    int ia = i - 1;
    int ib = i;

    if (ia < 0 || ia >= size) ia = wrapIndex (ia);
    if (ib < 0 || ib >= size) ib = wrapIndex (ib);

    const float f = p - (float) i;
    const float r = (1.0f - f) * memory[(size_t) ia] + f * memory[(size_t) ib];

    // Dithered quantisation to the chip's dynamic range.
    const float u1 = noise.nextFloat();
    const float u2 = noise.nextFloat();
    const float L = (float) levels;
    const float dither = (u2 + u1) * 2.0f / L;
    const float h = L * 0.5f - 1.0f;
    const float hMax = roundHalfUp (h);
    float k = roundHalfUp ((dither + r) * h);
    k = std::min (k, hMax);
    k = std::max (k, -hMax);
    const float quantised = k / h;

    const float y = (1.0f - quantMix) * r + quantMix * quantised;

    memory[(size_t) writeIndex] = writeShare < 1.0f ? restLevel + writeShare * (w - restLevel) : w;

    if (++writeIndex >= size)
    {
        writeIndex = 0;
        wrapped = true;
    }

    lastOutput = y;

    // The chip's soft even-and-odd distortion.
    const float y2 = y * y;
    float z = (nonlinearity * -0.125f) * y2 + y;
    z = z + y * y2 * (nonlinearity * -0.0625f);
    return z;
}

// ---- KP_EasyComp.cpp




inline void KP_EasyComp::prepare (double sampleRate) noexcept
{
    envelopeSampleRate = sampleRate;
    setRatio (2.0f);
    setKnee (3.0f);
    setAttack (6.0f);
    setRelease (100.0f);
    envelope = 0.0f;
}

inline void KP_EasyComp::setAttack (float ms) noexcept
{
    attackTime = ms;
    attackCoef = (float) std::exp (-1.0 / ((double) ms * envelopeSampleRate * 0.001));
}

inline void KP_EasyComp::setRelease (float ms) noexcept
{
    releaseTime = ms;
    releaseCoef = (float) std::exp (-1.0 / ((double) ms * envelopeSampleRate * 0.001));
}

inline float KP_EasyComp::process (float detector, float signal) noexcept
{
    float level = -100.0f;

    if (detector != 0.0f && ! std::isnan (detector))
        level = std::max (-100.0f, 20.0f * std::log10 (std::abs (detector)));

    const float over = level - threshold;
    const float e = 1.0f / ratio - 1.0f;
    const float K = kneeWidth;
    const float w = halfKnee;

    float curve;

    if (over <= -w)
        curve = level;
    else if (over < w)
        curve = level + e * ((over + w) * (over + w)) / (2.0f * K);
    else
        curve = level + e * over;

    const float reduction = level - curve;

    if (std::isnan (envelope))
        envelope = 0.0f;

    if (! std::isnan (reduction))
    {
        const float coef = reduction > envelope ? attackCoef : releaseCoef;
        const float next = (float) ((double) reduction * (1.0 - (double) coef) + (double) (envelope * coef));
        envelope = std::isnan (next) ? 0.0f : next;
    }

    const float D = std::min (maxReduction, envelope);
    const float gain = std::pow (10.0f, (makeupGain - D) / 20.0f);
    const float output = gain * signal;
    lastOutput = output;
    lastGainReduction = D;
    return output;
}



// ---- BbdChannel.cpp



inline BbdChannel::BbdChannel()
{
    prepare (44100.0);
}

inline void BbdChannel::prepare (double rate)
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

    lineInUse = extension ? 1 : 0;
    lineFadeLeft = 0;
    lineFadeLength = std::max (1, (int) (0.005 * rate));

    restOnSilence();
}

inline void BbdChannel::restOnSilence() noexcept
{
    inputStage.lowpass.state = 0.0f;
    const float s = feedbackSmoother.state * feedbackSignal;
    const float u = (float) ((double) s * (feedbackStage.gain / feedbackStage.railHigh));
    const float shaped = (float) ((double) feedbackStage.clipper.lookup (u) * feedbackStage.railHigh);

    // The one-poles up to the line, run on that level until their states stop moving.
    feedbackStage.lowpass.state = shaped;
    inputLowpass[0].state = shaped;
    inputLowpass[1].state = shaped;
    float level = shaped;

    for (int i = 0; i < (1 << 15); ++i)
    {
        const float s0 = feedbackStage.lowpass.state, s1 = inputLowpass[0].state, s2 = inputLowpass[1].state;
        level = inputLowpass[1].process (inputLowpass[0].process (feedbackStage.lowpass.process (shaped)));
        if (feedbackStage.lowpass.state == s0 && inputLowpass[0].state == s1 && inputLowpass[1].state == s2)
            break;
    }

    // The coupling high-pass's low-pass, run on the level until its state stops moving.
    OnePoleLowpass blocker = lines[0].dcBlockerForRest();
    blocker.state = level;

    for (int i = 0; i < (1 << 15); ++i)
    {
        const float before = blocker.state;
        blocker.process (level);
        if (blocker.state == before)
            break;
    }

    lines[0].restOn (level, blocker.state);
    lines[1].restOn (level, blocker.state);

    const BbdLine& line = selectedLine();
    const float chip = line.distort (line.restOutput());
    const float wet = (float) ((double) chip * 0.707946);
    outputLowpass[0].state = chip;
    outputLowpass[1].state = wet;
    outputLowpass[2].state = wet;
    feedbackSignal = wet;

    outputClipper.state = 0.0;
    ducker.envelope = 0.0f;
}

inline void BbdChannel::setDelayTime (float ms) noexcept
{
    lines[0].setDelayTime (ms, false);
    lines[1].setDelayTime (ms, false);
    nominalTime = ms;
    ducker.setRelease (ms);  // the ducker's release follows the delay, as a parameter change sets it
}

/** A note division's length in ms at a tempo in bpm: one beat is 60 000 / bpm ms. */
inline float syncedTimeMs (int hostTempo, int divisionIndex) noexcept
{
    return 60.0f / (float) hostTempo * 1000.0f * SyncDivisions::factors[divisionIndex];
}

inline void BbdChannel::setSyncedDelay (int hostTempo, int divisionIndex) noexcept
{
    setDelayTime (syncedTimeMs (hostTempo, divisionIndex));
}

inline void BbdChannel::setNoiseSeed (std::int64_t seed) noexcept
{
    lines[0].setNoiseSeed (seed);
    lines[1].setNoiseSeed (seed ^ 0x5a5a5a5a5aLL);
}

inline size_t BbdChannel::memoryBytes() const noexcept
{
    return lines[0].memoryBytes() + lines[1].memoryBytes()
         + (inputStage.clipper.table.capacity() + feedbackStage.clipper.table.capacity()
            + outputClipper.table.capacity()) * sizeof (float);
}

inline float BbdChannel::processSample (float x) noexcept
{
    // Delay Extension switched: the incoming line takes the outgoing one's input filter
    // states, and for 5 ms both lines run while the output moves linearly to the new one.
    if ((extension ? 1 : 0) != lineInUse)
    {
        lines[extension ? 1 : 0].takeInputStatesFrom (lines[lineInUse]);
        lines[extension ? 1 : 0].fadeOutLastWrites (lineFadeLength);
        lineInUse = extension ? 1 : 0;
        lineFadeLeft = lineFadeLength;
    }

    const float value = lfo.step();

    // (No guard against non-finite input here: the engine's guard must not change
    // anything for finite input, and this model shows what "anything" was.)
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

    float z;

    if (lineFadeLeft > 0)
    {
        const float share = (float) lineFadeLeft / (float) lineFadeLength;
        z = line.processSample (y2, false, 1.0f - share);
        const float outgoing = lines[1 - lineInUse].processSample (y2, true);
        --lineFadeLeft;
        z = z + share * (outgoing - z);
    }
    else
    {
        z = line.processSample (y2);
    }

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

    const double o = outputClipper.processSample ((double) mixed * 1.412538);
    return (float) o * outputGain;
}

// ---- the per-channel parameter step, written out in full
inline void applyChannelSettings (BbdChannel& channel, const EngineParameters& p, bool isRightChannel,
                                  const TempoSync& sync) noexcept
{
    channel.extension = clampNormalised (p.extension) > 0.5f;
    channel.chorusMode = clampNormalised (p.mode) > 0.5f;
    channel.inputStage.gain = clampNormalised (p.boost) > 0.5f ? 3.682926893234253 : 2.0;
    channel.invertWet = isRightChannel && clampNormalised (p.stereo) > 0.5f;
    channel.inputGain = p.inputGainDb > -100.0f ? std::pow (10.0f, p.inputGainDb * 0.05f) : 0.0f;
    channel.outputGain = p.outputGainDb > -100.0f ? std::pow (10.0f, p.outputGainDb * 0.05f) : 0.0f;

    if (sync.on)
    {
        const float ms = syncedTimeMs (sync.hostTempo, sync.divisionIndex);
        channel.lines[0].setDelayTime (ms, false);
        channel.lines[1].setDelayTime (ms, false);
        channel.nominalTime = ms;
    }
    else
    {
        const float t = clampNormalised (p.time);
        const float base = channel.extension ? 9.0f : 1.4580694437026978f;
        const float inverse = 1.0f / (base - 1.0f);
        const float J = std::min (1.0f, std::pow (base, t) * inverse - inverse);
        channel.lines[0].setDelayTime (channel.lines[0].getDelayRange().convertFrom0to1 (J), false);
        channel.lines[1].setDelayTime (channel.lines[1].getDelayRange().convertFrom0to1 (J), false);
        channel.nominalTime = channel.lines[channel.extension ? 1 : 0].getNominalTime();
    }

    const float duck = clampNormalised (p.ducking);
    channel.ducker.setRelease (channel.nominalTime);
    channel.duckingOn = duck > 0.001f;
    channel.ducker.threshold = duck * -60.0f;

    const float s = isRightChannel ? clampNormalised (p.spread) : 0.0f;
    BbdLine& line = channel.lines[channel.extension ? 1 : 0];
    line.setSpread ((float) ((double) (s * 10.0f) * line.getSampleRate() * 0.001));

    const float f = clampNormalised (p.feedback);
    channel.feedbackSmoother.target = std::pow (3.4489798545837402f, f * 0.8f) * 0.40833330154418945f - 0.40833330154418945f;

    const float m = clampNormalised (p.modulation);
    const float q = std::pow (9.0f, m) * 0.125f - 0.125f;
    const float rate = (channel.chorusMode ? channel.chorusRateRange : channel.echoRateRange).convertFrom0to1 (q);
    channel.lfo.rate = rate;
    channel.lfo.increment = (float) ((double) (rate * 1133.0f) / channel.lfo.sampleRate);
    channel.modulationOn = m > 0.001f ? 1.0f : 0.0f;

    channel.blendSmoother.target = clampNormalised (p.blend);
}

} // namespace reference
