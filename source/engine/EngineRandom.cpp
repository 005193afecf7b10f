/*
 * Seeds a default-constructed generator from two clocks, the object's address and a process-wide
 * construction count, each folded in through a 64-bit mixing round so that generators made at the
 * same instant or at nearby addresses still start from unrelated seeds.
 */
#include "engine/EngineRandom.h"

#include <atomic>
#include <chrono>

namespace hollowtide::engine
{

namespace
{
/** One round of a 64-bit mixer, so that nearby inputs give unrelated seeds. */
std::uint64_t mix (std::uint64_t x) noexcept
{
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}
} // namespace

EngineRandom::EngineRandom() noexcept
{
    // The count is atomic, so generators constructed on different threads each take a distinct
    // value.
    static std::atomic<std::uint64_t> constructions { 0 };

    const auto ticks = (std::uint64_t) std::chrono::steady_clock::now().time_since_epoch().count();
    const auto wallClock = (std::uint64_t) std::chrono::system_clock::now().time_since_epoch().count();
    const auto address = (std::uint64_t) reinterpret_cast<std::uintptr_t> (this);

    seed = (std::int64_t) mix (ticks ^ mix (wallClock ^ mix (address ^ mix (constructions.fetch_add (1)))));
}

} // namespace hollowtide::engine
