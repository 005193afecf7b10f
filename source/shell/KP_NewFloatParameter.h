#pragma once

#include "shell/KP_FloatParameterBase.h"
#include "shell/ParameterCatalogue.h"

namespace orvalis
{

/** What a parameter needs from the object that owns it, and nothing more. */
class ParameterOwner
{
public:
    virtual ~ParameterOwner() = default;
    /** Told on every value change, from any thread: the audio thread rereads the
        parameters at its next block. */
    virtual void parameterValueChanged() noexcept = 0;
    /** The delay the audio path is using right now, as the Delay parameter shows it.
        Any thread. */
    virtual juce::String getDelayInUseText() const = 0;
};

/** The plug-in's one parameter class, made from a catalogue row. Every change tells the
    owner, and the texts follow the product's conventions ("On"/"Off", "Echo"/"Chorus",
    "50.0 %", and the delay actually in use for the Delay knob). */
class KP_NewFloatParameter final : public KP_FloatParameterBase
{
public:
    KP_NewFloatParameter (const ParameterInfo& info, ParameterOwner& owner);
    ~KP_NewFloatParameter() override;

    float getValue() const override;
    /** Stores the value unchanged (no clamping) and tells the owner. Any thread. */
    void setValue (float newValue) override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
    bool isMetaParameter() const override;

    const ParameterInfo& getInfo() const noexcept { return info; }

private:
    const ParameterInfo& info;
    ParameterOwner& owner;
};

} // namespace orvalis
