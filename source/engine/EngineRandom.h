#pragma once

#include <cstdint>

namespace hollowtide::engine
{

/** The engine's pseudo-random source: a 48-bit linear congruential generator (multiplier
    0x5deece66d, increment 11) whose upper 32 bits make each value. A float is that value
    as unsigned / 2^32, with 1.0 (what the top values round to) replaced by 1 - 2^-23.
    Sequences, float rule and bool rule are those of the framework generator the model
    was made with, for the same seed (the shell tests compare them); everything is
    inline, so the audio loop makes no call for it. */
class EngineRandom
{
public:
    /** Seeded differently on every construction (the clocks, the object's address and a
        process-wide count). */
    EngineRandom() noexcept;

    explicit EngineRandom (std::int64_t initialSeed) noexcept : seed (initialSeed) {}

    void setSeed (std::int64_t newSeed) noexcept { seed = newSeed; }
    std::int64_t getSeed() const noexcept { return seed; }

    /** The next 32-bit value, as a signed int. */
    int nextInt() noexcept
    {
        seed = (std::int64_t) ((((std::uint64_t) seed) * multiplier + increment) & stateMask);
        return (int) (seed >> 16);
    }

    /** In [0, 1). */
    float nextFloat() noexcept
    {
        const float result = (float) (std::uint32_t) nextInt() / 4294967296.0f;
        return result == 1.0f ? 1.0f - 1.1920929e-07f : result;
    }

    /** Bit 30 of the next value. */
    bool nextBool() noexcept { return (nextInt() & 0x40000000) != 0; }

private:
    static constexpr std::uint64_t multiplier = 0x5deece66dULL;
    static constexpr std::uint64_t increment = 11;
    static constexpr std::uint64_t stateMask = 0xffffffffffffULL;  // 48 bits of state

    std::int64_t seed;
};

} // namespace hollowtide::engine
