#pragma once

#include "engine/EngineRandom.h"

namespace hollowtide::engine
{

/** The dither source of a BBD line: the engine's generator, whose nextFloat draws the
    two uniform values of each sample's dither. A line starts randomly seeded. */
using DitherNoise = EngineRandom;

} // namespace hollowtide::engine
