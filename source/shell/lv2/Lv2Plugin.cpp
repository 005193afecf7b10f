/*
 * Hosts the plug-in as an LV2 instance: the exported descriptor hands the host entry points that
 * forward to one Lv2Instance, each call that may throw passed through guarded. The instance builds
 * the processor, takes port buffers in connect, and in run copies the control ports onto
 * parameters, reads the time port into a TransportPlayHead, and processes audio through its own
 * buffer. The host must call activate before run makes sound; until then run writes silence. State
 * travels as one base64 string under a mapped key, and a restore records the control ports' values
 * so the next run can tell the host's later changes from values left alone.
 */
#include "shell/lv2/Lv2Plugin.h"

#include "shell/documents/DocumentBounds.h"

#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/time/time.h>

#include <cmath>
#include <limits>
#include <string_view>

namespace orvalis::lv2
{

// The delay-in-use output port's declared maximum must equal the delay line's memory, so the
// reported time never leaves the port's range.
static_assert (delayInUseMaximum == hollowtide::engine::BbdChannel::memoryLength, "the delay port's range is the line's memory");

//==============================================================================
bool TransportPlayHead::number (const LV2_Atom* atom, double& result) const noexcept
{
    // A property missing from the position object arrives here as null and leaves the caller's
    // field unchanged.
    if (atom == nullptr)
        return false;

    // Each branch checks the atom's size before reading its body, so a truncated atom is refused
    // rather than read past its end.
    if (atom->type == urids.atomFloat && atom->size >= sizeof (float))
        result = (double) reinterpret_cast<const LV2_Atom_Float*> (atom)->body;
    else if (atom->type == urids.atomDouble && atom->size >= sizeof (double))
        result = reinterpret_cast<const LV2_Atom_Double*> (atom)->body;
    else if (atom->type == urids.atomInt && atom->size >= sizeof (int32_t))
        result = (double) reinterpret_cast<const LV2_Atom_Int*> (atom)->body;
    else if (atom->type == urids.atomLong && atom->size >= sizeof (int64_t))
        result = (double) reinterpret_cast<const LV2_Atom_Long*> (atom)->body;
    else
        return false;

    // NaN and infinities are refused, so a bad host value never reaches the tempo or position
    // fields.
    return std::isfinite (result);
}

void TransportPlayHead::read (const LV2_Atom_Sequence& sequence) noexcept
{
    LV2_ATOM_SEQUENCE_FOREACH (&sequence, event)
    {
        // Only object events are read; a blank is accepted too, and the body must be large enough
        // to hold the object type before otype is read.
        const auto type = event->body.type;
        if ((type == urids.atomObject || type == urids.atomBlank) && event->body.size >= sizeof (LV2_Atom_Object_Body))
        {
            const auto& object = *reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            if (object.body.otype == urids.position)
                readPosition (object);
        }
    }
}

void TransportPlayHead::readPosition (const LV2_Atom_Object& object) noexcept
{
    const LV2_Atom *barAtom = nullptr, *barBeatAtom = nullptr, *beatUnitAtom = nullptr, *beatsPerBarAtom = nullptr,
                   *bpmAtom = nullptr, *frameAtom = nullptr, *speedAtom = nullptr;
    // The key list ends with 0; each pointer stays null when its key is absent.
    lv2_atom_object_get (&object,
                         urids.bar, &barAtom, urids.barBeat, &barBeatAtom, urids.beatUnit, &beatUnitAtom,
                         urids.beatsPerBar, &beatsPerBarAtom, urids.beatsPerMinute, &bpmAtom,
                         urids.frame, &frameAtom, urids.speed, &speedAtom, 0);

    double value = 0.0;
    // bpm and speed take any finite value; the time signature is limited to 1 to 1024.
    if (number (bpmAtom, value))
        bpm = value;
    if (number (beatsPerBarAtom, value) && value >= 1.0 && value <= 1024.0)
        beatsPerBar = value;
    if (number (beatUnitAtom, value) && value >= 1.0 && value <= 1024.0)
        beatUnit = (int) value;
    if (number (speedAtom, value))
        speed = value;
    // The magnitude limits keep the conversion to int64_t in range.
    if (number (barAtom, value) && std::abs (value) < 1.0e15)
        bar = (int64_t) value;
    // Read after bar and beatsPerBar, so it uses this object's values: bar 3, 4 beats per bar and
    // barBeat 1.5 give beat 13.5, counted in the host's beat unit.
    if (number (barBeatAtom, value))
        beat = (double) bar * beatsPerBar + value;
    if (number (frameAtom, value) && std::abs (value) < 1.0e18)
        frame = (int64_t) value;

    // After the first position object, getPosition answers instead of returning nothing.
    known = true;
}

void TransportPlayHead::advance (uint32_t numSamples) noexcept
{
    // A stopped transport, or one never reported, does not move between position objects.
    if (! known || speed == 0.0)
        return;

    // With 512 samples at speed 1, 48000 Hz and 120 bpm, the beat moves on by about 0.0213 and the
    // frame by 512.
    const auto seconds = (double) numSamples * speed / sampleRate;
    frame += (int64_t) std::llround ((double) numSamples * speed);
    beat += seconds * bpm / 60.0;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> TransportPlayHead::getPosition() const
{
    if (! known)
        return {};

    PositionInfo info;
    info.setBpm (bpm);
    // A fractional beats-per-bar such as 3.5 is truncated to 3 here.
    info.setTimeSignature (TimeSignature { (int) beatsPerBar, beatUnit });
    info.setIsPlaying (speed != 0.0);
    // The host counts beats of its beat unit; positions are counted in quarter notes.
    info.setPpqPosition (beat * 4.0 / (double) beatUnit);
    info.setBarCount (bar);
    info.setTimeInSamples (frame);
    info.setTimeInSeconds ((double) frame / sampleRate);
    return info;
}

//==============================================================================
Lv2Instance::Lv2Instance (double rate, const LV2_Feature* const* features)
    : sampleRate (rate)
{
    // NaN means "never seen", so the first run applies every connected port's value.
    lastControl.fill (std::numeric_limits<float>::quiet_NaN());
    for (auto& port : portsAtRestore)
        port.store (std::numeric_limits<float>::quiet_NaN());

    readFeatures (features);
    // A rate outside (0, 10 MHz) leaves processor null, which makes isUsable false and instantiate
    // return no instance.
    if (! (sampleRate > 0.0 && sampleRate < 1.0e7))
        return;

    // Without the host's URID map (simple batch hosts such as lv2apply give none) the plug-in
    // runs on its control ports alone: no state, no transport.
    if (map != nullptr)
    {
        const auto urid = [this] (const char* uri) { return map->map (map->handle, uri); };
        // The state key is the plug-in's URI plus a suffix, so it cannot collide with another
        // plug-in's keys in the host's store.
        stateKey = urid ((juce::String (JucePlugin_LV2URI) + stateKeySuffix).toRawUTF8());
        atomString = urid (LV2_ATOM__String);

        TransportPlayHead::Urids u;
        u.atomBlank = urid (LV2_ATOM__Blank);
        u.atomObject = urid (LV2_ATOM__Object);
        u.atomInt = urid (LV2_ATOM__Int);
        u.atomLong = urid (LV2_ATOM__Long);
        u.atomFloat = urid (LV2_ATOM__Float);
        u.atomDouble = urid (LV2_ATOM__Double);
        u.position = urid (LV2_TIME__Position);
        u.bar = urid (LV2_TIME__bar);
        u.barBeat = urid (LV2_TIME__barBeat);
        u.beatUnit = urid (LV2_TIME__beatUnit);
        u.beatsPerBar = urid (LV2_TIME__beatsPerBar);
        u.beatsPerMinute = urid (LV2_TIME__beatsPerMinute);
        u.frame = urid (LV2_TIME__frame);
        u.speed = urid (LV2_TIME__speed);
        playHead.setUrids (u);
    }
    playHead.setSampleRate (sampleRate);

    // Marks the processor built next as running under LV2, then clears the mark so later
    // constructions are not tagged.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    processor = std::make_unique<HollowtideAudioProcessor> (HollowtideAudioProcessor::Origin::pluginWrapper);
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    // The parameter pointers follow the catalogue's order, the same order as controlIn and the
    // control ports.
    for (size_t i = 0; i < parameterCatalogue.size(); ++i)
        parameters[i] = &processor->parameter (parameterCatalogue[i].key);

    processor->setPlayHead (&playHead);
    processor->setRateAndBufferSizeDetails (sampleRate, maximumBlock);
}

Lv2Instance::~Lv2Instance()
{
    // Detaches the play head before the processor is destroyed; a processor never built is
    // skipped.
    if (processor != nullptr)
        processor->setPlayHead (nullptr);
    processor.reset();
}

void Lv2Instance::readFeatures (const LV2_Feature* const* features)
{
    const LV2_Options_Option* options = nullptr;

    // The feature list is null-terminated; a null list is treated as empty.
    for (auto* const* f = features; f != nullptr && *f != nullptr; ++f)
    {
        if (std::strcmp ((*f)->URI, LV2_URID__map) == 0)
            map = static_cast<const LV2_URID_Map*> ((*f)->data);
        else if (std::strcmp ((*f)->URI, LV2_OPTIONS__options) == 0)
            options = static_cast<const LV2_Options_Option*> ((*f)->data);
    }

    if (map == nullptr || options == nullptr)
        return; // options are keyed by URID

    // The largest block the host promises, when it names one; otherwise a generous default
    // (run() copes with longer blocks too, in pieces).
    const auto maxBlockKey = map->map (map->handle, LV2_BUF_SIZE__maxBlockLength);
    const auto nominalKey = map->map (map->handle, LV2_BUF_SIZE__nominalBlockLength);
    const auto intType = map->map (map->handle, LV2_ATOM__Int);
    int nominal = 0;
    // The options array ends with a zero key. Only instance-context 32-bit integers are read, and
    // values above 1048576 (1 << 20) are ignored.
    for (auto* o = options; o->key != 0; ++o)
    {
        if (o->context != LV2_OPTIONS_INSTANCE || o->type != intType || o->size != sizeof (int32_t) || o->value == nullptr)
            continue;
        const auto value = *static_cast<const int32_t*> (o->value);
        if (o->key == maxBlockKey && value > 0 && value <= 1 << 20)
            maximumBlock = value;
        else if (o->key == nominalKey && value > 0 && value <= 1 << 20)
            nominal = value;
    }
    // A nominal block larger than the maximum wins: with no maximum given and a nominal of 8192,
    // the processor prepares for 8192 instead of 4096.
    maximumBlock = std::max (maximumBlock, nominal);
}

void Lv2Instance::connect (uint32_t port, void* data) noexcept
{
    switch (port)
    {
        case audioIn1:     audioIn[0] = static_cast<const float*> (data); return;
        case audioIn2:     audioIn[1] = static_cast<const float*> (data); return;
        case audioOut1:    audioOut[0] = static_cast<float*> (data); return;
        case audioOut2:    audioOut[1] = static_cast<float*> (data); return;
        case timePosition: timeIn = static_cast<const LV2_Atom_Sequence*> (data); return;
        case latency:      latencyOut = static_cast<float*> (data); return;
        case freeWheeling: freeWheelingIn = static_cast<const float*> (data); return;
        case enabled:      enabledIn = static_cast<const float*> (data); return;
        case delayInUse:   delayInUseOut = static_cast<float*> (data); return;
        default: break;
    }

    // Ports beyond the fixed ones map in order onto the catalogue's parameters; other port indices
    // are ignored.
    if (port >= firstParameter && port < parametersEnd)
        controlIn[port - firstParameter] = static_cast<const float*> (data);
}

void Lv2Instance::activate()
{
    // The host's settings are in place before the first sample, so nothing glides from the
    // plug-in's defaults to them when playback starts.
    applyControlPorts();
    // Sizing the buffer here is what ends run's silent path: before activate, audio has no
    // samples.
    processor->setRateAndBufferSizeDetails (sampleRate, maximumBlock);
    processor->prepareToPlay (sampleRate, maximumBlock);
    audio.setSize (2, maximumBlock);
    audio.clear();
}

void Lv2Instance::deactivate()
{
    processor->releaseResources();
}

void Lv2Instance::applyControlPorts() noexcept
{
    // Clears the flag as it reads it, so a restore's port values are weighed in exactly one pass.
    const auto afterRestore = restoredSinceRun.exchange (false);
    if (afterRestore)
    {
        for (size_t i = 0; i < parameterCatalogue.size(); ++i)
        {
            if (controlIn[i] == nullptr)
                continue;

            // Infinity means the restored state left this parameter to its port: NaN makes the
            // port's value apply now.
            if (const auto atRestore = portsAtRestore[i].load(); std::isinf (atRestore))
                lastControl[i] = std::numeric_limits<float>::quiet_NaN(); // the port decides
            else if (atRestore == atRestore)
                lastControl[i] = atRestore;
            else // the port was not connected yet: what it holds now is what it held then
                lastControl[i] = *controlIn[i];
        }
    }

    for (size_t i = 0; i < parameterCatalogue.size(); ++i)
    {
        if (controlIn[i] == nullptr)
            continue;

        const auto value = *controlIn[i];
        // Skips unchanged ports, including the case where both values are NaN, which never compare
        // equal.
        if (value == lastControl[i] || (value != value && lastControl[i] != lastControl[i]))
            continue;

        lastControl[i] = value;
        // In the pass just after a restore, a parameter locked against presets keeps its value;
        // the port's value is still recorded, so it is not applied on a later run either.
        if (! (afterRestore && parameters[i]->isLocked()))
            parameters[i]->setValue (normalisedFor (parameterCatalogue[i], value));
    }
}

void Lv2Instance::run (uint32_t numSamples) noexcept
{
    applyControlPorts();

    // The outputs are zeroed even when control values changed, so the host never hears
    // uninitialised memory.
    if (audio.getNumSamples() == 0) // a host that runs before activating: silence
    {
        for (auto* out : audioOut)
            if (out != nullptr)
                std::fill (out, out + numSamples, 0.0f);
        return;
    }

    // Without a URID map no URIDs were mapped and nothing in the sequence could be recognised, so
    // the time port is not read.
    if (timeIn != nullptr && map != nullptr)
        playHead.read (*timeIn);

    // Told only when it changes: other threads may read it.
    if (const auto offline = freeWheelingIn != nullptr && *freeWheelingIn > 0.0f; offline != processor->isNonRealtime())
        processor->setNonRealtime (offline);
    // The enabled port counts as off only when it is connected and at or below zero.
    const auto bypassed = enabledIn != nullptr && *enabledIn <= 0.0f;

    // Through a buffer of our own, in pieces of the prepared size: the host may hand the
    // same memory as an input and an output, in any pairing.
    for (uint32_t done = 0; done < numSamples;)
    {
        // 10000 samples with a 4096-sample buffer run as pieces of 4096, 4096 and 1808.
        const auto length = (int) std::min<uint32_t> (numSamples - done, (uint32_t) audio.getNumSamples());

        for (int c = 0; c < 2; ++c)
        {
            // An unconnected input is fed silence.
            if (audioIn[c] != nullptr)
                audio.copyFrom (c, 0, audioIn[c] + done, length);
            else
                audio.clear (c, 0, length);
        }

        // Wraps the first length samples of audio's own memory without copying, so the processor
        // never sees more than it was prepared for.
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, length);
        if (bypassed)
            processor->processBlockBypassed (block, midi);
        else
            processor->processBlock (block, midi);

        for (int c = 0; c < 2; ++c)
            if (audioOut[c] != nullptr)
                std::copy (audio.getReadPointer (c), audio.getReadPointer (c) + length, audioOut[c] + done);

        // Advances per piece, so each piece sees the position at its own start.
        playHead.advance ((uint32_t) length);
        done += (uint32_t) length;
    }

    if (latencyOut != nullptr)
        *latencyOut = (float) processor->getLatencySamples();
    // The time the engine took from the knob, Tempo Sync (at the host's tempo) and Delay
    // Extension.
    if (delayInUseOut != nullptr)
        *delayInUseOut = processor->getChannel (0).nominalTime;
}

//==============================================================================
std::optional<juce::MemoryBlock> decodeStateString (const char* text, size_t length)
{
    // The state string is "<byte count>.<the bytes in JUCE's base64 alphabet>", as
    // juce::MemoryBlock::toBase64Encoding writes it. The count is read here before anything
    // is allocated: JUCE's own decoder takes any count it finds (negative, or terabytes) as
    // the size to allocate. A count above the largest state, or characters that do not
    // spell exactly that many bytes, refuse the string.
    static constexpr std::string_view alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    // The 64 bytes of headroom above the largest XML document allow for the state's framing around
    // it.
    const size_t maximumBytes = (size_t) DocumentBounds::maximumXmlBytes + 64;

    size_t count = 0, at = 0;
    for (; at < length && text[at] >= '0' && text[at] <= '9'; ++at)
    {
        // Checked after every digit, so the count can neither overflow nor exceed the limit.
        count = count * 10 + (size_t) (text[at] - '0');
        if (count > maximumBytes)
            return std::nullopt;
    }
    // No digits, no dot, or digits running to the end of the text all refuse the string.
    if (at == 0 || at == length || text[at] != '.')
        return std::nullopt;

    const std::string_view characters (text + at + 1, length - at - 1);
    // Each character carries 6 bits: 10 bytes are 80 bits and need (80 + 5) / 6 = 14 characters.
    if (characters.size() != (count * 8 + 5) / 6 || characters.find_first_not_of (alphabet) != std::string_view::npos)
        return std::nullopt;

    juce::MemoryBlock block;
    // The decoder is given the whole text, count included; its result must still be exactly count
    // bytes long.
    if (! block.fromBase64Encoding (juce::String (juce::CharPointer_ASCII (text), length)) || block.getSize() != count)
        return std::nullopt;
    return block;
}

LV2_State_Status Lv2Instance::save (LV2_State_Store_Function store, LV2_State_Handle handle)
{
    if (map == nullptr)
        return LV2_STATE_ERR_NO_FEATURE;

    juce::MemoryBlock block;
    processor->getStateInformation (block);
    const auto text = block.toBase64Encoding();
    // The stored size includes the terminating zero, as the atom string type requires.
    return store (handle, stateKey, text.toRawUTF8(), text.getNumBytesAsUTF8() + 1, atomString,
                  LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status Lv2Instance::restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    if (map == nullptr)
        return LV2_STATE_ERR_NO_FEATURE;

    size_t size = 0;
    uint32_t type = 0, flags = 0;
    const auto* data = static_cast<const char*> (retrieve (handle, stateKey, &size, &type, &flags));

    if (data == nullptr)
        return LV2_STATE_ERR_NO_PROPERTY;
    if (type != atomString)
        return LV2_STATE_ERR_BAD_TYPE;

    // strnlen stops at the retrieved size, so text without a terminator is never read beyond its
    // buffer.
    const auto block = decodeStateString (data, ::strnlen (data, size));
    if (! block.has_value())
        return LV2_STATE_ERR_UNKNOWN;

    processor->setStateInformation (block->getData(), (int) block->getSize());

    // HQ belongs to the project (presets leave it out): a state without it leaves it to
    // its port.
    for (size_t i = 0; i < parameterCatalogue.size(); ++i)
    {
        // A state that carries no value for a parameter left out of presets records infinity, so
        // that port decides; every other parameter records the port's current value, or NaN when
        // the port is unconnected.
        if (! parameterCatalogue[i].savedInPresets && ! processor->didLastHostRestoreCarryHq())
            portsAtRestore[i].store (std::numeric_limits<float>::infinity());
        else
            portsAtRestore[i].store (controlIn[i] != nullptr ? *controlIn[i] : std::numeric_limits<float>::quiet_NaN());
    }
    // Set last, after the records are complete; applyControlPorts reads the records only after
    // clearing this flag.
    restoredSinceRun.store (true);
    return LV2_STATE_SUCCESS;
}

} // namespace orvalis::lv2

//==============================================================================
// The plug-in's entry point.
namespace
{
using orvalis::lv2::Lv2Instance;
using orvalis::lv2::guarded;

// The handle is always a pointer that instantiate released to the host.
Lv2Instance& instanceOf (LV2_Handle handle) { return *static_cast<Lv2Instance*> (handle); }

LV2_Handle instantiate (const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features)
{
    return guarded<LV2_Handle> (nullptr, [&]() -> LV2_Handle
    {
        auto instance = std::make_unique<Lv2Instance> (rate, features);
        // An instance with no usable sample rate is destroyed here and the host is given null.
        return instance->isUsable() ? instance.release() : nullptr;
    });
}

const void* extensionData (const char* uri)
{
    // The interface is built once; save and restore answer with an unknown error if anything
    // throws.
    static const LV2_State_Interface state {
        [] (LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle sh, uint32_t, const LV2_Feature* const*)
        { return guarded (LV2_STATE_ERR_UNKNOWN, [&] { return instanceOf (h).save (store, sh); }); },
        [] (LV2_Handle h, LV2_State_Retrieve_Function retrieve, LV2_State_Handle sh, uint32_t, const LV2_Feature* const*)
        { return guarded (LV2_STATE_ERR_UNKNOWN, [&] { return instanceOf (h).restore (retrieve, sh); }); }
    };

    return uri != nullptr && std::strcmp (uri, LV2_STATE__interface) == 0 ? &state : nullptr;
}
} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    // connect and run are called directly, without guarded: both are noexcept.
    static const LV2_Descriptor descriptor {
        JucePlugin_LV2URI,
        instantiate,
        [] (LV2_Handle h, uint32_t port, void* data) { instanceOf (h).connect (port, data); },
        [] (LV2_Handle h) { guarded (0, [&] { instanceOf (h).activate(); return 0; }); },
        [] (LV2_Handle h, uint32_t n) { instanceOf (h).run (n); },
        [] (LV2_Handle h) { guarded (0, [&] { instanceOf (h).deactivate(); return 0; }); },
        [] (LV2_Handle h) { guarded (0, [&] { delete &instanceOf (h); return 0; }); },
        extensionData
    };

    // Only index 0 names a plug-in; any other index ends the host's enumeration.
    return index == 0 ? &descriptor : nullptr;
}
