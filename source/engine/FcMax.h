#pragma once

namespace hollowtide::engine
{

/** Highest design cutoff of the model, in Hz: above the audio band, below Nyquist at 44.1 kHz. */
inline constexpr double cutoffCeilingHz = 19000.0;
/** Below this rate the ceiling becomes a share of the rate instead. */
inline constexpr double cutoffCeilingFullRate = 44100.0;
/** The share of the rate a cutoff may reach below cutoffCeilingFullRate (43 %, in float precision). */
inline constexpr float cutoffCeilingShare = 0.43f;

/** Ceiling for every fixed design cutoff of the model: 19 kHz, or 43 % of the
    rate when the rate is below 44.1 kHz so a cutoff stays below Nyquist. */
inline double fcMax (double sampleRate) noexcept
{
    return sampleRate < cutoffCeilingFullRate ? (double) cutoffCeilingShare * sampleRate : cutoffCeilingHz;
}

static_assert ((double) cutoffCeilingShare == 0.4300000071525574, "the share as the model widens it");

} // namespace hollowtide::engine
