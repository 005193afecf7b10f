#pragma once

#include "editor/lookandfeel/PanelDrawing.h"
#include "editor/widgets/KP_HoverHelp.h"

namespace orvalis
{

/** A preset-bar button: only its text (an icon glyph, or "HQ") is drawn, and resting the
    mouse on it for 500 ms shows its help text (hoverHelp) in a bubble below it. */
class KP_TextButton : public juce::TextButton
{
public:
    /** The button's drawing; its bubble is the panel's. */
    class KP_TextButtonLAF : public PanelPopupLookAndFeel
    {
    public:
        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                                   bool isMouseOverButton, bool isButtonDown) override;
        juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
        void drawButtonText (juce::Graphics&, juce::TextButton&, bool isMouseOverButton, bool isButtonDown) override;

        juce::Font textFont { 24.0f };
        bool fillWithOnColour = false;
        bool drawGloss = false;
        bool unusedFlag = false;
        bool noHoverTint = false;
        juce::Justification justification { juce::Justification::centred };
    };

    KP_TextButton (juce::Colour textColourOff, juce::Colour textColourOn);
    ~KP_TextButton() override;

    KP_HoverHelp hoverHelp { *this, juce::BubbleComponent::below };

    KP_TextButtonLAF& getButtonLookAndFeel() noexcept { return lookAndFeel; }
    KP_PopupBubble* getPopup() const noexcept { return hoverHelp.getBubble(); }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

private:
    KP_TextButtonLAF lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KP_TextButton)
};

} // namespace orvalis
