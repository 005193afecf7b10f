#include "engine/SaturationStage.h"

#include "engine/FcMax.h"

#include <algorithm>

namespace hollowtide::engine
{

void SaturationStage::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;

    clipper.configure (sampleRate, fcMax (sampleRate));
    clipper.setDiode (preBbdDiode);
    clipper.setState (0.0);
    clipper.setTableRange (-tableLimit, tableLimit);

    // The table depends on the rate alone (the diode and the range are fixed).
    BuiltTable* built = nullptr;
    for (int i = 0; i < 2; ++i)
        if (builtTables[i].rate == sampleRate)
        {
            built = &builtTables[i];
            nextTableSlot = 1 - i;  // the other slot is the one used less recently
        }

    if (built == nullptr)
    {
        clipper.buildTable();
        built = &builtTables[nextTableSlot];
        nextTableSlot = 1 - nextTableSlot;
        built->rate = sampleRate;
        built->stateAfter = clipper.getState();
        built->table = clipper.getTable();
    }
    else
    {
        // The same size every time, so the copy reuses the clipper's storage.
        clipper.setTable (built->table);
        clipper.setState (built->stateAfter);
    }

    railHigh = defaultRailHigh;
    railLow = defaultRailLow;
    setGain (defaultGain);
    lowpass.set (sampleRate, std::min (fcMax (sampleRate), lowpassHz));
}

} // namespace hollowtide::engine
