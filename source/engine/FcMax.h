#pragma once

/** Ceiling for every fixed design cutoff of the model: 19 kHz, or 43 % of the
    rate when the rate is below 44.1 kHz so a cutoff stays below Nyquist. */
inline double fcMax (double sampleRate) noexcept
{
    return sampleRate < 44100.0 ? (double) 0.43f * sampleRate : 19000.0;
}
