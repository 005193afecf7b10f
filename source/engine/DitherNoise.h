#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** The dither source of a BBD line: the same 48-bit linear congruential
    generator and the same float rule as juce::Random::nextFloat (next 32-bit
    value as unsigned / 2^32, 1.0 replaced by 1 - epsilon), inlined so the
    audio loop makes no call for it. Seeded like juce::Random. */
struct DitherNoise
{
    /** Seeded randomly, as a default-constructed juce::Random is. */
    DitherNoise() : seed (juce::Random().getSeed()) {}

    explicit DitherNoise (juce::int64 initialSeed) noexcept : seed (initialSeed) {}

    void setSeed (juce::int64 newSeed) noexcept { seed = newSeed; }
    juce::int64 getSeed() const noexcept { return seed; }

    float nextFloat() noexcept
    {
        seed = (juce::int64) ((((std::uint64_t) seed) * 0x5deece66dULL + 11) & 0xffffffffffffULL);
        const auto bits = (std::uint32_t) (seed >> 16);
        const float result = (float) bits / 4294967296.0f;
        return result == 1.0f ? 1.0f - 1.1920929e-07f : result;
    }

private:
    juce::int64 seed;
};
