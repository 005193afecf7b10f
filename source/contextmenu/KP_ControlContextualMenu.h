#pragma once

#include "shell/KP_FloatParameterBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvalis
{

/** The right-click menu of a control bound to a parameter: lock the parameter against
    preset loads and Randomize, or unlock every parameter. A zero-size child of its
    control, so nothing of it is seen; the control owns it.

    "Unlock All" only raises the parameter's unlockAllRequested flag; the panel's timer
    clears every lock at its next tick, so the menu never has to know the other
    parameters. Message thread only. */
class KP_ControlContextualMenu : public juce::Component
{
public:
    enum ItemIds { lockItem = 1, unlockAllItem = 2, midiLearnItem = 3 };

    explicit KP_ControlContextualMenu (KP_FloatParameterBase& parameter);

    void paint (juce::Graphics&) override {}

    /** Builds the menu and shows it asynchronously next to the owning control. */
    void showContextMenu();

    /** The menu as it would be shown now. */
    juce::PopupMenu createMenu();

    /** Acts on a chosen item id; 0 (dismissed) and unknown ids do nothing. */
    void handleMenuResult (int result);

    KP_FloatParameterBase& getParameter() const noexcept { return parameter; }

    /** Would add "MIDI Learn..."; nothing in this product turns it on. */
    bool midiLearnOffered = false;

private:
    static void menuFinished (int result, KP_ControlContextualMenu* menu);

    KP_FloatParameterBase& parameter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KP_ControlContextualMenu)
};

/** The press that opens a control's menu: the right button, or Ctrl with the left button
    (the framework treats the latter as a menu click on macOS only). */
inline bool isMenuClick (const juce::ModifierKeys& mods)
{
    return mods.isPopupMenu() || (mods.isCtrlDown() && mods.isLeftButtonDown());
}

/** Serves a pending "Unlock All": when any parameter of the list has unlockAllRequested
    set, clears locked and unlockAllRequested on every one. Message thread. */
void unlockRequestedParameters (const juce::Array<KP_FloatParameterBase*>& parameters);

} // namespace orvalis
