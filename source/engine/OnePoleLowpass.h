#pragma once

#include "engine/Lanes.h"

#include <cmath>

namespace hollowtide::engine
{

/** Trapezoidal (topology-preserving) one-pole low-pass in single precision, for one
    channel (Lane = float) or for the left and the right channel side by side
    (Lane = Float2, built from the two one-channel filters). */
template <typename Lane>
class BasicOnePoleLowpass
{
public:
    BasicOnePoleLowpass() noexcept = default;

    /** The left and the right channel's filters as the two lanes of one: coefficients
        and states. storeStates gives the states back. */
    BasicOnePoleLowpass (const BasicOnePoleLowpass<float>& left, const BasicOnePoleLowpass<float>& right) noexcept
        : sampleRate (left.sampleRate), state (bothLanes (left.state, right.state)), g (bothLanes (left.g, right.g)), G (bothLanes (left.G, right.G))
    {
    }

    void storeStates (BasicOnePoleLowpass<float>& left, BasicOnePoleLowpass<float>& right) const noexcept
    {
        left.state = state[0];
        right.state = state[1];
    }

    /** Sets the cutoff. The integrator state is kept. */
    void set (double newSampleRate, double cutoff) noexcept
    {
        sampleRate = newSampleRate;
        g = (float) std::tan (3.141592653589793 * cutoff / sampleRate);
        G = 1.0f / (1.0f + g);
    }

    Lane process (Lane x) noexcept
    {
        const Lane y = (x * g + state) * G;
        state = 2.0f * y - state;
        return y;
    }

    /** The integrator state: where the output rests for a constant input. */
    Lane getState() const noexcept { return state; }
    void setState (Lane newState) noexcept { state = newState; }

private:
    template <typename> friend class BasicOnePoleLowpass;

    double sampleRate = 44100.0;
    Lane state {};
    Lane g {};
    Lane G = Lane {} + 1.0f;
};

using OnePoleLowpass = BasicOnePoleLowpass<float>;

} // namespace hollowtide::engine
