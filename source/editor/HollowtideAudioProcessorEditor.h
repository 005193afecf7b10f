#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class HollowtideAudioProcessor;

/** The plug-in window. */
class HollowtideAudioProcessorEditor final : public juce::AudioProcessorEditor
{
public:
    explicit HollowtideAudioProcessorEditor (HollowtideAudioProcessor&);
    ~HollowtideAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    HollowtideAudioProcessor& processor;
    juce::GenericAudioProcessorEditor controls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HollowtideAudioProcessorEditor)
};
