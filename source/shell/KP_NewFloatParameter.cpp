#include "shell/KP_NewFloatParameter.h"

#include "shell/HollowtideAudioProcessor.h"

namespace orvalis
{

namespace
{
    bool isOneOf (const juce::String& id, std::initializer_list<const char*> ids)
    {
        for (auto* candidate : ids)
            if (id == candidate)
                return true;
        return false;
    }
}

KP_NewFloatParameter::KP_NewFloatParameter (HollowtideAudioProcessor& owner,
                                            const juce::String& parameterID,
                                            const juce::String& parameterName,
                                            juce::NormalisableRange<float> valueRange,
                                            const juce::String& unitLabelText,
                                            float defaultInRangeUnits)
    : KP_FloatParameterBase (parameterID, parameterName, valueRange, unitLabelText, defaultInRangeUnits),
      processor (owner),
      textKind (isOneOf (parameterID, { "HQ", "POWER", "ESYNC", "EBOOST", "ESTEREO", "EEXT" })
                    ? TextKind::onOff
                    : parameterID == "EMODE" ? TextKind::echoChorus
                    : parameterID == "ETIME" ? TextKind::delayInUse
                                             : TextKind::number),
      twoSteps (isOneOf (parameterID, { "HQ", "POWER" }))
{
}

KP_NewFloatParameter::~KP_NewFloatParameter() = default;

float KP_NewFloatParameter::getValue() const
{
    return value.load();
}

void KP_NewFloatParameter::setValue (float newValue)
{
    value.store (newValue);
    processor.parametersChanged.store (true);
}

int KP_NewFloatParameter::getNumSteps() const
{
    return twoSteps ? 2 : juce::AudioProcessor::getDefaultNumParameterSteps();
}

bool KP_NewFloatParameter::isDiscrete() const
{
    return twoSteps;
}

juce::String KP_NewFloatParameter::getText (float normalisedValue, int) const
{
    switch (textKind)
    {
        case TextKind::onOff:      return normalisedValue > 0.5f ? "On" : "Off";
        case TextKind::echoChorus: return normalisedValue > 0.5f ? "Chorus" : "Echo";
        case TextKind::delayInUse: return processor.getDelayInUseText();
        case TextKind::number:     break;
    }

    return juce::String ((double) scaleValue (normalisedValue), 1) + " " + unitLabel;
}

float KP_NewFloatParameter::getValueForText (const juce::String& text) const
{
    const auto x = juce::jlimit ((double) range.start, (double) range.end, text.getDoubleValue());
    return range.convertTo0to1 ((float) x);
}

bool KP_NewFloatParameter::isMetaParameter() const
{
    return false;
}

} // namespace orvalis
