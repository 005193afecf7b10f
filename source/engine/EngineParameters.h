#pragma once

#include "engine/NormalisedRange.h"
#include "engine/SyncDivisions.h"

namespace hollowtide::engine
{

class BbdChannel;

/** Normalised values (0 to 1) of the parameters that shape the engine, by
    parameter ID, and the two gains in dB. Defaults are the parameters'
    defaults. */
struct EngineParameters
{
    float hq = 0.0f;          // "HQ"
    float power = 1.0f;       // "POWER"
    float boost = 0.0f;       // "EBOOST"
    float mode = 0.0f;        // "EMODE"
    float blend = 0.5f;       // "EBLEND"
    float feedback = 0.0f;    // "EFBK"
    float time = 0.5f;        // "ETIME"
    float modulation = 0.0f;  // "EMOD"
    float sync = 0.0f;        // "ESYNC"
    float stereo = 0.0f;      // "ESTEREO"
    float spread = 0.0f;      // "ESPREAD"
    float ducking = 0.0f;     // "DUCK"
    float extension = 0.0f;   // "EEXT"
    float mix = 1.0f;         // "MIX"
    float inputGainDb = 0.0f;   // "IGAIN", dB
    float outputGainDb = 0.0f;  // "OGAIN", dB

    bool powerOn() const noexcept;     // POWER above 0.5
    bool syncOn() const noexcept;      // ESYNC above 0.5
};

/** 10^(dB / 20) above -100 dB, else 0. */
float gainFromDb (float dB) noexcept;

/** Boost gain of the input stage: 3.682926893234253 when EBOOST is above 0.5, else 2.0. */
double boostGainFor (float boostNormalised) noexcept;

/** Delay time curve J of the Delay knob, 0 to 1 (single precision). */
float delayCurve (float timeNormalised, bool extension) noexcept;

/** Feedback amount for the Feedback knob: 0 at 0, about 0.2617 at 50 %, 0.6911 at 100 %. */
float feedbackAmount (float feedbackNormalised) noexcept;

/** Modulation curve q of the Modulation knob, mapped into a rate range. */
float modulationCurve (float modulationNormalised) noexcept;

/** Writes the settings of one channel from the parameters: mode and
    extension flags, boost, delay time (free, or the division's length at the host
    tempo when sync is on), ducker release and threshold, spread (right channel
    only), feedback, modulation rate, blend, stereo inversion (right channel
    only) and the two gains. */
void applyChannelSettings (BbdChannel& channel, const EngineParameters& p, bool isRightChannel,
                           const TempoSync& sync) noexcept;

} // namespace hollowtide::engine
