/*
 * Builds the settings panel: four folder rows, three toggles, and Save and Cancel buttons. The
 * constructor fills rows and toggles from the settings through KP_SettingsChoices. Save gathers
 * the widgets into a fresh KP_SettingsChoices, hands it to saveTo, then calls the hideWindow and
 * showRestartMessage callbacks when they are set. Cancel only hides, so the settings object is
 * untouched until Save.
 */
#include "settings/SettingsGUI.h"

#include "settings/KP_SettingsChoices.h"

namespace orvalis
{

SettingsGUI::SettingsGUI (KP_PluginSettings& s) : settings (s)
{
    setSize (400, 300);

    pathsLabel.setText ("PATHS", juce::dontSendNotification);
    pathsLabel.setFont (juce::Font (12.0f, juce::Font::bold));
    pathsLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (pathsLabel);

    noteLabel.setName ("noteLabel");
    noteLabel.setText ("(Please restart the plugin after saving)", juce::dontSendNotification);
    noteLabel.setFont (juce::Font (10.0f, juce::Font::italic));
    noteLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (noteLabel);

    for (auto* row : { &settingsRow, &presetsRow, &samplesRow, &irRow })
        addAndMakeVisible (row);

    for (auto* toggle : { &legacyToggle, &newsfeedToggle, &guiSizeToggle })
        addAndMakeVisible (toggle);

    saveButton.setName ("saveButton");
    cancelButton.setName ("cancelButton");
    for (auto* button : { &saveButton, &cancelButton })
    {
        button->addListener (this);
        addAndMakeVisible (button);
    }

    // This default shows the host wording; being a member, it can be replaced after construction.
    showRestartMessage = []
    {
        juce::NativeMessageBox::showMessageBoxAsync (juce::MessageBoxIconType::NoIcon,
                                                     KP_SettingsChoices::restartMessageTitle,
                                                     KP_SettingsChoices::restartMessage);
    };

    // Runs last, once every row and toggle exists.
    loadFromSettings();
}

SettingsGUI::~SettingsGUI()
{
    // The buttons outlive this body as members, so they are told to stop calling back here first.
    saveButton.removeListener (this);
    cancelButton.removeListener (this);
}

void SettingsGUI::loadFromSettings()
{
    // Reading through fromSettings uses the same member list saveTo writes back. The notifications
    // are suppressed so filling the toggles triggers no listeners.
    const auto choices = KP_SettingsChoices::fromSettings (settings);
    settingsRow.setPath (choices.settingsPath);
    presetsRow.setPath (choices.presetsPath);
    samplesRow.setPath (choices.samplesPath);
    irRow.setPath (choices.irFilesPath);

    legacyToggle.setToggleState (choices.usingLegacyParameters, juce::dontSendNotification);
    newsfeedToggle.setToggleState (choices.newsfeedDisabled, juce::dontSendNotification);
    guiSizeToggle.setToggleState (choices.guiSizeSaved, juce::dontSendNotification);
}

void SettingsGUI::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff393a3c));
}

// A fixed layout for the 400 by 300 size; the rows are only moved and keep their own size. Cancel
// starts 90 pixels after Save's left edge: 110 + 90 = 200, leaving a 10 pixel gap after Save's 80
// width.
void SettingsGUI::resized()
{
    const auto w = getWidth();
    pathsLabel.setBounds (0, 10, w, 15);
    noteLabel.setBounds (0, 25, w, 15);
    settingsRow.setTopLeftPosition (0, 50);
    presetsRow.setTopLeftPosition (0, 80);
    samplesRow.setTopLeftPosition (0, 140);
    irRow.setTopLeftPosition (0, 170);
    legacyToggle.setBounds (10, 190, 200, 20);
    newsfeedToggle.setBounds (10, 220, 200, 20);
    guiSizeToggle.setBounds (w / 2, 220, 150, 20);
    saveButton.setBounds (110, 260, 80, 24);
    cancelButton.setBounds (saveButton.getX() + 90, 260, 80, 24);
}

void SettingsGUI::buttonClicked (juce::Button* button)
{
    if (button == &saveButton)
        save();
    else if (button == &cancelButton && hideWindow != nullptr)
        hideWindow();
}

void SettingsGUI::save()
{
    // The values come from the widgets, not from settings, so any edits not yet saved are what
    // gets written; values the window does not show keep their current values.
    KP_SettingsChoices choices;
    choices.settingsPath = settingsRow.getPath();
    choices.presetsPath = presetsRow.getPath();
    choices.samplesPath = samplesRow.getPath();
    choices.irFilesPath = irRow.getPath();
    choices.newsfeedDisabled = newsfeedToggle.getToggleState();
    choices.usingLegacyParameters = legacyToggle.getToggleState();
    choices.guiSizeSaved = guiSizeToggle.getToggleState();
    choices.saveTo (settings);

    if (hideWindow != nullptr)
        hideWindow();
    if (showRestartMessage != nullptr)
        showRestartMessage();
}

} // namespace orvalis
