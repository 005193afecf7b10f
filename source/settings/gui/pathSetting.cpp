#include "settings/gui/pathSetting.h"

#include "settings/KP_SettingsChoices.h"

namespace orvalis
{

pathSetting::pathSetting (const juce::String& caption)
{
    setSize (400, 30);

    label.setText (caption, juce::dontSendNotification);
    label.setFont (juce::Font (15.0f, juce::Font::bold));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (label);

    // The box only shows the folder: a typed path would never be saved, so none can be typed.
    pathBox.setMultiLine (false);
    pathBox.setReadOnly (true);
    pathBox.setCaretVisible (false);
    addAndMakeVisible (pathBox);

    browseButton.addListener (this);
    addAndMakeVisible (browseButton);

    chooseFolder = []
    {
        juce::FileChooser chooser ("Select new path...",
                                   juce::File::getSpecialLocation (juce::File::userHomeDirectory), {}, true);
        if (chooser.browseForDirectory())
            return chooser.getResult();
        return juce::File();
    };
}

pathSetting::~pathSetting()
{
    browseButton.removeListener (this);
}

void pathSetting::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff393a3c));
}

void pathSetting::resized()
{
    // The caption, the box and the button sit in the middle of the 30 pixel row.
    label.setBounds (8, 3, 64, 24);
    pathBox.setBounds (8 + 72, 3, 240, 24);
    browseButton.setBounds (336, 3, 31, 24);
}

void pathSetting::buttonClicked (juce::Button* button)
{
    if (button != &browseButton || chooseFolder == nullptr)
        return;

    const auto folder = chooseFolder();
    if (folder == juce::File())
        return;

    path = KP_SettingsChoices::pathForChosenFolder (folder);
    pathBox.setText (path, true);
}

void pathSetting::setPath (const juce::String& newPath)
{
    path = newPath;
    pathBox.setText (path, false);
}

} // namespace orvalis
