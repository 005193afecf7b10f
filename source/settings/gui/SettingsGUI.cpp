/*
 * Shows the plugin settings for editing and writes the edited choices back. loadFromSettings
 * copies the stored choices into the four folder rows and three toggles, and shows any read
 * problem. fitHeight grows or shrinks the component by the problem's wrapped height, and resized
 * pushes Save and Cancel down by that same amount. Save writes the choices. Only when the write
 * succeeds does it clear the read problem, hide the window and show the restart message.
 */
#include "settings/gui/SettingsGUI.h"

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

    problemLabel.setName ("problemLabel");
    problemLabel.setFont (juce::Font (11.0f));
    problemLabel.setJustificationType (juce::Justification::centred);
    problemLabel.setColour (juce::Label::textColourId, juce::Colour (0xffffb347));
    // Hidden until loadFromSettings finds a read problem.
    addChildComponent (problemLabel);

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

    restartMessage = KP_SettingsChoices::restartMessage;
    // restartMessage is read when the message is shown, so a later change to it takes effect.
    showRestartMessage = [this]
    {
        juce::NativeMessageBox::showMessageBoxAsync (juce::MessageBoxIconType::NoIcon,
                                                     KP_SettingsChoices::restartMessageTitle, restartMessage);
    };
    showSaveProblem = [] (const juce::String& message)
    {
        juce::NativeMessageBox::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                     KP_SettingsChoices::restartMessageTitle, message);
    };

    loadFromSettings();
}

SettingsGUI::~SettingsGUI()
{
    saveButton.removeListener (this);
    cancelButton.removeListener (this);
}

void SettingsGUI::loadFromSettings()
{
    const auto choices = KP_SettingsChoices::fromSettings (settings);
    settingsRow.setPath (choices.settingsPath);
    presetsRow.setPath (choices.presetsPath);
    samplesRow.setPath (choices.samplesPath);
    irRow.setPath (choices.irFilesPath);

    legacyToggle.setToggleState (choices.usingLegacyParameters, juce::dontSendNotification);
    newsfeedToggle.setToggleState (choices.newsfeedDisabled, juce::dontSendNotification);
    guiSizeToggle.setToggleState (choices.guiSizeSaved, juce::dontSendNotification);

    problemLabel.setText (settings.readProblem, juce::dontSendNotification);
    problemLabel.setVisible (settings.readProblem.isNotEmpty());
    fitHeight();
}

void SettingsGUI::fitHeight()
{
    // A read problem adds the lines it needs to the window's height.
    const auto extra = problemRoom();
    // Only the change is applied: from 300 high with 0 added, a problem needing 42 gives 342, and
    // clearing it later gives 342 - 42 + 0 = 300.
    if (extra != heightAdded)
    {
        const auto plainHeight = getHeight() - heightAdded;
        heightAdded = extra;
        setSize (getWidth(), plainHeight + extra);
    }
    else
    {
        // The room is the same but the text may be new, so the layout is redone here; setSize
        // above calls resized by itself.
        resized();
    }
}

int SettingsGUI::problemRoom() const
{
    // The width of the label's bounds in resized, 10 pixels in from each side; the 2 is the gap
    // above it.
    return problemLabel.isVisible() ? problemLabel.heightFor (getWidth() - 20) + 2 : 0;
}

juce::GlyphArrangement SettingsGUI::WrappingLabel::layOut() const
{
    // Lines break at the area's width, and the first baseline sits one ascent below the area's
    // top, so only horizontal flags apply.
    const auto area = getBorderSize().subtractedFrom (getLocalBounds()).toFloat();
    juce::GlyphArrangement glyphs;
    glyphs.addJustifiedText (getFont(), getText(), area.getX(), area.getY() + getFont().getAscent(),
                             area.getWidth(), getJustificationType().getOnlyHorizontalFlags());
    return glyphs;
}

int SettingsGUI::WrappingLabel::heightFor (int width) const
{
    juce::GlyphArrangement glyphs;
    const auto border = getBorderSize();
    // Justification moves lines sideways but not where they break, so left gives the same height
    // as the drawn text.
    glyphs.addJustifiedText (getFont(), getText(), 0.0f, getFont().getAscent(),
                             (float) (width - border.getLeftAndRight()), juce::Justification::left);
    // Empty text has no glyphs, so the height is then only the border plus 2.
    const auto textHeight = glyphs.getNumGlyphs() > 0 ? glyphs.getBoundingBox (0, -1, true).getBottom() : 0.0f;
    return (int) std::ceil (textHeight) + border.getTopAndBottom() + 2;
}

void SettingsGUI::WrappingLabel::paint (juce::Graphics& g)
{
    g.setColour (findColour (juce::Label::textColourId));
    // Drawn from the same arrangement that heightFor measures, rather than by the look-and-feel's
    // label drawing.
    layOut().draw (g);
}

void SettingsGUI::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff393a3c));
}

void SettingsGUI::resized()
{
    // Top to bottom, nothing overlapping: the heading, the four folder rows one under
    // the other, the settings' read problem (when there is one), the switches, then
    // Save and Cancel.
    const auto w = getWidth();
    pathsLabel.setBounds (0, 8, w, 15);
    noteLabel.setBounds (0, 23, w, 15);

    int y = 42;
    // Rows keep their own 30 pixel height and are only moved, so the four end at 42 + 120 = 162.
    for (auto* row : { &settingsRow, &presetsRow, &samplesRow, &irRow })
    {
        row->setTopLeftPosition (0, y);
        y += row->getHeight();
    }

    const auto extra = problemRoom();
    if (problemLabel.isVisible())
    {
        // Its height, extra - 2, is what heightFor gave, so its bottom is y + extra: with y 162
        // and extra 42 it spans 164 to 204.
        problemLabel.setBounds (10, y + 2, w - 20, extra - 2);
        y = problemLabel.getBottom();
    }

    legacyToggle.setBounds (10, y + 8, 200, 22);
    newsfeedToggle.setBounds (10, legacyToggle.getBottom() + 4, 180, 22);
    guiSizeToggle.setBounds (w / 2, newsfeedToggle.getY(), 150, 22);
    // Save's row moves down by exactly the room fitHeight added, so the buttons stay the same
    // distance from the bottom.
    saveButton.setBounds (110, 260 + extra, 80, 24);
    cancelButton.setBounds (saveButton.getX() + 90, saveButton.getY(), 80, 24);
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
    KP_SettingsChoices choices;
    choices.settingsPath = settingsRow.getPath();
    choices.presetsPath = presetsRow.getPath();
    choices.samplesPath = samplesRow.getPath();
    choices.irFilesPath = irRow.getPath();
    choices.newsfeedDisabled = newsfeedToggle.getToggleState();
    choices.usingLegacyParameters = legacyToggle.getToggleState();
    choices.guiSizeSaved = guiSizeToggle.getToggleState();
    // A failed write is told, and the window stays open with the choices in it.
    if (const auto saved = choices.saveTo (settings); saved.failed())
    {
        // With no handler set, a failed write is silent, though the window still stays open.
        if (showSaveProblem != nullptr)
            showSaveProblem (KP_SettingsChoices::saveFailedMessage + saved.getErrorMessage() + ".");
        return;
    }

    // What was wrong when the settings were read is settled by the choices just saved.
    settings.readProblem = {};
    // Hidden before fitHeight so that problemRoom gives 0 and the added height is taken back; the
    // next showWindow then centres the window at the plain size.
    problemLabel.setVisible (false);
    fitHeight();

    if (hideWindow != nullptr)
        hideWindow();
    if (showRestartMessage != nullptr)
        showRestartMessage();
}

} // namespace orvalis
