#include "engine/EngineParameters.h"

#include "engine/BbdChannel.h"

#include <algorithm>
#include <cmath>

bool EngineParameters::powerOn() const noexcept { return clampNormalised (power) > 0.5f; }
bool EngineParameters::syncOn() const noexcept { return clampNormalised (sync) > 0.5f; }

float gainFromDb (float dB) noexcept
{
    return dB > -100.0f ? std::pow (10.0f, dB * 0.05f) : 0.0f;
}

double boostGainFor (float boostNormalised) noexcept
{
    return clampNormalised (boostNormalised) > 0.5f ? 3.682926893234253 : 2.0;
}

float delayCurve (float timeNormalised, bool extension) noexcept
{
    const float t = clampNormalised (timeNormalised);
    const float base = extension ? 9.0f : 1.4580694437026978f;
    const float inverse = 1.0f / (base - 1.0f);
    return std::min (1.0f, std::pow (base, t) * inverse - inverse);
}

float feedbackAmount (float feedbackNormalised) noexcept
{
    const float f = clampNormalised (feedbackNormalised);
    return std::pow (3.4489798545837402f, f * 0.8f) * 0.40833330154418945f - 0.40833330154418945f;
}

float modulationCurve (float modulationNormalised) noexcept
{
    const float m = clampNormalised (modulationNormalised);
    return std::pow (9.0f, m) * 0.125f - 0.125f;
}

void applyChannelSettings (BbdChannel& channel, const EngineParameters& p, bool isRightChannel,
                           bool syncOn, float syncedTimeMs) noexcept
{
    channel.extension = clampNormalised (p.extension) > 0.5f;
    channel.chorusMode = clampNormalised (p.mode) > 0.5f;
    channel.inputStage.setGain (boostGainFor (p.boost));
    channel.invertWet = isRightChannel && clampNormalised (p.stereo) > 0.5f;
    channel.setGains (gainFromDb (p.inputGainDb), gainFromDb (p.outputGainDb));

    // Delay time: the same curve position lands in each line's own range.
    // (setDelayTimes also gives the ducker its release: the echoes come back up over one
    // delay time.)
    if (syncOn)
    {
        channel.setDelayTime (syncedTimeMs);
    }
    else
    {
        const float J = delayCurve (p.time, channel.extension);
        channel.setDelayTimes (channel.lines[0].getDelayRange().convertFrom0to1 (J),
                               channel.lines[1].getDelayRange().convertFrom0to1 (J));
    }

    const float ducking = clampNormalised (p.ducking);
    channel.duckingOn = ducking > 0.001f;
    channel.ducker.setThreshold (ducking * -60.0f);

    // Up to 10 ms of extra delay on the right channel.
    const float s = isRightChannel ? clampNormalised (p.spread) : 0.0f;
    BbdLine& line = channel.selectedLine();
    line.setSpread ((float) ((double) (s * 10.0f) * line.getSampleRate() * 0.001));

    channel.feedbackSmoother.target = feedbackAmount (p.feedback);

    const float m = clampNormalised (p.modulation);
    const float q = modulationCurve (m);
    const float rate = (channel.chorusMode ? channel.chorusRateRange : channel.echoRateRange).convertFrom0to1 (q);
    channel.lfo.setRate (rate);
    channel.modulationOn = m > 0.001f ? 1.0f : 0.0f;

    channel.blendSmoother.target = clampNormalised (p.blend);
}
