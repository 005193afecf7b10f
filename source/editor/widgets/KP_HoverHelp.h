#pragma once

#include "editor/widgets/KP_PopupBubble.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace orvalis
{

/** The hover bubble of a panel widget: once the mouse has rested on the owner for
    500 ms a bubble with text appears next to it, and it goes when the mouse leaves.
    The owner passes its mouse events on; everything else about the bubble is here. */
class KP_HoverHelp : private juce::Timer
{
public:
    /** placement: juce::BubbleComponent::above or below. */
    KP_HoverHelp (juce::Component& owner, int placement);
    ~KP_HoverHelp() override;

    /** Off, the helper shows nothing and ignores the mouse. */
    bool enabled = false;
    juce::String text;
    juce::Font font { 24.0f };
    /** The bubble's parent; without one it opens on the desktop. */
    juce::Component* parent = nullptr;

    void mouseEntered();
    void mouseExited();
    /** Hides the bubble without forgetting it (while a menu of the owner is open). */
    void hide();
    /** Shows the bubble again with the current text after a short while. */
    void refreshSoon();
    /** What the 500 ms wait ends in: a new bubble with the current text. */
    void show();
    /** Removes the bubble and stops waiting, enabled or not. */
    void close();

    KP_PopupBubble* getBubble() const noexcept { return bubble.get(); }

private:
    void timerCallback() override;

    juce::Component& owner;
    const int placement;
    std::unique_ptr<KP_PopupBubble> bubble;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KP_HoverHelp)
};

} // namespace orvalis
