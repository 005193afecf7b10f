#include "shell/KP_NewFloatParameter.h"

namespace orvalis
{

KP_NewFloatParameter::KP_NewFloatParameter (const ParameterInfo& infoToUse, ParameterOwner& ownerToTell)
    : KP_FloatParameterBase (infoToUse.id, infoToUse.name,
                             juce::NormalisableRange<float> (infoToUse.rangeStart, infoToUse.rangeEnd, 0.0f, 1.0f),
                             infoToUse.unitLabel, infoToUse.defaultValue),
      info (infoToUse),
      owner (ownerToTell)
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
    owner.parameterValueChanged();
}

int KP_NewFloatParameter::getNumSteps() const
{
    return info.twoSteps ? 2 : juce::AudioProcessor::getDefaultNumParameterSteps();
}

bool KP_NewFloatParameter::isDiscrete() const
{
    return info.twoSteps;
}

juce::String KP_NewFloatParameter::getText (float normalisedValue, int) const
{
    switch (info.text)
    {
        case ParameterText::onOff:      return normalisedValue > 0.5f ? "On" : "Off";
        case ParameterText::echoChorus: return normalisedValue > 0.5f ? "Chorus" : "Echo";
        case ParameterText::delayInUse: return owner.getDelayInUseText();
        case ParameterText::number:     break;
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
