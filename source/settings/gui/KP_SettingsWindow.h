#pragma once

#include "settings/gui/SettingsGUI.h"

namespace orvalis
{

/** The top-level "Settings" window; closing it only hides it. It is a native window only
    while shown: hidden, it gives its native window up (and that window's display timer). */
class KP_SettingsDocumentWindow final : public juce::DocumentWindow
{
public:
    KP_SettingsDocumentWindow();
    /** Hides the window and gives up its native window. */
    void hide();
    void closeButtonPressed() override;
};

/** Owns the settings window and its content for the editor panel; made hidden when the
    panel first asks for it, shown from the logo menu's "Settings". Never shown itself. */
class KP_SettingsWindow final : public juce::Component
{
public:
    KP_SettingsWindow (KP_PluginSettings&, juce::Component& panel);
    ~KP_SettingsWindow() override;

    /** Shows the window, centred on the panel at the content's size, always on top. */
    void showWindow();
    void hideWindow();

    KP_SettingsDocumentWindow window;
    SettingsGUI content;

private:
    juce::Component& panel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KP_SettingsWindow)
};

} // namespace orvalis
