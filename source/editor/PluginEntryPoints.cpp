// Where the plug-in formats and the processor meet the editor: the only file that knows
// both the processor and the editor, so that the processor's folder needs nothing above it.
#include "editor/HollowtideAudioProcessorEditor.h"
#include "shell/HollowtideAudioProcessor.h"

juce::AudioProcessorEditor* HollowtideAudioProcessor::createEditor()
{
    // A window the system cannot give memory for stays closed; the host goes on.
    try
    {
        return new HollowtideAudioProcessorEditor (*this);
    }
    catch (...)
    {
        return nullptr;
    }
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new HollowtideAudioProcessor (HollowtideAudioProcessor::Origin::pluginWrapper);
}
