/*
 * Builds a parameter-bound switch whose clicks never toggle it. Its mouse events are routed
 * between the hover helper, the parameter's context menu and the stock ImageButton behaviour.
 */
#include "editor/widgets/KP_ImageButton.h"

namespace orvalis
{

KP_ImageButton::KP_ImageButton (juce::AudioProcessorParameter* p)
{
    setClickingTogglesState (false);
    setToggleable (true);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);

    if (p != nullptr)
    {
        // If the parameter is not a KP_FloatParameterBase, this reference cast throws
        // std::bad_cast.
        parameter = &dynamic_cast<KP_FloatParameterBase&> (*p);
        parameterIndex = p->getParameterIndex();
        contextMenu = std::make_unique<KP_ControlContextualMenu> (*parameter);
        addAndMakeVisible (*contextMenu);
    }
}

KP_ImageButton::~KP_ImageButton() = default;

void KP_ImageButton::mouseEnter (const juce::MouseEvent& e)
{
    if (hoverHelp.enabled)
        hoverHelp.mouseEntered();
    else
        juce::ImageButton::mouseEnter (e);
}

void KP_ImageButton::mouseExit (const juce::MouseEvent& e)
{
    hoverHelp.mouseExited();
    juce::ImageButton::mouseExit (e);
}

void KP_ImageButton::mouseDown (const juce::MouseEvent& e)
{
    if (opensContextMenu (e.mods))
    {
        hoverHelp.hide();
        contextMenu->showContextMenu();
        return;
    }
    juce::ImageButton::mouseDown (e);
}

void KP_ImageButton::mouseUp (const juce::MouseEvent& e)
{
    // The press that opened the menu is also swallowed on release, so the base class sees neither
    // half of it.
    if (opensContextMenu (e.mods))
    {
        hoverHelp.hide();
        return;
    }

    // the value may have changed with the click
    hoverHelp.refreshSoon();
    juce::ImageButton::mouseUp (e);
}

} // namespace orvalis
