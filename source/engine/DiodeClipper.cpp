/*
 * Sets the clipper's integrator gain and diode, precomputing the Newton constants, and fills its
 * lookup table. configure and setDiode both end in updateSolveConstants, so the constants always
 * follow the latest call of either.
 */
#include "engine/DiodeClipper.h"

#include <algorithm>
#include <cmath>

namespace hollowtide::engine
{

namespace
{
constexpr double tableStep = 0.01;  // input step from one table entry to the next
} // namespace

void DiodeClipper::configure (double sampleRate, double cutoff) noexcept
{
    // Prewarped trapezoidal gain: for a cutoff at a quarter of the rate, g = 1 and G = 0.5.
    g = std::tan (3.141592653589793 * cutoff / sampleRate);
    G = g / (1.0 + g);
    updateSolveConstants();
}

void DiodeClipper::updateSolveConstants() noexcept
{
    k = -2.0 * G * R * Is;
    slopeFactor = k / n / Vt;
    qFromOne = 1.0 / n / Vt;
    inverseNVt = 1.0 / (n * Vt);
    sinhFromOne = std::sinh (qFromOne);
    coshFromOne = std::cosh (qFromOne);
    firstStepOffset = k * sinhFromOne - 1.0;
    firstStepScale = 1.0 / (slopeFactor * coshFromOne - 1.0);
}

void DiodeClipper::setDiode (double newIs, double newN, double newVt, double newR) noexcept
{
    Is = newIs;
    n = newN;
    Vt = newVt;
    R = newR;
    updateSolveConstants();
}

void DiodeClipper::buildTable()
{
    // With the default -5 to 5, about 1100 entries, spread evenly over the range.
    const int count = (int) ((std::abs (tableLow) + 1.0 + tableHigh) / tableStep);
    table.clear();
    table.reserve ((size_t) std::max (count, 0));

    const float lo = (float) tableLow;
    const float hi = (float) tableHigh;

    for (int i = 0; i < count; ++i)
    {
        const float x = (hi - lo) / (float) (count - 1) * (float) i + lo;
        // The integrator step of processLanes. The state carries from entry to entry and stays
        // changed after the build.
        const double v = ((double) x - state) * G + state;
        const double h = solve (v, 0.0);
        state = 2.0 * h - state;
        table.push_back ((float) h);
    }
}

} // namespace hollowtide::engine
