#pragma once

#include "engine/BbdChannel.h"
#include "engine/DryCompensationDelay.h"
#include "engine/EngineParameters.h"
#include "engine/OnePoleSmoother.h"
#include "newsfeed/KP_NewsfeedProcessor.h"
#include "settings/KP_PluginSettings.h"
#include "shell/KP_NewFloatParameter.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <memory>

/** The object a host creates: identity, buses, the sixteen parameters, the host state
    and preset document, the global settings, and the audio path. */
class HollowtideAudioProcessor final : public juce::AudioProcessor
{
public:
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
    // The one document format for host state and preset files.

    /** Reads a ".ovp" file and applies it; anything unreadable changes nothing. */
    void loadPresetFile (const juce::File& file);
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

    /** The text of the Delay parameter: the division or the delay time the audio path is
        using right now. Any thread; the values are single words written by the audio thread. */
    juce::String getDelayInUseText() const;

    orvalis::KP_NewFloatParameter* getParameterByID (const juce::String& id) const;

    //==========================================================================
    std::unique_ptr<orvalis::KP_PluginSettings> settings;
    float currentPresetIndex = 0.0f;
    /** The preset file whose sound the processor holds (loaded or last saved through the
        preset bar, or the init preset); juce::File() when none. Not part of any state. */
    juce::File currentPresetFile;
    bool notYetPrepared = true;
    bool loadedBeforePrepare = false;
    juce::String presetName;
    int newCurrentWidth = 700, newCurrentHeight = 600;

    // One pointer per parameter, named after its ID ("ETIME" alone would collide with
    // the POSIX errno macro of that name).
    orvalis::KP_NewFloatParameter* HQParam = nullptr;
    orvalis::KP_NewFloatParameter* POWERParam = nullptr;
    orvalis::KP_NewFloatParameter* EBOOSTParam = nullptr;
    orvalis::KP_NewFloatParameter* EMODEParam = nullptr;
    orvalis::KP_NewFloatParameter* EBLENDParam = nullptr;
    orvalis::KP_NewFloatParameter* EFBKParam = nullptr;
    orvalis::KP_NewFloatParameter* ETIMEParam = nullptr;
    orvalis::KP_NewFloatParameter* EMODParam = nullptr;
    orvalis::KP_NewFloatParameter* ESYNCParam = nullptr;
    orvalis::KP_NewFloatParameter* ESTEREOParam = nullptr;
    orvalis::KP_NewFloatParameter* ESPREADParam = nullptr;
    orvalis::KP_NewFloatParameter* DUCKParam = nullptr;
    orvalis::KP_NewFloatParameter* EEXTParam = nullptr;
    orvalis::KP_NewFloatParameter* IGAINParam = nullptr;
    orvalis::KP_NewFloatParameter* OGAINParam = nullptr;
    orvalis::KP_NewFloatParameter* MIXParam = nullptr;

    bool savingPresetFile = false;
    /** True while setStateInformation applies the host's document. */
    bool restoringHostState = false;
    std::atomic<bool> parametersChanged { true };
    juce::uint32 lastStateRestoreTime = 0;
    juce::uint32 constructionTime = 0;

    const bool newsfeedEnabled = true;

    juce::StringArray syncDivisionNames;

    //==========================================================================
    // The audio path. Audio thread only, unless noted.

    /** Allocates and builds what both engine rates (the host rate and twice it) need.
        Not for the audio thread; prepareToPlay calls it when the rate changes. */
    void reserveEngine();
    /** Sets up the channels, the dry rings and the smoothers for one engine rate. After
        reserveEngine it allocates nothing and builds no table: fit for the audio thread. */
    void prepareEngine (double engineRate);
    /** Switches HQ, and after a parameter change copies every parameter into the engine. */
    void updateEngineParameters();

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
    void createParameters();
    void findAndLoadInitPreset();

    void readPlayHead();
    void renderEngine (juce::AudioBuffer<float>& buffer, int startSample, int numSamples, int numChannels);
    void mixDryAndWet (juce::AudioBuffer<float>& buffer, int startSample, int numSamples, int numChannels);
    void publishDelayText() noexcept;

    // Host position of the current block. A transport that never reports keeps these.
    int hostTempo = 120;
    int lastNumerator = 4, lastDenominator = 4;
    double lastTempo = 0.0;
    bool wasPlaying = false;
    double lastValidBpm = 120.0;

    juce::AudioBuffer<float> dryBuffer;
    DryCompensationDelay dryDelay[2];
    OnePoleSmoother powerSmoother, mixSmoother;
    bool hqActive = false;
    float hqLatency = 0.0f;
    double lastSampleRate = 44100.0;
    int preparedBlockSize = 0;

    BbdChannel channels[2];
    EngineParameters engineParameters;
    bool tempoSyncOn = false;
    int syncIndex = 0;

    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;

    // Values the Delay text reads from other threads.
    std::atomic<bool> tempoSyncDisplayed { false };
    std::atomic<int> syncIndexDisplayed { 0 };
    std::atomic<float> nominalTimeDisplayed { 0.01f };

    void startNewsfeed();

public:
    /** The news store and its download thread. Declared last so that it goes first when
        the processor is destroyed: its thread must stop before anything else goes. */
    orvalis::KP_NewsfeedProcessor newsfeedProcessor;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HollowtideAudioProcessor)
};
