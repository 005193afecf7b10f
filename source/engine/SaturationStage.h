#pragma once

#include "engine/DiodeClipper.h"
#include "engine/Lanes.h"
#include "engine/OnePoleLowpass.h"

#include <algorithm>
#include <vector>

namespace hollowtide::engine
{

/** Gain, then either a hard clamp to the supply rails or the diode curve scaled to the
    rails, then a one-pole low-pass: the per-sample work of a saturation stage, for one
    channel (Lane = float) or for the left and the right channel side by side
    (Lane = Float2, built from the two channels' stages). The input buffer of the pedal
    uses the clamp, the feedback junction uses the diode curve; the curve's table is each
    channel's own, so a caller gives the lookup (SaturationStage gives its table's). */
template <typename Lane>
class BasicSaturationStage
{
public:
    typedef WideLanes<Lane> Wide;

    BasicSaturationStage() noexcept = default;

    /** The left and the right channel's stages as the two lanes of one: settings and
        low-pass. storeStates gives the low-pass states back. */
    BasicSaturationStage (const BasicSaturationStage<float>& left, const BasicSaturationStage<float>& right) noexcept
        : gain (bothLanes (left.gain, right.gain)), gainOverRail (bothLanes (left.gainOverRail, right.gainOverRail)),
          railHigh (bothLanes (left.railHigh, right.railHigh)), railLow (bothLanes (left.railLow, right.railLow)),
          lowpass (left.lowpass, right.lowpass)
    {
    }

    void storeStates (BasicSaturationStage<float>& left, BasicSaturationStage<float>& right) const noexcept
    {
        lowpass.storeStates (left.lowpass, right.lowpass);
    }

    /** Gain, rail clamp, low-pass. */
    Lane clipAndFilter (Lane x) noexcept
    {
        Lane v = narrow (widen (x) * gain);
        const Lane high = narrow (railHigh);
        const Lane low = narrow (railLow);
        v = v < high ? v : high;
        v = v < low ? low : v;
        return lowpass.process (v);
    }

    /** Gain, the diode curve (curve (u) looks up each lane's table) scaled to the
        positive rail: the stage's output before its low-pass. */
    template <typename Curve>
    Lane shape (Lane x, const Curve& curve) const noexcept
    {
        const Lane u = narrow (widen (x) * gainOverRail);
        const Lane t = curve (u);
        return narrow (widen (t) * railHigh);
    }

    /** shape, then the low-pass. */
    template <typename Curve>
    Lane shapeAndFilter (Lane x, const Curve& curve) noexcept
    {
        return lowpass.process (shape (x, curve));
    }

    void setGain (double newGain) noexcept
    {
        gain = newGain;
        gainOverRail = gain / railHigh;
    }

    Wide getGain() const noexcept { return gain; }

    /** The stage's output low-pass. */
    BasicOnePoleLowpass<Lane>& getLowpass() noexcept { return lowpass; }

protected:
    template <typename> friend class BasicSaturationStage;

    Wide gain = Wide {} + 1.0;
    Wide gainOverRail = Wide {} + 1.0;  // gain / railHigh, kept by setGain
    Wide railHigh {};
    Wide railLow {};
    BasicOnePoleLowpass<Lane> lowpass;
};

/** One channel's saturation stage: the per-sample work above with the diode curve's table,
    built for the rate. */
class SaturationStage : public BasicSaturationStage<float>
{
public:
    static constexpr double defaultRailHigh = 12.750000357627869;   // the stage's positive supply rail
    static constexpr double defaultRailLow = -12.449999749660492;   // its negative rail, slightly nearer 0
    static constexpr double defaultGain = 2.0;                      // the gain without Boost
    static constexpr double tableLimit = 5.0;       // the diode table covers inputs from -5 to 5 (beyond: its ends)
    static constexpr double lowpassHz = 19000.0;    // the stage's own output low-pass

    SaturationStage() noexcept
    {
        railHigh = defaultRailHigh;
        railLow = defaultRailLow;
        gainOverRail = 1.0 / defaultRailHigh;
    }

    /** Sets up for a rate and resets the gain to defaultGain. The diode table of a rate is built
        once and kept (for the last two rates), so preparing again for a rate already seen,
        as an HQ switch does, builds nothing and allocates nothing. */
    void prepare (double newSampleRate);

    /** Bytes of the diode tables held (the clipper's and the kept ones). */
    size_t tableBytes() const noexcept
    {
        return (clipper.getTable().capacity() + builtTables[0].table.capacity()
                + builtTables[1].table.capacity()) * sizeof (float);
    }

    using BasicSaturationStage<float>::shape;
    using BasicSaturationStage<float>::shapeAndFilter;

    /** The diode curve of this channel's table, for one value. */
    float lookup (float u) const noexcept { return clipper.lookup (u); }

    /** Gain, diode curve scaled to the positive rail, without the low-pass. */
    float shape (float x) const noexcept
    {
        return BasicSaturationStage<float>::shape (x, [this] (float u) { return clipper.lookup (u); });
    }

    /** Gain, diode curve scaled to the positive rail, low-pass. */
    float shapeAndFilter (float x) noexcept
    {
        return lowpass.process (shape (x));
    }

    /** True when the diode table of a rate is among the two kept. */
    bool holdsTableFor (double rate) const noexcept
    {
        return builtTables[0].rate == rate || builtTables[1].rate == rate;
    }

    /** The clipper whose table makes the diode curve. */
    const DiodeClipper& getClipper() const noexcept { return clipper; }

private:
    /** The diode tables built so far, with the rate each was made for (0: none) and the
        clipper state the build left. */
    struct BuiltTable
    {
        double rate = 0.0;
        double stateAfter = 0.0;
        std::vector<float> table;
    };

    double sampleRate = 44100.0;
    DiodeClipper clipper;
    BuiltTable builtTables[2];
    int nextTableSlot = 0;
};

} // namespace hollowtide::engine
