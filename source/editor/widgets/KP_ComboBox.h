#pragma once

#include "editor/widgets/KP_HoverHelp.h"

namespace orvalis
{

/** A combo box that never takes the keyboard (so the host keeps it) and can show a help
    bubble (hoverHelp, on unless switched off) below itself after the mouse rests on it
    for 500 ms. */
class KP_ComboBox : public juce::ComboBox
{
public:
    explicit KP_ComboBox (const juce::String& nameOfComponent = {});
    ~KP_ComboBox() override;

    KP_HoverHelp hoverHelp { *this, juce::BubbleComponent::below };

    KP_PopupBubble* getPopup() const noexcept { return hoverHelp.getBubble(); }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override { return false; }

private:

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KP_ComboBox)
};

} // namespace orvalis
