/*
 * Hosts SettingsGUI in a DocumentWindow that is built hidden and afterwards only shown or hidden,
 * never rebuilt. The window does not own its content, so the destructor detaches it before the
 * members are destroyed.
 */
#include "settings/KP_SettingsWindow.h"

namespace orvalis
{

KP_SettingsDocumentWindow::KP_SettingsDocumentWindow()
    : juce::DocumentWindow ("Settings", juce::Colour (0xff393a3c), juce::DocumentWindow::closeButton, false)
{
    setUsingNativeTitleBar (false);
    // A plug-in window must not take the keyboard from the host.
    setWantsKeyboardFocus (false);
    addToDesktop (getDesktopWindowStyleFlags());
    setVisible (false);
}

void KP_SettingsDocumentWindow::closeButtonPressed()
{
    // Closing only hides, so window and content stay alive for the next showWindow.
    setVisible (false);
}

KP_SettingsWindow::KP_SettingsWindow (KP_PluginSettings& settings, juce::Component& panelToCentreOn)
    : content (settings), panel (panelToCentreOn)
{
    // Save and Cancel in the content reach this window only through this callback.
    content.hideWindow = [this] { hideWindow(); };
}

KP_SettingsWindow::~KP_SettingsWindow()
{
    window.clearContentComponent();
}

void KP_SettingsWindow::showWindow()
{
    window.setContentNonOwned (&content, true);
    // The content height excludes the title bar, so it is added to centre the whole window.
    window.centreAroundComponent (&panel, content.getWidth(), content.getHeight() + window.getTitleBarHeight());
    window.setAlwaysOnTop (true);
    window.setVisible (true);
    window.toFront (false);
}

void KP_SettingsWindow::hideWindow()
{
    window.setVisible (false);
}

} // namespace orvalis
