#include "shell/HollowtideAudioProcessor.h"

#include "engine/SyncDivisions.h"
#include "presets/FactoryBank.h"
#include "shell/HalfBandDesign.h"
#include "shell/ParameterCatalogue.h"

#include <cmath>
#include <limits>

using namespace hollowtide::engine;

HollowtideAudioProcessor::HollowtideAudioProcessor (Origin origin)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    constructionTime = juce::Time::getMillisecondCounter();

    settings = std::make_unique<orvalis::KP_PluginSettings> (getName() + ".ovs");
    presetSession = std::make_unique<orvalis::PresetSession> (settings->presetModified);

    lastSampleRate = 44100.0;

    // 2x, half-band polyphase IIR, not maximum quality, fractional latency: JUCE's
    // oversampler's filters, both channels at once.
    oversampler = std::make_unique<HalfBandOversampler> (hqHalfBandDesign());

    createParameters();

    for (auto* parameter : getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue());

    settings->loadSettings();
    if (origin == Origin::pluginWrapper)
        orvalis::FactoryBank::installOnFirstUse (settings->presetsPath, settings->defaultPresetsPath,
                                                 settings->defaultSettingsPath);
    findAndLoadInitPreset();
    presetSession->setPosition (0);

    if (newsfeedEnabled)
        startNewsfeed();
}

void HollowtideAudioProcessor::startNewsfeed()
{
    // Users who switch the news off expect no request at all; when their choice could not
    // be read (a damaged settings file, an unreachable settings folder) none is made either.
    if (settings->newsfeedDisabled || settings->choicesUnreadable
        || ! juce::File::isAbsolutePath (settings->settingsPath))
        return;

    const auto service = orvalis::NewsServiceConfig::load (
        juce::File (settings->settingsPath + orvalis::NewsServiceConfig::fileName));
    newsfeedProcessor.start (juce::File (settings->settingsPath + "newsfeed.xml"), service);
}

HollowtideAudioProcessor::~HollowtideAudioProcessor() = default;

void HollowtideAudioProcessor::createParameters()
{
    for (const auto& info : orvalis::parameterCatalogue)
        addParameter (new orvalis::KP_NewFloatParameter (info, *this));
}

void HollowtideAudioProcessor::findAndLoadInitPreset()
{
    if (! juce::File::isAbsolutePath (settings->presetsPath))
        return;

    const juce::File presetsFolder (settings->presetsPath);
    if (! presetsFolder.isDirectory())
        return;

    // One level of sub-folders, in listing order; files lying directly in the presets
    // folder are not candidates.
    for (const auto& folder : presetsFolder.findChildFiles (juce::File::findDirectories, false, "*"))
    {
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.ovp"))
        {
            if (file.getFileNameWithoutExtension() == "00 - INIT")
            {
                settings->initPresetPath = file.getFullPathName();
                presetSession->setName ({});
                loadPresetFile (file);
                presetSession->setCurrent (file, presetSession->getPosition());
                return;
            }
        }
    }
}

orvalis::KP_NewFloatParameter* HollowtideAudioProcessor::getParameterByID (const juce::String& id) const
{
    for (auto* parameter : getParameters())
        if (auto* p = dynamic_cast<orvalis::KP_NewFloatParameter*> (parameter); p != nullptr && p->getParameterID() == id)
            return p;
    return nullptr;
}

//==============================================================================
const juce::String HollowtideAudioProcessor::getName() const { return "Hollowtide"; }
bool HollowtideAudioProcessor::acceptsMidi() const { return false; }
bool HollowtideAudioProcessor::producesMidi() const { return false; }
bool HollowtideAudioProcessor::isMidiEffect() const { return false; }
bool HollowtideAudioProcessor::hasEditor() const { return true; }
int HollowtideAudioProcessor::getNumPrograms() { return 1; }
int HollowtideAudioProcessor::getCurrentProgram() { return 0; }
void HollowtideAudioProcessor::setCurrentProgram (int) {}

// One program, so that hosts see no program-change parameter: the sound as it stands,
// named after its preset. The VST3 wrapper asks for the name each time a host does.
const juce::String HollowtideAudioProcessor::getProgramName (int index)
{
    if (index != 0)
        return {};

    const auto name = presetSession->getName();
    return name.isNotEmpty() ? name : juce::String ("Default");
}

void HollowtideAudioProcessor::changeProgramName (int, const juce::String&) {}
void HollowtideAudioProcessor::releaseResources() {}

bool HollowtideAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

HollowtideAudioProcessor::DelaySwitches HollowtideAudioProcessor::getDelaySwitches() const
{
    // The audio path's own thresholds: on above the middle.
    return { parameter (orvalis::ParamId::sync).getValue() > 0.5f,
             parameter (orvalis::ParamId::extension).getValue() > 0.5f };
}

//==============================================================================
double HollowtideAudioProcessor::getDelayInUseMs() const
{
    const auto time = parameter (orvalis::ParamId::time).getValue();
    if (parameter (orvalis::ParamId::sync).getValue() > 0.5f)
        return (double) SyncDivisions::timeMs (tempoInUse.load(), SyncDivisions::indexFor (time));
    return (double) orvalis::delayMsFor (time, parameter (orvalis::ParamId::extension).getValue() > 0.5f);
}

double HollowtideAudioProcessor::getTailLengthSeconds() const
{
    // How long the echoes go on after the input stops, until the loudest one the input
    // could have left is below -90 dBFS. Each trip round the loop takes one delay time
    // (the delay in use, plus what the modulation, the chorus sweep and the stereo spread
    // can add) and keeps what the feedback and the loop's own gain leave. The loop's gain
    // is taken where it is largest (measured on the engine over delay times, both lines and
    // the bass to the low mids, where its filters pass nearly everything): Feedback at full
    // turn then sustains itself, an infinite tail. tests/shell/TailTests.cpp renders the
    // echoes and holds the reported tail against them.
    using orvalis::ParamId;
    const auto value = [this] (ParamId id) { return parameter (id).getValue(); };

    if (value (ParamId::power) <= 0.5f)
        return 0.0; // the pedal is bypassed: only the input comes out

    const auto loopGain = (double) feedbackAmount (value (ParamId::feedback)) * loudestLoopGain;
    if (loopGain >= 1.0)
        return std::numeric_limits<double>::infinity();

    // The loudest first echo: a full-scale input through both gains and the boost.
    const auto decibels = [] (const orvalis::ParameterInfo& info, float normalised)
    { return (double) info.rangeStart + (double) normalised * (double) (info.rangeEnd - info.rangeStart); };
    const auto startDb = decibels (orvalis::infoOf (ParamId::inputGain), value (ParamId::inputGain))
                         + decibels (orvalis::infoOf (ParamId::outputGain), value (ParamId::outputGain))
                         + (value (ParamId::boost) > 0.5f ? boostHeadroomDb : 0.0) + echoHeadroomDb;
    const auto dropDb = startDb - tailFloorDb;

    const auto trips = loopGain > 0.0 ? std::ceil (dropDb / (-20.0 * std::log10 (loopGain))) : 0.0;
    const auto tripSeconds = ((value (ParamId::mode) > 0.5f ? 0.0 : getDelayInUseMs()) + loopExtraMs) * 0.001;
    return (juce::jmax (0.0, trips) + 1.0) * tripSeconds + settleSeconds;
}
