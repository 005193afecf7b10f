#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvalis
{

/** The hover bubble every panel widget shares: one line of text in a rounded box drawn
    by the look and feel, in the owner's tooltip text colour. */
class KP_PopupBubble : public juce::BubbleComponent
{
public:
    KP_PopupBubble (juce::Component& owner, const juce::Font& font, int placement);

    void setText (const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }
    /** Points the bubble at its owner (15 pixels away, arrow length 10). */
    void pointAtOwner();

    void getContentSize (int& width, int& height) override;
    void paintContent (juce::Graphics&, int width, int height) override;

private:
    juce::Component& owner;
    juce::Font font;
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KP_PopupBubble)
};

} // namespace orvalis
