#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace hollowtide::render
{

/** A few seconds of a strummed, plucked string instrument, synthesised with a
    Karplus-Strong string model, so the renderer needs no audio from outside.
    Deterministic: the same rate always gives the same samples. */
juce::AudioBuffer<float> makeDemoPhrase (double sampleRate);

} // namespace hollowtide::render
