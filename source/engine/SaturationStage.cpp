#include "engine/SaturationStage.h"

#include "engine/FcMax.h"

#include <algorithm>
#include <map>
#include <mutex>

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
    const RateTable* kept = nullptr;
    for (int i = 0; i < 2; ++i)
        if (keptTables[i] != nullptr && keptTables[i]->rate == sampleRate)
        {
            kept = keptTables[i].get();
            nextTableSlot = 1 - i;  // the other slot is the one used less recently
        }

    if (kept == nullptr)
    {
        auto& slot = keptTables[nextTableSlot];
        nextTableSlot = 1 - nextTableSlot;
        slot = tableFor (sampleRate);
        kept = slot.get();
    }

    // The slots keep the table the clipper gives up, so nothing is freed here.
    clipper.shareTable (kept->table);
    clipper.setState (kept->stateAfter);

    railHigh = defaultRailHigh;
    railLow = defaultRailLow;
    setGain (defaultGain);
    lowpass.set (sampleRate, std::min (fcMax (sampleRate), lowpassHz));
}

std::shared_ptr<const SaturationStage::RateTable> SaturationStage::tableFor (double rate)
{
    // A process sees few rates (the host's and twice it, now and then another): the
    // tables are kept for the life of the process.
    static std::mutex lock;
    static std::map<double, std::shared_ptr<const RateTable>> tables;

    const std::lock_guard<std::mutex> guard (lock);
    auto& entry = tables[rate];

    if (entry == nullptr)
    {
        DiodeClipper builder;
        builder.configure (rate, fcMax (rate));
        builder.setDiode (preBbdDiode);
        builder.setState (0.0);
        builder.setTableRange (-tableLimit, tableLimit);
        builder.buildTable();

        auto made = std::make_shared<RateTable>();
        made->rate = rate;
        made->stateAfter = builder.getState();
        made->table = builder.getSharedTable();
        entry = std::move (made);
    }

    return entry;
}

} // namespace hollowtide::engine
