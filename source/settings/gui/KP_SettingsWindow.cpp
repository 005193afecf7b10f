#include "settings/gui/KP_SettingsWindow.h"

namespace orvalis
{

KP_SettingsDocumentWindow::KP_SettingsDocumentWindow()
    : juce::DocumentWindow ("Settings", juce::Colour (0xff393a3c), juce::DocumentWindow::closeButton, false)
{
    setUsingNativeTitleBar (false);
    // A plug-in window must not take the keyboard from the host.
    setWantsKeyboardFocus (false);
}

void KP_SettingsDocumentWindow::hide()
{
    setVisible (false);

    // The native window goes too, a moment later: a hidden one would keep its display
    // timer running. Not at once, since the click that hides it may still be on its way
    // through that native window.
    juce::Component::SafePointer<KP_SettingsDocumentWindow> safeThis (this);
    juce::MessageManager::callAsync ([safeThis]
    {
        if (safeThis != nullptr && ! safeThis->isVisible())
            safeThis->removeFromDesktop();
    });
}

void KP_SettingsDocumentWindow::closeButtonPressed()
{
    hide();
}

KP_SettingsWindow::KP_SettingsWindow (KP_PluginSettings& settings, juce::Component& panelToCentreOn)
    : content (settings), panel (panelToCentreOn)
{
    content.hideWindow = [this] { hideWindow(); };
}

KP_SettingsWindow::~KP_SettingsWindow()
{
    window.clearContentComponent();
}

void KP_SettingsWindow::showWindow()
{
    // A native window only while shown (see KP_SettingsDocumentWindow::hide()).
    if (! window.isOnDesktop())
        window.addToDesktop (window.getDesktopWindowStyleFlags());
    window.setContentNonOwned (&content, true);
    window.centreAroundComponent (&panel, content.getWidth(), content.getHeight() + window.getTitleBarHeight());
    window.setAlwaysOnTop (true);
    window.setVisible (true);
    window.toFront (false);
}

void KP_SettingsWindow::hideWindow()
{
    window.hide();
}

} // namespace orvalis
