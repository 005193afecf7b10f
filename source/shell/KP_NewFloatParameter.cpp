#include "shell/KP_NewFloatParameter.h"

#include "engine/BbdChipTable.h"
#include "engine/EngineParameters.h"
#include "engine/NormalisedRange.h"
#include "engine/SyncDivisions.h"

#include <cmath>

using namespace hollowtide::engine;

namespace orvalis
{

namespace
{
/** A number as a user types it: optional sign, digits with an optional decimal point (or
    a decimal comma), then an optional unit. The unit comes back in lower case without
    spaces, "" when there is none. Nothing when the text does not start with a number. */
struct TypedNumber
{
    double value = 0.0;
    bool negative = false;  // typed with a minus, "-0.0" included
    juce::String unit;
};

std::optional<TypedNumber> readNumber (const juce::String& typed)
{
    auto text = typed.trim().replaceCharacter ((juce::juce_wchar) 0x2212, '-'); // the typographic minus
    if (! text.containsChar ('.'))
        text = text.replaceCharacter (',', '.');

    int end = 0;
    if (text[end] == '+' || text[end] == '-')
        ++end;

    int digits = 0;
    while (juce::CharacterFunctions::isDigit (text[end])) { ++end; ++digits; }
    if (text[end] == '.')
    {
        ++end;
        while (juce::CharacterFunctions::isDigit (text[end])) { ++end; ++digits; }
    }

    if (digits == 0)
        return std::nullopt;

    // getDoubleValue reads the point as the decimal separator whatever the locale.
    auto value = std::abs (text.substring (0, end).getDoubleValue());
    return TypedNumber { text[0] == '-' ? -value : value, text[0] == '-',
                         text.substring (end).removeCharacters (" \t").toLowerCase() };
}

/** A word typed for a switch, ready to compare: trimmed, lower case. */
juce::String typedWord (const juce::String& text)
{
    return text.trim().toLowerCase();
}

const juce::StringArray& divisionNames()
{
    static const auto names = juce::StringArray::fromTokens (SyncDivisions::names, "|", "");
    return names;
}


/** The Delay value that gives a delay time (the nearest end of the travel when the
    line cannot reach it). The taper rises steadily, so halving the travel finds it. */
float timeForDelayMs (double ms, bool extension)
{
    if (ms <= (double) delayMsFor (0.0f, extension))
        return 0.0f;
    if (ms >= (double) delayMsFor (1.0f, extension))
        return 1.0f;

    float low = 0.0f, high = 1.0f;
    for (int i = 0; i < 48; ++i)
    {
        const auto middle = 0.5f * (low + high);
        if (middle <= low || middle >= high)
            break;
        if ((double) delayMsFor (middle, extension) < ms)
            low = middle;
        else
            high = middle;
    }

    return std::abs ((double) delayMsFor (low, extension) - ms) <= std::abs ((double) delayMsFor (high, extension) - ms)
               ? low : high;
}

/** The Delay value in the middle of the knob's stretch that picks a division (the
    bottom of the travel for the last one). */
float timeForDivision (int index)
{
    const int lastIndex = SyncDivisions::indexFor (0.0f);
    if (index >= lastIndex)
        return 0.0f;
    return 1.0f - ((float) (index - SyncDivisions::indexFor (1.0f)) + 0.5f) / (float) (lastIndex - SyncDivisions::indexFor (1.0f));
}
} // namespace

float delayMsFor (float timeNormalised, bool extension)
{
    const auto& chip = bbdChipTable[(size_t) (extension ? bbdChipExtension : bbdChipNormal)];
    return NormalisedRange (chip.minDelay, chip.maxDelay).convertFrom0to1 (delayCurve (timeNormalised, extension));
}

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
    owner.parameterValueChanged (info.key);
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
        case ParameterText::delayTime:
        {
            const auto switches = owner.getDelaySwitches();
            if (switches.tempoSync)
                return divisionNames()[SyncDivisions::indexFor (normalisedValue)];
            return juce::String (juce::roundToInt (delayMsFor (normalisedValue, switches.extension))) + " ms";
        }
        case ParameterText::number:     break;
    }

    return juce::String ((double) scaleValue (normalisedValue), 1) + " " + unitLabel;
}

std::optional<float> KP_NewFloatParameter::readValue (const juce::String& text) const
{
    // A plain number in range units, with no unit or this parameter's own, limited to the
    // range. A gain just below zero shows as "-0.0 dB": typed back, it stays just below.
    auto plainNumber = [&] (const juce::String& ownUnit) -> std::optional<float>
    {
        const auto number = readNumber (text);
        if (! number || ! (number->unit.isEmpty() || number->unit == ownUnit))
            return std::nullopt;

        auto x = juce::jlimit ((double) range.start, (double) range.end, number->value);
        if (x == 0.0 && number->negative && range.start < 0.0f)
            x = -0.001;
        return range.convertTo0to1 ((float) x);
    };

    switch (info.text)
    {
        case ParameterText::onOff:
        {
            const auto word = typedWord (text);
            if (word == "on")  return 1.0f;
            if (word == "off") return 0.0f;
            return plainNumber ({});
        }

        case ParameterText::echoChorus:
        {
            const auto word = typedWord (text);
            if (word == "chorus") return 1.0f;
            if (word == "echo")   return 0.0f;
            return plainNumber ({});
        }

        case ParameterText::delayTime:
        {
            const auto switches = owner.getDelaySwitches();
            if (switches.tempoSync)
            {
                // The division names as shown, in any case and spacing ("1/8 D" is "1/8d");
                // only those the knob reaches.
                const auto typed = text.removeCharacters (" \t").toLowerCase();
                for (int i = SyncDivisions::indexFor (1.0f); i <= SyncDivisions::indexFor (0.0f); ++i)
                    if (divisionNames()[i].toLowerCase() == typed)
                        return timeForDivision (i);
                return std::nullopt;
            }

            const auto number = readNumber (text);
            if (! number)
                return std::nullopt;
            if (number->unit.isEmpty() || number->unit == "ms")
                return timeForDelayMs (number->value, switches.extension);
            if (number->unit == "s")
                return timeForDelayMs (number->value * 1000.0, switches.extension);
            return std::nullopt;
        }

        case ParameterText::number:
            return plainNumber (unitLabel.toLowerCase());
    }

    return std::nullopt;
}

float KP_NewFloatParameter::getValueForText (const juce::String& text) const
{
    if (const auto typed = readValue (text))
        return *typed;

    // Nothing to read: the value stays as it is.
    return juce::jlimit (0.0f, 1.0f, getValue());
}

bool KP_NewFloatParameter::isMetaParameter() const
{
    return false;
}

} // namespace orvalis
