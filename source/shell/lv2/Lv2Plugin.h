#pragma once

#include "shell/HollowtideAudioProcessor.h"
#include "shell/KP_NewFloatParameter.h"
#include "shell/lv2/Lv2MessageLoop.h"
#include "shell/lv2/Lv2Ports.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <optional>

namespace orvalis::lv2
{

/** The host's transport as the time:Position objects on the time port tell it, carried
    forward between them by the samples that played. Audio thread only. */
class TransportPlayHead final : public juce::AudioPlayHead
{
public:
    struct Urids
    {
        LV2_URID atomBlank = 0, atomObject = 0, atomInt = 0, atomLong = 0, atomFloat = 0, atomDouble = 0;
        LV2_URID position = 0, bar = 0, barBeat = 0, beatUnit = 0, beatsPerBar = 0, beatsPerMinute = 0,
                 frame = 0, speed = 0;
    };

    void setUrids (const Urids& u) noexcept { urids = u; }
    void setSampleRate (double rate) noexcept { sampleRate = rate; }

    /** Reads the position objects of one block's sequence. */
    void read (const LV2_Atom_Sequence& sequence) noexcept;
    /** Moves the position on by a block that played. */
    void advance (uint32_t numSamples) noexcept;

    juce::Optional<PositionInfo> getPosition() const override;

private:
    void readPosition (const LV2_Atom_Object& object) noexcept;
    bool number (const LV2_Atom* atom, double& result) const noexcept;

    Urids urids;
    double sampleRate = 44100.0;
    bool known = false;
    double bpm = 120.0, beatsPerBar = 4.0, speed = 0.0, beat = 0.0;
    int beatUnit = 4;
    int64_t bar = 0, frame = 0;
};

/** Calls into the plug-in from the host's C interface (the plug-in's and the UI's): an
    exception must never unwind into a host written in C (it would end the host with
    "terminate called"). What failed answers as the host's interface lets it: no instance,
    an error status, nothing done. */
template <typename Result, typename Call>
Result guarded (Result failed, Call&& call) noexcept
{
    try
    {
        return call();
    }
    catch (...)
    {
        return failed;
    }
}

/** The plug-in's state block from the string an LV2 host keeps: nothing when the string is
    not one the plug-in wrote (a count that lies, a count above any state, stray characters). */
std::optional<juce::MemoryBlock> decodeStateString (const char* text, size_t length);

/** One instance of the plug-in in an LV2 host: the processor, its ports and the state
    extension. The UI reaches the processor through the host's instance access. */
class Lv2Instance final
{
public:
    Lv2Instance (double sampleRate, const LV2_Feature* const* features);
    ~Lv2Instance();

    /** False when the host gave no usable sample rate. */
    bool isUsable() const noexcept { return processor != nullptr; }

    void connect (uint32_t port, void* data) noexcept;
    void activate();
    void run (uint32_t numSamples) noexcept;
    void deactivate();

    LV2_State_Status save (LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    HollowtideAudioProcessor& getProcessor() noexcept { return *processor; }

    /** The largest block the processor is prepared for when the host names none. */
    static constexpr int defaultMaximumBlock = 4096;

private:
    void readFeatures (const LV2_Feature* const* features);
    void applyControlPorts() noexcept;

    // Keeps the framework alive and its message thread running while the host has the
    // plug-in; an open editor hands the messages to the host's UI thread instead.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    PluginMessageThread messageThread;

    std::unique_ptr<HollowtideAudioProcessor> processor;
    std::array<KP_NewFloatParameter*, parameterCatalogue.size()> parameters {};

    const LV2_URID_Map* map = nullptr;
    LV2_URID stateKey = 0, atomString = 0;
    double sampleRate;
    int maximumBlock = defaultMaximumBlock;

    const float* audioIn[2] {};
    float* audioOut[2] {};
    const LV2_Atom_Sequence* timeIn = nullptr;
    float* latencyOut = nullptr;
    const float* freeWheelingIn = nullptr;
    const float* enabledIn = nullptr;
    float* delayInUseOut = nullptr;
    std::array<const float*, parameterCatalogue.size()> controlIn {};

    /** The value each control port had when run() last looked; NaN before the first look,
        so the host's values all apply once. Audio thread (and activate). */
    std::array<float, parameterCatalogue.size()> lastControl {};
    /** What a state restore found on the control ports. A port the host changes after the
        restore (a preset's port values, a value the host kept) applies at the next run();
        a port the host leaves alone keeps the restored value, so a project saved without
        port values (by an earlier version) opens with the sound it had. Parameters the user
        locked against presets keep their values through the restore's port values too. */
    std::array<std::atomic<float>, parameterCatalogue.size()> portsAtRestore {};
    std::atomic<bool> restoredSinceRun { false };

    TransportPlayHead playHead;
    juce::AudioBuffer<float> audio;
    juce::MidiBuffer midi;

    JUCE_DECLARE_NON_COPYABLE (Lv2Instance)
};

} // namespace orvalis::lv2
