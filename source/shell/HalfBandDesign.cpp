#include "shell/HalfBandDesign.h"

#include <juce_dsp/juce_dsp.h>

namespace
{
// The design JUCE's oversampler makes for one stage of filterHalfBandPolyphaseIIR when it
// is not of maximum quality: transition widths (half of them for the first stage) and
// stopband levels of the up and down filters.
constexpr float transitionWidthUp = 0.12f * 0.5f;
constexpr float stopbandUpDb = -70.0f;
constexpr float transitionWidthDown = 0.15f * 0.5f;
constexpr float stopbandDownDb = -60.0f;

/** The allpass coefficient of each section: the direct path's, then the delayed path's
    after its first (a plain delay), as JUCE's stage lists them. */
std::vector<float> coefficientsOf (const juce::dsp::FilterDesign<float>::IIRPolyphaseAllpassStructure& structure)
{
    std::vector<float> coefficients;
    for (int i = 0; i < structure.directPath.size(); ++i)
        coefficients.push_back (structure.directPath.getObjectPointer (i)->coefficients[0]);
    for (int i = 1; i < structure.delayedPath.size(); ++i)
        coefficients.push_back (structure.delayedPath.getObjectPointer (i)->coefficients[0]);
    return coefficients;
}
} // namespace

hollowtide::engine::HalfBandOversampler::Design hqHalfBandDesign()
{
    using Design = juce::dsp::FilterDesign<float>;
    hollowtide::engine::HalfBandOversampler::Design design;
    design.up = coefficientsOf (Design::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidthUp, stopbandUpDb));
    design.down = coefficientsOf (Design::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidthDown, stopbandDownDb));

    // The latency: JUCE's own oversampler for the same design works it out.
    juce::dsp::Oversampling<float> reference (2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, false, false);
    design.latency = reference.getLatencyInSamples();
    return design;
}
