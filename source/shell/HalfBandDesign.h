#pragma once

#include "engine/HalfBandOversampler.h"

/** HQ's filters as JUCE designs them for juce::dsp::Oversampling<float> (2x, one stage of
    filterHalfBandPolyphaseIIR, not of maximum quality): the allpass coefficients of the
    up and the down filter, and the latency JUCE's own oversampler reports for them. The
    engine's HalfBandOversampler runs them without the framework; only the design needs
    JUCE's filter design code, so it is made here. */
hollowtide::engine::HalfBandOversampler::Design hqHalfBandDesign();
