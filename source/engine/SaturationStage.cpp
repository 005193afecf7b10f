#include "engine/SaturationStage.h"

#include "engine/FcMax.h"

#include <algorithm>

void SaturationStage::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    gain = 2.0;

    clipper.configure (sampleRate, fcMax (sampleRate));
    clipper.setDiode (preBbdDiode);
    clipper.state = 0.0;
    clipper.tableLow = -5.0;
    clipper.tableHigh = 5.0;
    clipper.buildTable();

    railHigh = defaultRailHigh;
    railLow = defaultRailLow;
    setGain (2.0);
    lowpass.set (sampleRate, std::min (fcMax (sampleRate), 19000.0));
}

