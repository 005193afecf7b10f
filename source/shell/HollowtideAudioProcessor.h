#pragma once

#include "engine/BbdChannel.h"
#include "engine/DryCompensationDelay.h"
#include "engine/EngineParameters.h"
#include "engine/HalfBandOversampler.h"
#include "engine/OnePoleSmoother.h"
#include "newsfeed/KP_NewsfeedProcessor.h"
#include "presets/PresetSession.h"
#include "settings/KP_PluginSettings.h"
#include "shell/KP_NewFloatParameter.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <memory>

/** The object a host creates: identity, buses, the sixteen parameters, the host state
    and preset document, the global settings, and the audio path. */
class HollowtideAudioProcessor final : public juce::AudioProcessor,
                                       public orvalis::PresetHost,
                                       private orvalis::ParameterOwner
{
public:
    // The engine's parts this processor runs.
    using BbdChannel = hollowtide::engine::BbdChannel;
    using DryCompensationDelay = hollowtide::engine::DryCompensationDelay;
    using EngineParameters = hollowtide::engine::EngineParameters;
    using HalfBandOversampler = hollowtide::engine::HalfBandOversampler;
    using OnePoleSmoother = hollowtide::engine::OnePoleSmoother;

    /** Whether this instance is created by a host or the app, and so puts the factory
        bank into the user's preset library on first use. */
    enum class Origin { direct, pluginWrapper };

    explicit HollowtideAudioProcessor (Origin origin = Origin::direct);
    ~HollowtideAudioProcessor() override;

    //==========================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    void reset() override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout&) const override;

    //==========================================================================
    // Presets: the one document format for host state and preset files.

    /** Reads a ".ovp" file and applies it; anything unreadable changes nothing. */
    void loadPresetFile (const juce::File& file) override;
    /** Writes the sound into a ".ovp" file as a preset named after the file (its name
        without extension), without the host part (editor size, HQ). Once written, the
        sound takes the file's name; a failed write changes nothing and says why. */
    juce::Result savePresetFile (const juce::File& file) override;
    /** Adds the state attributes to an element the caller created as "Hollowtide_Preset". */
    void writeStateToXml (juce::XmlElement& element);
    /** Applies a "Hollowtide_Preset" document; locked parameters keep their values. */
    void readStateFromXml (const juce::XmlElement& element);

    /** Parses a state document; a text that is not a whole XML document gives nullptr. */
    static std::unique_ptr<juce::XmlElement> parseDocument (const juce::String& text);

    static constexpr const char* stateTag = "Hollowtide_Preset";
    static constexpr const char* versionString = "1.1.1";
    /** Piece i of the version string, as atoi reads it; 0 for a missing piece. */
    static int getVersionNumber (int index);

    /** The preset the sound came from (name, file, list position, the "*"). */
    orvalis::PresetSession& getPresetSession() noexcept override { return *presetSession; }
    const orvalis::PresetSession& getPresetSession() const noexcept { return *presetSession; }

    /** Counts the host's restores of a state or preset (an LV2 preset from the host's own
        menu among them), so that an open editor shows the preset they name. Any thread. */
    int getHostRestoreCount() const noexcept { return hostRestoreCount.load(); }
    /** Whether the host state setStateInformation applied last carried HQ: a document saved
        before the plug-in was ever prepared leaves it out, and HQ then stays the host's to
        decide. For the thread that restored, right after the restore. */
    bool didLastHostRestoreCarryHq() const noexcept { return lastHostRestoreCarriedHq; }

    //==========================================================================
    /** Tempo Sync and Delay Extension as their parameters stand: what the Delay
        parameter's texts follow. Any thread. */
    DelaySwitches getDelaySwitches() const override;

    /** A parameter by its catalogue name: its host index, no search. */
    orvalis::KP_NewFloatParameter& parameter (orvalis::ParamId id) const noexcept
    {
        return *static_cast<orvalis::KP_NewFloatParameter*> (getParameters().getUnchecked (orvalis::indexOf (id)));
    }
    /** A parameter by its ID string ("EFBK"), as hosts, documents and the command line
        name it; nullptr for none. */
    orvalis::KP_NewFloatParameter* getParameterByID (const juce::String& id) const;

    /** The delay time the Delay knob gives now, in ms: the time on the normal or the long
        line, or with Tempo Sync the division's length at the tempo in use. Any thread. */
    double getDelayInUseMs() const;
    /** The tempo the delay in use and the tail assume until the host's play head tells one
        (it does at every block): for a host that knows it before the first block, such as
        an offline renderer. */
    void setTempoInUse (double bpm) noexcept
    {
        if (bpm >= 1.0 && bpm < 1.0e6)
            tempoInUse.store ((int) bpm);
    }

    /** The tail: -90 dBFS is where the echoes end (the noise floor is about -100 dBFS RMS). */
    static constexpr double tailFloorDb = -90.0;
    /** The loop's gain where it is loudest, over the Feedback amount, with a margin: at full
        turn the long line's loop sustains itself, the normal line's loses less than 0.1 dB a
        trip; at 90 % the long line's loses 1.2 dB (a gain of 1.49 over the amount). */
    static constexpr double loudestLoopGain = 1.55;
    /** A first echo is at most this far above the input (Boost adds its own 5.3 dB). */
    static constexpr double echoHeadroomDb = 3.0, boostHeadroomDb = 6.0;
    /** What a trip round the loop takes beyond the delay in use: the modulation's sweep
        (32.7 ms at most), the stereo spread (10 ms) and the filters. */
    static constexpr double loopExtraMs = 45.0;
    /** The last echo's own decay through the filters and the output stages. */
    static constexpr double settleSeconds = 0.05;

    /** The longest preset name a document gives the preset bar; the rest is cut off. */
    static constexpr int maximumPresetNameLength = 256;

    /** The editor's size, kept in the host state. */
    struct EditorSize { int width = 700, height = 600; };
    EditorSize getEditorSize() const noexcept { return editorSize; }
    void setEditorSize (int width, int height) noexcept { editorSize = { width, height }; }

    /** The global settings this instance shares with the others. */
    orvalis::KP_PluginSettings& getSettings() noexcept override { return *settings; }
    /** The news store and its download thread. */
    orvalis::KP_NewsfeedProcessor& getNewsfeed() noexcept { return newsfeedProcessor; }
    static constexpr bool newsfeedEnabled = true;

    /** juce::Time::getMillisecondCounter() when the processor was made. */
    juce::uint32 getConstructionTime() const noexcept { return constructionTime; }
    /** True after any parameter changed, until the audio thread has read it. */
    bool isParameterChangePending() const noexcept { return (pendingChanges.load() & allParameterChanges) != 0; }

    //==========================================================================
    // The audio path. Audio thread only, unless noted.

    /** Allocates and builds what both engine rates (the host rate and twice it) need.
        Not for the audio thread; prepareToPlay calls it when the rate changes. */
    void reserveEngine();
    /** Sets up the channels, the dry rings and the smoothers for one engine rate. After
        reserveEngine it allocates nothing and builds no table: fit for the audio thread. */
    void prepareEngine (double engineRate);
    /** Switches HQ, and applies what changed since the last call: each changed parameter
        and, under tempo sync, a new host tempo go into the engine settings that depend on
        them (applyPendingChanges). With switchHqAtOnce (while preparing) an HQ change takes
        effect at once; otherwise it starts the HQ switch's fades (see HqSwitch). */
    void updateEngineParameters (bool switchHqAtOnce = false);

    /** The HQ switch while running, in three steps of hqSwitchSeconds each at the host
        rate: the output fades from the processed sound to the dry signal (lined up as
        before the switch), the engine switches rate and starts at rest while the dry
        signal moves over to its new alignment, and the output fades back to the
        processed sound of the new path. No sample jumps. */
    enum class HqSwitch { none, fadingOut, bridging, fadingIn };
    static constexpr double hqSwitchSeconds = 0.005;
    HqSwitch getHqSwitchStep() const noexcept { return hqSwitch; }

    /** The oversampler's latency in samples while HQ is on (fractional), else 0. */
    float getHqLatency() const noexcept { return hqActive ? hqLatency : 0.0f; }
    bool isHqActive() const noexcept { return hqActive; }
    const BbdChannel& getChannel (int index) const noexcept { return channels[index]; }
    BbdChannel& getChannel (int index) noexcept { return channels[index]; }
    /** The tempo the engine uses: the host's, truncated, or the last valid one. */
    int getHostTempo() const noexcept { return hostTempo; }
    int getSyncIndex() const noexcept { return syncIndex; }
    bool isTempoSyncOn() const noexcept { return tempoSyncOn; }

private:
    // What changed since the audio thread last applied: bit i for parameter i (host index
    // order), and one bit for the host tempo. Parameters set their bit from any thread;
    // the audio thread takes the whole set at once and applies it.
    static constexpr juce::uint32 allParameterChanges = (1u << orvalis::parameterCatalogue.size()) - 1u;
    static constexpr juce::uint32 hostTempoChange = 1u << orvalis::parameterCatalogue.size();
    static constexpr juce::uint32 changeOf (orvalis::ParamId id) noexcept { return 1u << orvalis::indexOf (id); }
    std::atomic<juce::uint32> pendingChanges { allParameterChanges };
    static_assert (std::atomic<juce::uint32>::is_always_lock_free);

    void parameterValueChanged (orvalis::ParamId changed) noexcept override { pendingChanges.fetch_or (changeOf (changed)); }
    /** Takes the pending changes and writes the engine settings that depend on them. */
    void applyPendingChanges() noexcept;
    void createParameters();
    void findAndLoadInitPreset();
    void applyHostState (const void* data, int sizeInBytes);
    void prepareUnguarded (double sampleRate, int maximumExpectedSamplesPerBlock);

    void readPlayHead();
    void renderEngine (juce::AudioBuffer<float>& buffer, int startSample, int numSamples, int numChannels);
    void mixDryAndWet (juce::AudioBuffer<float>& buffer, int startSample, int numSamples, int numChannels);
    /** mixDryAndWet while an HQ switch runs: the fades and the dry signal's move. */
    void mixDuringHqSwitch (juce::AudioBuffer<float>& buffer, int startSample, int numSamples, int numChannels);
    /** The middle of an HQ switch: the engine to the other rate, at rest. */
    void switchHqRate();
    /** Channels to an engine rate, keeping the dry rings and the mix and power glides. */
    void prepareChannels (double engineRate);

    // Host position of the current block. A transport that never reports keeps these.
    int hostTempo = 120;
    /** hostTempo for other threads (the tail and the delay in use). */
    std::atomic<int> tempoInUse { 120 };
    int lastNumerator = 4, lastDenominator = 4;
    double lastTempo = 0.0;
    bool wasPlaying = false;
    double lastValidBpm = 120.0;

    juce::AudioBuffer<float> dryBuffer;
    DryCompensationDelay dryDelay[2];
    OnePoleSmoother powerSmoother, mixSmoother;
    bool hqActive = false;
    float hqLatency = 0.0f;
    HqSwitch hqSwitch = HqSwitch::none;
    int hqSwitchStep = 0;    // samples into the current step (the fades count back down on a reversal)
    int hqSwitchLength = 1;  // samples of each step at the host rate
    double lastSampleRate = 44100.0;
    int preparedBlockSize = 0;

    BbdChannel channels[2];
    EngineParameters engineParameters;
    bool tempoSyncOn = false;
    int syncIndex = 0;

    std::unique_ptr<HalfBandOversampler> oversampler;


    void startNewsfeed();

    std::unique_ptr<orvalis::KP_PluginSettings> settings;
    std::unique_ptr<orvalis::PresetSession> presetSession;
    std::atomic<int> hostRestoreCount { 0 };
    EditorSize editorSize;

    bool notYetPrepared = true;
    /** True while a preset file is written: it carries no host part. */
    bool savingPresetFile = false;
    /** True while setStateInformation applies the host's document. */
    bool restoringHostState = false;
    bool lastHostRestoreCarriedHq = false;
    juce::uint32 constructionTime = 0;

    /** Declared last so that it goes first when the processor is destroyed: its thread
        must stop before anything else goes. */
    orvalis::KP_NewsfeedProcessor newsfeedProcessor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HollowtideAudioProcessor)
};
