/*
 * Builds and acts on a control's right-click menu. showContextMenu builds the menu with createMenu
 * and shows it asynchronously over the parent control. The static menuFinished passes the chosen
 * id to handleMenuResult, which toggles the lock or raises the parameter's unlock-all request.
 * unlockRequestedParameters, given the panel's whole parameter list, serves such a request by
 * unlocking every parameter.
 */
#include "contextmenu/KP_ControlContextualMenu.h"

#include <algorithm>

namespace orvalis
{

KP_ControlContextualMenu::KP_ControlContextualMenu (KP_FloatParameterBase& p)
    : parameter (p)
{
    setName ("contextMenu");
    // Takes no clicks itself, so presses reach the control it sits in.
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
}

juce::PopupMenu KP_ControlContextualMenu::createMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    menu.addSectionHeader ("Parameter: " + parameter.getName (255));
    menu.addSeparator();
    // The tick shows the current lock state, so the item reads as a toggle.
    menu.addItem (lockItem, "Lock parameter", true, parameter.isLocked());
    menu.addItem (unlockAllItem, "Unlock All", true, false);

    if (midiLearnOffered)
    {
        menu.addSeparator();
        menu.addItem (midiLearnItem, "MIDI Learn...", true, false);
    }

    return menu;
}

void KP_ControlContextualMenu::showContextMenu()
{
    auto* control = getParentComponent();
    auto options = juce::PopupMenu::Options().withParentComponent (control)
                                             .withTargetComponent (control);

    createMenu().showMenuAsync (options, juce::ModalCallbackFunction::forComponent (menuFinished, this));
}

void KP_ControlContextualMenu::menuFinished (int result, KP_ControlContextualMenu* menu)
{
    // forComponent hands us nullptr when the control went away while the menu was open
    if (menu != nullptr)
        menu->handleMenuResult (result);
}

void KP_ControlContextualMenu::handleMenuResult (int result)
{
    if (result == lockItem)
        parameter.setLocked (! parameter.isLocked());
    else if (result == unlockAllItem)
        parameter.requestUnlockAll();
}

void unlockRequestedParameters (const juce::Array<KP_FloatParameterBase*>& parameters)
{
    // One raised flag is enough; with none set nothing changes, and an empty list returns here.
    const bool requested = std::any_of (parameters.begin(), parameters.end(),
                                        [] (auto* p) { return p->isUnlockAllRequested(); });
    if (! requested)
        return;

    for (auto* p : parameters)
        p->unlock();
}

} // namespace orvalis
