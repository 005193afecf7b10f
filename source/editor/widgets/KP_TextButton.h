#pragma once

#include "editor/widgets/KP_PopupBubble.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace orvalis
{

/** A preset-bar button: only its text (an icon glyph, or "HQ") is drawn, and resting the
    mouse on it for 500 ms shows its help text in a bubble below it. */
class KP_TextButton : public juce::TextButton,
                      public juce::Timer
{
public:
    using helpPopupDisplayComponent = KP_PopupBubble;

    class KP_TextButtonLAF : public juce::LookAndFeel_V3
    {
    public:
        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                                   bool isMouseOverButton, bool isButtonDown) override;
        juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
        void drawButtonText (juce::Graphics&, juce::TextButton&, bool isMouseOverButton, bool isButtonDown) override;
        void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                         const juce::Rectangle<float>& body) override;

        juce::Font textFont { 24.0f };
        bool fillWithOnColour = false;
        bool drawGloss = false;
        bool unusedFlag = false;
        bool noHoverTint = false;
        juce::Justification justification { juce::Justification::centred };
    };

    KP_TextButton (juce::Colour textColourOff, juce::Colour textColourOn);
    ~KP_TextButton() override;

    juce::String helpText;
    juce::Label* helpLabel = nullptr;
    bool smallHelpFont = false;
    bool popupEnabled = false;
    juce::Component* popupParent = nullptr;

    KP_TextButtonLAF& getButtonLookAndFeel() noexcept { return lookAndFeel; }
    KP_PopupBubble* getPopup() const noexcept { return helpPopup.get(); }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    /** What the 500 ms hover timer does: show the help bubble. */
    void timerCallback() override;

private:
    KP_TextButtonLAF lookAndFeel;
    std::unique_ptr<KP_PopupBubble> helpPopup;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KP_TextButton)
};

} // namespace orvalis
