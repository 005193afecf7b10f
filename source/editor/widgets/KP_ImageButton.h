#pragma once

#include "contextmenu/KP_ControlContextualMenu.h"
#include "editor/widgets/KP_HoverHelp.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace orvalis
{

/** A photographed switch: the off picture, or the on picture while held down or toggled
    on. Resting the mouse on it for 500 ms shows the parameter's value (hoverHelp, whose
    text the panel keeps up to date) in a bubble above it. The button never toggles
    itself: the panel turns its click into a parameter change and polls the parameter
    back into the toggle state. */
class KP_ImageButton : public juce::ImageButton
{
public:
    /** parameter may be null for a switch without a context menu. */
    explicit KP_ImageButton (juce::AudioProcessorParameter* parameter);
    ~KP_ImageButton() override;

    bool contextMenuEnabled = true;
    int parameterIndex = -1;
    KP_HoverHelp hoverHelp { *this, juce::BubbleComponent::above };

    KP_PopupBubble* getPopup() const noexcept { return hoverHelp.getBubble(); }
    KP_ControlContextualMenu* getContextMenu() noexcept { return contextMenu.get(); }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}

private:
    bool opensContextMenu (const juce::ModifierKeys& mods) const
    {
        return isMenuClick (mods) && contextMenuEnabled && contextMenu != nullptr;
    }

    KP_FloatParameterBase* parameter = nullptr;
    std::unique_ptr<KP_ControlContextualMenu> contextMenu;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KP_ImageButton)
};

} // namespace orvalis
