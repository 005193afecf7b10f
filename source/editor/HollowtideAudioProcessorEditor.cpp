#include "editor/HollowtideAudioProcessorEditor.h"

#include "shell/HollowtideAudioProcessor.h"

HollowtideAudioProcessorEditor::HollowtideAudioProcessorEditor (HollowtideAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p), controls (p)
{
    addAndMakeVisible (controls);
    setResizable (true, true);
    setResizeLimits (466, 400, 1050, 900);

    const auto& settings = *processor.settings;
    if (settings.guiSizeSaved)
        setSize (settings.savedWidth, settings.savedHeight);
    else
        setSize (processor.newCurrentWidth, processor.newCurrentHeight);
}

HollowtideAudioProcessorEditor::~HollowtideAudioProcessorEditor()
{
    processor.newCurrentWidth = getWidth();
    processor.newCurrentHeight = getHeight();

    auto& settings = *processor.settings;
    if (settings.guiSizeSaved)
    {
        settings.savedWidth = getWidth();
        settings.savedHeight = getHeight();
        settings.saveSettings();
    }
}

void HollowtideAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff171819));
}

void HollowtideAudioProcessorEditor::resized()
{
    controls.setBounds (getLocalBounds());
}
