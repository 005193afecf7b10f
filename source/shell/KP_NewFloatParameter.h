#pragma once

#include "shell/KP_FloatParameterBase.h"

class HollowtideAudioProcessor;

namespace orvalis
{

/** The plug-in's one parameter class. Every change marks the processor's
    parametersChanged flag, so the audio thread rereads the parameters at its next block,
    and the texts follow the product's conventions ("On"/"Off", "Echo"/"Chorus",
    "50.0 %", and the delay actually in use for the Delay knob). */
class KP_NewFloatParameter final : public KP_FloatParameterBase
{
public:
    KP_NewFloatParameter (HollowtideAudioProcessor& owner,
                          const juce::String& parameterID,
                          const juce::String& parameterName,
                          juce::NormalisableRange<float> valueRange,
                          const juce::String& unitLabel,
                          float defaultInRangeUnits);
    ~KP_NewFloatParameter() override;

    float getValue() const override;
    /** Stores the value unchanged (no clamping) and flags the processor. Any thread. */
    void setValue (float newValue) override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
    bool isMetaParameter() const override;

private:
    enum class TextKind { number, onOff, echoChorus, delayInUse };

    HollowtideAudioProcessor& processor;
    const TextKind textKind;
    const bool twoSteps;
};

} // namespace orvalis
