#include "engine/EngineParameters.h"

#include "engine/BbdChannel.h"

#include <algorithm>
#include <cmath>

namespace hollowtide::engine
{

namespace
{
constexpr float silentBelowDb = -100.0f;       // a gain at or below this is silence
constexpr double boostedGain = 3.682926893234253;  // the input stage's gain with Boost on (+5.3 dB over 2)
constexpr float normalDelayCurveBase = 1.4580694437026978f;  // the Delay knob's exponential taper, normal line
constexpr float extensionDelayCurveBase = 9.0f;              // the same for the extension line's long range
constexpr float feedbackCurveBase = 3.4489798545837402f;     // the Feedback knob's exponential taper...
constexpr float feedbackCurveSpan = 0.8f;                    // ...over 80 % of its exponent...
constexpr float feedbackCurveScale = 0.40833330154418945f;   // ...scaled to a loop gain of 0.69 at the top
constexpr float modulationCurveBase = 9.0f;    // the Modulation knob's exponential taper...
constexpr float modulationCurveScale = 0.125f; // ...1 / (base - 1), so the curve runs from 0 to 1
constexpr float duckingRangeDb = -60.0f;       // the Ducking knob's threshold at full turn
constexpr float knobOffBelow = 0.001f;         // Ducking and Modulation below this are off
constexpr float maxSpreadMs = 10.0f;           // Stereo Spread's extra delay on the right channel at full turn
} // namespace

bool EngineParameters::powerOn() const noexcept { return clampNormalised (power) > 0.5f; }
bool EngineParameters::syncOn() const noexcept { return clampNormalised (sync) > 0.5f; }

float gainFromDb (float dB) noexcept
{
    return dB > silentBelowDb ? std::pow (10.0f, dB * 0.05f) : 0.0f;
}

double boostGainFor (float boostNormalised) noexcept
{
    return clampNormalised (boostNormalised) > 0.5f ? boostedGain : SaturationStage::defaultGain;
}

float delayCurve (float timeNormalised, bool extension) noexcept
{
    const float t = clampNormalised (timeNormalised);
    const float base = extension ? extensionDelayCurveBase : normalDelayCurveBase;
    const float inverse = 1.0f / (base - 1.0f);
    return std::min (1.0f, std::pow (base, t) * inverse - inverse);
}

float feedbackAmount (float feedbackNormalised) noexcept
{
    const float f = clampNormalised (feedbackNormalised);
    return std::pow (feedbackCurveBase, f * feedbackCurveSpan) * feedbackCurveScale - feedbackCurveScale;
}

float modulationCurve (float modulationNormalised) noexcept
{
    const float m = clampNormalised (modulationNormalised);
    return std::pow (modulationCurveBase, m) * modulationCurveScale - modulationCurveScale;
}

unsigned channelSettingsFor (float EngineParameters::* field) noexcept
{
    namespace set = channelSettings;

    if (field == &EngineParameters::boost)        return set::boost;
    if (field == &EngineParameters::mode)         return set::mode | set::delayTime | set::modulation;
    if (field == &EngineParameters::blend)        return set::blend;
    if (field == &EngineParameters::feedback)     return set::feedback;
    if (field == &EngineParameters::time)         return set::delayTime;
    if (field == &EngineParameters::modulation)   return set::modulation;
    if (field == &EngineParameters::sync)         return set::delayTime;
    if (field == &EngineParameters::stereo)       return set::stereo;
    if (field == &EngineParameters::spread)       return set::spread;
    if (field == &EngineParameters::ducking)      return set::ducking;
    if (field == &EngineParameters::extension)    return set::extension | set::delayTime | set::spread;
    if (field == &EngineParameters::inputGainDb)  return set::gains;
    if (field == &EngineParameters::outputGainDb) return set::gains;
    return 0;
}

void applyChannelSettings (BbdChannel& channel, const EngineParameters& p, bool isRightChannel,
                           const TempoSync& sync, unsigned settings) noexcept
{
    namespace set = channelSettings;

    if ((settings & set::extension) != 0)
        channel.extension = clampNormalised (p.extension) > 0.5f;
    if ((settings & set::mode) != 0)
        channel.chorusMode = clampNormalised (p.mode) > 0.5f;
    if ((settings & set::boost) != 0)
        channel.inputStage.setGain (boostGainFor (p.boost));
    if ((settings & set::stereo) != 0)
        channel.invertWet = isRightChannel && clampNormalised (p.stereo) > 0.5f;
    if ((settings & set::gains) != 0)
        channel.setGains (gainFromDb (p.inputGainDb), gainFromDb (p.outputGainDb));

    // Delay time: the same curve position lands in each line's own range.
    // (setDelayTimes also gives the ducker its release: the echoes come back up over one
    // delay time.)
    if ((settings & set::delayTime) != 0)
    {
        if (sync.on)
        {
            channel.setSyncedDelay (sync.hostTempo, sync.divisionIndex);
        }
        else
        {
            const float J = delayCurve (p.time, channel.extension);
            channel.setDelayTimes (channel.lines[0].getDelayRange().convertFrom0to1 (J),
                                   channel.lines[1].getDelayRange().convertFrom0to1 (J));
        }
    }

    if ((settings & set::ducking) != 0)
    {
        const float ducking = clampNormalised (p.ducking);
        channel.duckingOn = ducking > knobOffBelow;
        channel.ducker.setThreshold (ducking * duckingRangeDb);
    }

    // Up to 10 ms of extra delay on the right channel.
    if ((settings & set::spread) != 0)
    {
        const float s = isRightChannel ? clampNormalised (p.spread) : 0.0f;
        BbdLine& line = channel.selectedLine();
        line.setSpread ((float) ((double) (s * maxSpreadMs) * line.getSampleRate() * 0.001));
    }

    if ((settings & set::feedback) != 0)
        channel.feedbackSmoother.target = feedbackAmount (p.feedback);

    if ((settings & set::modulation) != 0)
    {
        const float m = clampNormalised (p.modulation);
        const float q = modulationCurve (m);
        const float rate = (channel.chorusMode ? channel.chorusRateRange : channel.echoRateRange).convertFrom0to1 (q);
        channel.lfo.setRate (rate);
        channel.modulationOn = m > knobOffBelow ? 1.0f : 0.0f;
    }

    if ((settings & set::blend) != 0)
        channel.blendSmoother.target = clampNormalised (p.blend);
}

} // namespace hollowtide::engine
