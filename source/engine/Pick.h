#pragma once

#include <cstdint>
#include <cstring>

namespace hollowtide::engine
{

/** whenTrue if condition, else whenFalse, chosen by a bit mask rather than a branch (a
    branch on a condition that flips at random costs more than computing both values).
    The picked value is returned bit for bit, the sign of a zero included. */
inline float pickFloat (bool condition, float whenTrue, float whenFalse) noexcept
{
    std::uint32_t t, f;
    std::memcpy (&t, &whenTrue, sizeof t);
    std::memcpy (&f, &whenFalse, sizeof f);
    const std::uint32_t mask = 0u - (std::uint32_t) condition;
    const std::uint32_t picked = (t & mask) | (f & ~mask);
    float result;
    std::memcpy (&result, &picked, sizeof result);
    return result;
}

} // namespace hollowtide::engine
