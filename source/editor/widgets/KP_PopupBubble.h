#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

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

    /** A visible bubble with text pointing at owner, added to parent, or to the desktop
        without one. */
    static std::unique_ptr<KP_PopupBubble> show (juce::Component& owner, const juce::String& text,
                                                 const juce::Font& font, int placement, juce::Component* parent);

    /** The help bubble a widget shows below itself after the mouse rested on it: plain
        text at 24 pixels (12 when small). */
    static std::unique_ptr<KP_PopupBubble> showHelpBelow (juce::Component& owner, const juce::String& text,
                                                          bool smallFont, juce::Component* parent);

    void getContentSize (int& width, int& height) override;
    void paintContent (juce::Graphics&, int width, int height) override;

private:
    juce::Component& owner;
    juce::Font font;
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KP_PopupBubble)
};

} // namespace orvalis
