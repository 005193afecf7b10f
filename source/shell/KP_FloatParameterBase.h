#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace orvalis
{

/** A float parameter with a linear range, a default in range units, a unit label and
    the three flags that the editor's context menu and the randomiser use.

    The label is shown inside the value text only; the host is told an empty label so
    that it does not print the unit twice. */
class KP_FloatParameterBase : public juce::AudioProcessorParameterWithID
{
public:
    KP_FloatParameterBase (const juce::String& parameterID,
                           const juce::String& parameterName,
                           juce::NormalisableRange<float> valueRange,
                           const juce::String& unitLabel,
                           float defaultInRangeUnits);

    float getDefaultValue() const override;
    juce::String getName (int maximumStringLength) const override;
    juce::String getLabel() const override;

    /** The current value in range units (dB for the gains, % for the percentages). */
    virtual float getScaledValue() const;
    /** Converts a normalised value to range units; the value is limited to [0, 1] first. */
    virtual float scaleValue (float normalisedValue) const;
    /** getScaledValue() rounded to the nearest integer. */
    virtual int getScaledValueRounded() const;

    const juce::NormalisableRange<float>& getRange() const noexcept { return range; }
    const juce::String& getUnitLabel() const noexcept { return unitLabel; }

    /** A locked parameter keeps its value through preset loads and randomising. Any thread. */
    bool isLocked() const noexcept { return locked.load(); }
    void setLocked (bool shouldBeLocked) noexcept { locked.store (shouldBeLocked); }

    /** "Unlock All" chosen on this parameter's control; the editor's timer serves it. */
    void requestUnlockAll() noexcept { unlockAllRequested.store (true); }
    bool isUnlockAllRequested() const noexcept { return unlockAllRequested.load(); }
    /** Unlocks the parameter and clears its request. */
    void unlock() noexcept { locked.store (false); unlockAllRequested.store (false); }

    /** Whether Randomize may change the parameter (when it is not locked either). */
    bool isRandomisable() const noexcept { return randomisable.load(); }
    void setRandomisable (bool shouldBeRandomisable) noexcept { randomisable.store (shouldBeRandomisable); }

protected:
    const float defaultValue;
    std::atomic<float> value;

private:
    std::atomic<bool> locked { false };
    std::atomic<bool> unlockAllRequested { false };
    std::atomic<bool> randomisable { true };

protected:
    juce::String name;
    juce::String unitLabel;
    juce::NormalisableRange<float> range;
};

} // namespace orvalis
