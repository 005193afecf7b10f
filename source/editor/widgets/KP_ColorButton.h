#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvalis
{

/** A small square toggle of the bottom strip: a rounded square whose colour is the state. */
class KP_ColorButton : public juce::TextButton
{
public:
    class KP_ColorButtonLAF : public juce::LookAndFeel_V4
    {
    public:
        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                                   bool isMouseOverButton, bool isButtonDown) override;

        /** Corner radius 6 instead of 12. */
        bool smallCorners = false;
    };

    KP_ColorButton (juce::Colour buttonColour, juce::Colour buttonOnColour);
    ~KP_ColorButton() override;

    KP_ColorButtonLAF& getButtonLookAndFeel() noexcept { return lookAndFeel; }

private:
    KP_ColorButtonLAF lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KP_ColorButton)
};

} // namespace orvalis
