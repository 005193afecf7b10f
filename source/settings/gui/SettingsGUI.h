#pragma once

#include "settings/gui/pathSetting.h"

#include <functional>

namespace orvalis
{

class KP_PluginSettings;

/** The settings window's content: four folders, three switches, "Save" and "Cancel". */
class SettingsGUI final : public juce::Component, public juce::Button::Listener
{
public:
    explicit SettingsGUI (KP_PluginSettings&);
    ~SettingsGUI() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    /** Shows the settings' current values, without notification. */
    void loadFromSettings();

    /** Hides the window that holds this content; set by the window. */
    std::function<void()> hideWindow;
    /** Tells the user to restart the host (restartMessage); tests replace it. */
    std::function<void()> showRestartMessage;
    /** What Save asks the user to restart: the DAW in a host; the panel of the standalone
        app names the app instead. */
    juce::String restartMessage;
    /** Tells the user why the settings could not be saved; tests replace it. */
    std::function<void (const juce::String& message)> showSaveProblem;

    juce::Label pathsLabel, noteLabel;
    /** A label that wraps its text into as many lines as it needs, breaking between words
        (inside a word only when the word is wider than the label), never squeezed or cut. */
    class WrappingLabel final : public juce::Label
    {
    public:
        /** The text laid out as drawn, in the label's own coordinates. */
        juce::GlyphArrangement layOut() const;
        /** The height that shows the whole text at a width. */
        int heightFor (int width) const;
        void paint (juce::Graphics&) override;
    };

    /** The settings' read problem (a damaged file kept as a backup, an unreachable
        settings folder); hidden when there is none. The window grows to show all of it. */
    WrappingLabel problemLabel;
    pathSetting settingsRow { "Settings:" }, presetsRow { "Presets:" }, samplesRow { "Samples:" }, irRow { "IR:" };
    juce::ToggleButton legacyToggle { "Use Legacy Parameters" };
    juce::ToggleButton newsfeedToggle { "Disable Newsfeed" };
    juce::ToggleButton guiSizeToggle { "Save GUI Size" };
    juce::TextButton saveButton { "Save" }, cancelButton { "Cancel" };

private:
    void save();
    /** Makes the window as high as its texts need. */
    void fitHeight();
    /** The height the read problem takes below the folder rows (0 when there is none). */
    int problemRoom() const;

    KP_PluginSettings& settings;
    int heightAdded = 0;  // what fitHeight() added for the read problem

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsGUI)
};

} // namespace orvalis
