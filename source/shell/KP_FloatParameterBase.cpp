/*
 * Implements the float parameter declared in the header: the constructor hands JUCE the ID
 * (version 1), name, label and generic category, keeps the default in range units and starts the
 * atomic value at that default normalised, and the getters turn the stored 0–1 value back into
 * range units through the same range.
 */
#include "shell/KP_FloatParameterBase.h"

namespace orvalis
{

// The value starts at the default's normalised form, so getValue() equals getDefaultValue() until
// something changes it.
KP_FloatParameterBase::KP_FloatParameterBase (const juce::String& parameterID,
                                              const juce::String& parameterName,
                                              juce::NormalisableRange<float> valueRange,
                                              const juce::String& unitLabelText,
                                              float defaultInRangeUnits)
    : juce::AudioProcessorParameterWithID (juce::ParameterID { parameterID, 1 },
                                           parameterName,
                                           juce::AudioProcessorParameterWithIDAttributes()
                                               .withLabel (unitLabelText)
                                               .withCategory (juce::AudioProcessorParameter::genericParameter)),
      defaultValue (defaultInRangeUnits),
      value (valueRange.convertTo0to1 (defaultInRangeUnits)),
      name (parameterName),
      unitLabel (unitLabelText),
      range (valueRange)
{
}

// For an unskewed range of -60 to 0 with a default of -12, this returns 0.8.
float KP_FloatParameterBase::getDefaultValue() const
{
    return range.convertTo0to1 (defaultValue);
}

juce::String KP_FloatParameterBase::getName (int) const
{
    return name;
}

juce::String KP_FloatParameterBase::getLabel() const
{
    return {};
}

float KP_FloatParameterBase::getScaledValue() const
{
    return range.convertFrom0to1 (value.load());
}

float KP_FloatParameterBase::scaleValue (float normalisedValue) const
{
    return range.convertFrom0to1 (normalisedValue);
}

// A scaled value of 49.6 gives 50.
int KP_FloatParameterBase::getScaledValueRounded() const
{
    return juce::roundToInt (getScaledValue());
}

} // namespace orvalis
