#pragma once

#include "shell/KP_FloatParameterBase.h"
#include "shell/ParameterCatalogue.h"

#include <optional>

namespace orvalis
{

/** What a parameter needs from the object that owns it, and nothing more. */
class ParameterOwner
{
public:
    virtual ~ParameterOwner() = default;
    /** Told on every value change, with the parameter that changed, from any thread: the
        audio thread rereads it at its next block. */
    virtual void parameterValueChanged (ParamId changed) noexcept = 0;
    /** The switches that decide what a Delay value means: with Tempo Sync on it picks a
        note division, otherwise a time on the normal or (Delay Extension on) the long
        delay line. Any thread. */
    struct DelaySwitches { bool tempoSync = false; bool extension = false; };
    virtual DelaySwitches getDelaySwitches() const = 0;
};

/** The delay time in ms that a Delay value gives on the normal or the long line: the
    knob's taper, then the line's range, as the audio path computes it. */
float delayMsFor (float timeNormalised, bool extension);

/** The plug-in's one parameter class, made from a catalogue row. Every change tells the
    owner, and the texts follow the product's conventions ("On"/"Off", "Echo"/"Chorus",
    "50.0 %", and for the Delay knob the time in whole ms or the note division that the
    value gives with the owner's current Tempo Sync and Delay Extension).

    Every text the parameter shows reads back as the value that shows it, and typed
    values are read as users write them: with or without the unit ("-6", "-6 dB", "40 %",
    "250", "250 ms", "0.25 s"), any letter case, the switch words, the division names.
    A text that holds no value for the parameter reads as the current value, so a host
    or the editor that applies it changes nothing. */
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

    /** The normalised value a typed text stands for, or nothing when the text holds no
        value for this parameter. getValueForText() is this, with the current value in
        place of nothing. Any thread. */
    std::optional<float> readValue (const juce::String& text) const;

private:
    const ParameterInfo& info;
    ParameterOwner& owner;
};

} // namespace orvalis
