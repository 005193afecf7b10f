#pragma once

#include "engine/BbdChipTable.h"
#include "engine/LaneMath.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace hollowtide::engine
{

/** A trapezoidal one-pole low-pass with an antiparallel diode pair in its
    feedback path, solved by Newton-Raphson in double precision. Used per
    sample as the channel's output stage, and as the source of the lookup
    tables of the saturation stages. */
struct DiodeClipper
{
    /** A Newton step smaller than this ends a solve: 1e-5 as the model holds it, in float
        precision. Every solve (tables, output stage, the stereo pair) uses it. */
    static constexpr double newtonTolerance = 9.999999747378752e-06;
    /** ln 2: e = exp (q - ln 2) is half of exp (q), so e - 1/(4e) is sinh (q). */
    static constexpr double ln2 = 0.69314718055994530942;
    /** Between these, e squared neither overflows nor vanishes. */
    static constexpr double squarableHigh = 1.0e150;
    static constexpr double squarableLow = 1.0e-150;

    /** Sets the integrator's cutoff. */
    void configure (double sampleRate, double cutoff) noexcept;

    void setDiode (const DiodeParameters& d) noexcept { setDiode (d.Is, d.n, d.Vt, d.R); }
    void setDiode (double newIs, double newN, double newVt, double newR) noexcept;

    /** The integrator state. */
    double getState() const noexcept { return state; }
    void setState (double newState) noexcept { state = newState; }

    /** The integrator's gain g / (1 + g), for a caller that runs the integrator step itself. */
    double getG() const noexcept { return G; }

    /** The input range buildTable ramps over (and lookup clamps to). */
    void setTableRange (double low, double high) noexcept
    {
        tableLow = low;
        tableHigh = high;
    }

    /** The lookup table; a table of the size held already is copied into its storage. */
    const std::vector<float>& getTable() const noexcept { return table; }
    void setTable (const std::vector<float>& newTable) { table = newTable; }

    /** Steps taken by the last solve, and the steps of the solve running (0 between solves). */
    int getLastSolveSteps() const noexcept { return lastSolveSteps; }
    int getIterationCount() const noexcept { return iterationCount; }

    /** Fills the table with the clipper's response to a slow ramp from tableLow to
        tableHigh, one step per entry; the filter state runs along with the ramp. */
    void buildTable();

    /** Linear interpolation in the table, clamped to its range (single precision). */
    inline float lookup (float u) const noexcept;

    /** lookup's entries per unit of input, (size - 1) / (high - low): a caller that looks
        up many values in an unchanged table takes it once (a division saved each time). */
    inline float lookupScale() const noexcept;

    /** lookup with its scale given (lookupScale of this table). */
    inline float lookupScaled (float u, float scale) const noexcept;

    /** A solve for an integrator output v smaller than this in magnitude starts at v
        itself instead of at 1.0: the root lies between 0 and v, so Newton starts a short
        way above it rather than high up the exponential; for normal levels it then stops
        after its first step instead of its third (one exponential instead of two). The
        answer moves by far less than the solve's own tolerance (a bound the tests name and
        check). From 1.0 upwards the first step from 1.0 costs nothing (its constants are
        stored), so those solves keep it. */
    static constexpr double startAtInputBelow = 1.0;

    /** True when the solve for v starts at v (see startAtInputBelow). */
    bool startsAtInput (double v) const noexcept
    {
        return std::abs (v) < startAtInputBelow && maxIterations >= 1;
    }

    /** One sample of the clipper; the solve starts at the integrator output v when
        startsAtInput (v), else from 1.0 (the output stage's model start). */
    inline double processSample (double x) noexcept;

    /** processSample on `lanes` (1 or 2) independent clippers at once: each result is
        exactly what its own solve gives, the solves stepping in lockstep (a lane that has
        stopped takes its step too, and ignores it), each step's exponential and division
        for all lanes at once. processSample and processPair are its one- and two-lane forms. */
    template <std::size_t lanes>
    static inline void processLanes (DiodeClipper* const (&clippers)[lanes], const double (&x)[lanes], double (&y)[lanes]) noexcept;

    /** processSample on two independent clippers at once. Each result is exactly
        what its own processSample gives; the two solves step in lockstep, each step's
        exponential and division for both at once (outputStageSteps). */
    static inline void processPair (DiodeClipper& a, double xa, double& ya,
                                    DiodeClipper& b, double xb, double& yb) noexcept;

    /** Newton-Raphson for the output h of v = h - k sinh(h / (n Vt)), starting
        at h0; stops when a step is below newtonTolerance or after 101 steps. The tables
        use it; the per-sample output stage (processLanes) takes the same steps with sinh
        and cosh of each step from one exponential (outputStageStep). That differs from
        the library's sinh and cosh in the last bits only; the output stays within a bound
        that the tests check against this exact solve. */
    inline double solve (double v, double h0) noexcept;

    /** One Newton step of the output stage from h. sinh and cosh of q = h / (n Vt) are
        taken from one exponential, e = exp (q - ln 2), as e - 1/(4e) and e + 1/(4e); the
        step f / slope is then multiplied through by e, so one division remains. Within a
        tested bound of the exact step; overflows where the library's sinh does. */
    inline double outputStageStep (double h, double v) const noexcept
    {
        const double e = expSolve (h * inverseNVt - ln2);

        // e squared would overflow for |h| beyond about 22; there the step keeps its two
        // divisions, which reach infinity exactly where the library's sinh does.
        if (e < squarableHigh && e > squarableLow)
            return stepWithSquare (h, v, e, k, slopeFactor);

        const double quarterInverse = 0.25 / e;
        const double f = k * (e - quarterInverse) + v - h;
        const double slope = slopeFactor * (e + quarterInverse) - 1.0;
        return h - f / slope;
    }

    /** The output stage's Newton step from h for e = exp (q - ln 2) whose square neither
        overflows nor vanishes, one clipper per lane: the step f / slope multiplied through
        by e. */
    template <typename Lane>
    static Lane stepWithSquare (Lane h, Lane v, Lane e, Lane k, Lane slopeFactor) noexcept
    {
        const Lane e2 = e * e;
        return h - (k * (e2 - 0.25) + (v - h) * e) / (slopeFactor * (e2 + 0.25) - e);
    }

    /** outputStageStep of two clippers, one in each lane: the same operations lane by
        lane, with one exponential and one division for both. */
    static Double2 outputStageSteps (const DiodeClipper& a, const DiodeClipper& b, Double2 h, Double2 v) noexcept
    {
        const Double2 e = expSolve (h * Double2 { a.inverseNVt, b.inverseNVt } - ln2);

        if (e[0] < squarableHigh && e[0] > squarableLow && e[1] < squarableHigh && e[1] > squarableLow)
            return stepWithSquare (h, v, e, Double2 { a.k, b.k }, Double2 { a.slopeFactor, b.slopeFactor });

        return Double2 { a.outputStageStep (h[0], v[0]), b.outputStageStep (h[1], v[1]) };
    }

private:
    double Is = 5.4e-9;
    double n = 1.951;
    double Vt = 0.0278;
    double R = 9300.0;
    double g = 0.0;
    double G = 1.0;
    double state = 0.0;
    double tableLow = -5.0;
    double tableHigh = 5.0;
    int iterationCount = 0;
    int maxIterations = 100;
    std::vector<float> table;

    /** Recomputes the solve's constants; configure and setDiode call it. */
    void updateSolveConstants() noexcept;

    /** Constants of the solve: k = -2 G R Is, the slope factor k / n / Vt, and
        the first Newton step's sinh and cosh from h = 1.0 (every output-stage
        solve starts there). Each is computed exactly as the solve would. */
    double k = 0.0;
    double slopeFactor = 0.0;
    /** 1 / (n Vt): the output stage multiplies by it where the exact solve divides twice. */
    double inverseNVt = 0.0;
    double qFromOne = 0.0;
    double sinhFromOne = 0.0;
    double coshFromOne = 1.0;
    /** The output stage's first step from h = 1.0 as h1 = 1 - (v + firstStepOffset) x
        firstStepScale: the same step with its constant division turned into a product. */
    double firstStepOffset = -1.0;
    double firstStepScale = -1.0;

    /** Steps taken by the last solve (kept for tests; the solve itself resets
        iterationCount to 0 before it returns). */
    int lastSolveSteps = 0;
};

//==============================================================================

inline double DiodeClipper::solve (double v, double h0) noexcept
{
    double h = h0;
    double hNew;

    for (;;)
    {
        const double q = h / n / Vt;
        const double f = k * std::sinh (q) + v - h;
        const double slope = slopeFactor * std::cosh (q) - 1.0;
        hNew = h - f / slope;

        if (std::abs (hNew - h) < newtonTolerance)
        {
            lastSolveSteps = iterationCount + 1;
            break;
        }

        ++iterationCount;

        if (iterationCount > maxIterations)
        {
            lastSolveSteps = iterationCount;
            break;
        }

        h = hNew;
    }

    iterationCount = 0;
    return hNew;
}

inline double DiodeClipper::processSample (double x) noexcept
{
    DiodeClipper* const clippers[1] { this };
    const double in[1] { x };
    double out[1];
    processLanes<1> (clippers, in, out);
    return out[0];
}

inline float DiodeClipper::lookup (float u) const noexcept
{
    return lookupScaled (u, lookupScale());
}

inline float DiodeClipper::lookupScale() const noexcept
{
    const float last = (float) ((int) table.size() - 1);
    return last / ((float) tableHigh - (float) tableLow);
}

inline float DiodeClipper::lookupScaled (float u, float scale) const noexcept
{
    const int size = (int) table.size();
    const float lo = (float) tableLow;
    const float hi = (float) tableHigh;
    const float uc = u < lo ? lo : std::min (hi, u);
    const float p = (uc - lo) * scale;
    const int i0 = std::clamp ((int) p, 0, size - 1);
    const int i1 = std::min (i0 + 1, size - 1);
    const float f = p - (float) i0;
    const float a = table[(size_t) i0];
    return std::fma (f, table[(size_t) i1], std::fma (-f, a, a));
}

template <std::size_t lanes>
inline void DiodeClipper::processLanes (DiodeClipper* const (&clippers)[lanes], const double (&x)[lanes], double (&y)[lanes]) noexcept
{
    static_assert (lanes == 1 || lanes == 2);

    double v[lanes], h[lanes];
    bool done[lanes];
    int count[lanes];

    for (std::size_t i = 0; i < lanes; ++i)
    {
        DiodeClipper& c = *clippers[i];
        v[i] = (x[i] - c.state) * c.G + c.state;

        // A solve for a small integrator output starts at it, no step taken yet; any
        // other takes its first step from h = 1.0 with the stored constants.
        if (c.startsAtInput (v[i]))
        {
            h[i] = v[i];
            done[i] = false;
            count[i] = 0;
        }
        else
        {
            h[i] = 1.0 - (v[i] + c.firstStepOffset) * c.firstStepScale;
            done[i] = std::abs (h[i] - 1.0) < newtonTolerance || c.maxIterations < 1;
            count[i] = 1;
            c.lastSolveSteps = 1;
        }
    }

    // Further steps; the stop rules are those of solve.
    for (;;)
    {
        bool allDone = true;
        for (std::size_t i = 0; i < lanes; ++i)
            allDone = allDone && done[i];
        if (allDone)
            break;

        double next[lanes];
        if constexpr (lanes == 1)
        {
            next[0] = clippers[0]->outputStageStep (h[0], v[0]);
        }
        else
        {
            const Double2 both = outputStageSteps (*clippers[0], *clippers[1], Double2 { h[0], h[1] }, Double2 { v[0], v[1] });
            next[0] = both[0];
            next[1] = both[1];
        }

        for (std::size_t i = 0; i < lanes; ++i)
        {
            if (done[i])
                continue;

            DiodeClipper& c = *clippers[i];
            if (std::abs (next[i] - h[i]) < newtonTolerance)
            {
                done[i] = true;
                c.lastSolveSteps = count[i] + 1;
            }
            else if (++count[i] > c.maxIterations)
            {
                done[i] = true;
                c.lastSolveSteps = count[i];
            }

            h[i] = next[i];
        }
    }

    for (std::size_t i = 0; i < lanes; ++i)
    {
        DiodeClipper& c = *clippers[i];
        c.state = 2.0 * h[i] - c.state;
        y[i] = h[i];
    }
}

inline void DiodeClipper::processPair (DiodeClipper& a, double xa, double& ya,
                                       DiodeClipper& b, double xb, double& yb) noexcept
{
    DiodeClipper* const clippers[2] { &a, &b };
    const double in[2] { xa, xb };
    double out[2];
    processLanes<2> (clippers, in, out);
    ya = out[0];
    yb = out[1];
}

} // namespace hollowtide::engine
