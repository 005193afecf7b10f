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

/** The groups of channel settings applyChannelSettings writes, one bit each. */
namespace channelSettings
{
    constexpr unsigned extension  = 1u << 0;   // which line
    constexpr unsigned mode       = 1u << 1;   // echo or chorus
    constexpr unsigned boost      = 1u << 2;   // the input stage's gain
    constexpr unsigned stereo     = 1u << 3;   // the right channel's inverted wet signal
    constexpr unsigned gains      = 1u << 4;   // input and output gain
    constexpr unsigned delayTime  = 1u << 5;   // both lines' times, the nominal time, the ducker's release
    constexpr unsigned ducking    = 1u << 6;   // on and threshold
    constexpr unsigned spread     = 1u << 7;   // the selected line's extra delay (right channel)
    constexpr unsigned feedback   = 1u << 8;
    constexpr unsigned modulation = 1u << 9;   // LFO rate and on
    constexpr unsigned blend      = 1u << 10;
    constexpr unsigned all        = (1u << 11) - 1u;
}

/** The groups to write again when one field of EngineParameters changes: those that read
    it, and those whose state it leaves behind. Delay Extension selects the line that the
    delay time's nominal value and the spread are taken from; the mode decides the LFO's
    rate range, and the chorus sweeps the selected line's own time, which the echo's knob
    time then sets again. HQ, Power and Mix are not channel settings (0). */
unsigned channelSettingsFor (float EngineParameters::* field) noexcept;

/** Writes the settings of one channel from the parameters: mode and
    extension flags, boost, delay time (free, or the division's length at the host
    tempo when sync is on), ducker release and threshold, spread (right channel
    only), feedback, modulation rate, blend, stereo inversion (right channel
    only) and the two gains. Only the groups in `settings` are written (channelSettings);
    each is written from the parameters alone, so writing a group whose fields did not
    change leaves the channel as it was. */
void applyChannelSettings (BbdChannel& channel, const EngineParameters& p, bool isRightChannel,
                           const TempoSync& sync, unsigned settings = channelSettings::all) noexcept;

} // namespace hollowtide::engine
