#pragma once

#include <cmath>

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
