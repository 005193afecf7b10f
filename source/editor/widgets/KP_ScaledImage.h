#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvalis
{

/** A picture drawn at its origin, scaled uniformly: the faceplate. */
class KP_ScaledImage : public juce::Component
{
public:
    explicit KP_ScaledImage (const juce::String& nameOfComponent = {});

    void setImage (const juce::Image& newImage);
    const juce::Image& getImage() const noexcept { return image; }
    void setScale (float newScale);

    void paint (juce::Graphics&) override;

private:
    juce::Image image;
    float scale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KP_ScaledImage)
};

} // namespace orvalis
