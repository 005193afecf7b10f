// The audio path around the analog model: host position and tempo sync, the HQ
// oversampler, the dry copy and its alignment, the dry/wet mix and the power crossfade.
#include "shell/HollowtideAudioProcessor.h"

#include "engine/SyncDivisions.h"

using namespace hollowtide::engine;

namespace
{
    constexpr float smootherTime = 0.010000001f; // 10 ms for the mix and power glides
}

//==============================================================================
void HollowtideAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // Out of memory for the delay lines: the host hears its input passed on (processBlock
    // does so while nothing is prepared), not an exception.
    try
    {
        prepareUnguarded (sampleRate, maximumExpectedSamplesPerBlock);
    }
    catch (...)
    {
        preparedBlockSize = 0;
        lastSampleRate = 0.0; // the next preparation builds everything again
    }
}

void HollowtideAudioProcessor::prepareUnguarded (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const bool firstPreparation = notYetPrepared;
    const bool rateChanged = sampleRate != lastSampleRate;

    // Stored first, so that an HQ switch inside updateEngineParameters doubles the new rate.
    lastSampleRate = sampleRate;

    preparedBlockSize = juce::jmax (1, maximumExpectedSamplesPerBlock);
    dryBuffer.setSize (2, preparedBlockSize);
    oversampler->initProcessing ((size_t) preparedBlockSize);

    const auto engineRate = [this] { return hqActive ? 2.0 * lastSampleRate : lastSampleRate; };

    // When the engine is prepared again below, an HQ switch still running goes through at
    // once; otherwise it carries on.
    if (firstPreparation || rateChanged)
    {
        hqSwitch = HqSwitch::none;
        hqSwitchStep = 0;
        hqSwitchLength = juce::jmax (1, (int) (hqSwitchSeconds * sampleRate));
    }

    if (firstPreparation || rateChanged)
        reserveEngine();

    if (firstPreparation)
    {
        prepareEngine (engineRate());
        updateEngineParameters (true);
        reset();
        notYetPrepared = false;
    }
    else if (rateChanged)
    {
        std::vector<float> values;
        for (auto* parameter : getParameters())
            values.push_back (parameter->getValue());

        prepareEngine (engineRate());
        updateEngineParameters (true);
        reset();

        // Hosts re-read every parameter after a rate change; this also marks the
        // parameters changed, so the next block takes them all up again.
        size_t i = 0;
        for (auto* parameter : getParameters())
            parameter->setValueNotifyingHost (values[i++]);
    }
}

void HollowtideAudioProcessor::reset()
{
    // Only the oversampler: the echoes in the BBD memories and the chorus state survive
    // a host's reset, as they would in the pedal.
    oversampler->reset();
}

void HollowtideAudioProcessor::reserveEngine()
{
    // Everything either engine rate needs, made here so that an HQ switch on the audio
    // thread finds it ready: the delay memories and dry rings at twice the host rate (they
    // only ever grow), and the saturation stages' diode tables for both rates (kept per
    // rate). prepareEngine then sets the rate in use.
    const auto ringSize = (int) (10.0 * 2.0 * lastSampleRate * 0.001);

    for (int c = 0; c < 2; ++c)
    {
        dryDelay[c].reserve (ringSize);
        channels[c].prepare (2.0 * lastSampleRate);
        channels[c].prepare (lastSampleRate);
    }
    pendingChanges.fetch_or (allParameterChanges);
}

void HollowtideAudioProcessor::prepareEngine (double engineRate)
{
    const auto smootherRate = hqActive ? lastSampleRate : engineRate;
    const auto ringSize = (int) (10.0 * engineRate * 0.001);

    for (int c = 0; c < 2; ++c)
        dryDelay[c].prepare (ringSize);

    prepareChannels (engineRate);

    powerSmoother.configure (smootherTime, smootherRate);
    mixSmoother.configure (smootherTime, smootherRate);
}

void HollowtideAudioProcessor::prepareChannels (double engineRate)
{
    // Each channel starts at rest (BbdChannel::prepare), so the start makes no step.
    for (auto& channel : channels)
        channel.prepare (engineRate);

    // Preparing put the channels' settings (the LFO's rate, the ducker's release, the
    // lines' times) back to their starting values: every parameter goes in again.
    pendingChanges.fetch_or (allParameterChanges);
}

void HollowtideAudioProcessor::switchHqRate()
{
    // The dry rings keep their contents (they are written at the host rate whatever the
    // engine's rate, and reserved for the larger size), so the dry signal stays whole
    // through the switch; the output is dry at this point, the mix and power glides keep
    // their place.
    hqActive = ! hqActive;
    oversampler->reset();
    prepareChannels (hqActive ? 2.0 * lastSampleRate : lastSampleRate);

    // The parameters go back in at once, not at the next block, so the new path fades in
    // with the sound that was playing.
    applyPendingChanges();

    hqSwitch = HqSwitch::bridging;
    hqSwitchStep = 0;
}

void HollowtideAudioProcessor::updateEngineParameters (bool switchHqAtOnce)
{
    // HQ is checked at every block: switching it re-prepares the engine at the new rate.
    // prepareToPlay reserved both rates, so this allocates nothing and builds no table;
    // the delay memories start over without being swept (unwritten entries read as silence).
    // While running, the switch itself happens inside the block, after the output has
    // faded to the dry signal (processBlock, switchHqRate).
    const bool hqWanted = parameter (orvalis::ParamId::hq).getValue() >= 0.5f;
    if (switchHqAtOnce)
    {
        if (hqWanted != hqActive)
        {
            hqActive = hqWanted;
            oversampler->reset();
            prepareEngine (hqActive ? 2.0 * lastSampleRate : lastSampleRate);
        }
    }
    else if (hqWanted != hqActive)
    {
        if (hqSwitch == HqSwitch::none)
        {
            hqSwitch = HqSwitch::fadingOut;
            hqSwitchStep = 0;
        }
        else if (hqSwitch == HqSwitch::fadingIn)
        {
            hqSwitch = HqSwitch::fadingOut;  // turns back where the fade-in is
        }
    }
    else if (hqSwitch == HqSwitch::fadingOut)
    {
        hqSwitch = HqSwitch::fadingIn;  // wanted back before the switch: fade back in
    }

    applyPendingChanges();
}

void HollowtideAudioProcessor::applyPendingChanges() noexcept
{
    const auto changes = pendingChanges.exchange (0);
    if (changes == 0)
        return;

    // Catalogue order is host index order: parameter i feeds the field of row i. Each
    // changed parameter adds the channel settings that depend on it.
    auto& p = engineParameters;
    unsigned channelSettingsToWrite = 0;
    for (size_t i = 0; i < orvalis::parameterCatalogue.size(); ++i)
    {
        if ((changes & (1u << i)) == 0)
            continue;

        const auto& info = orvalis::parameterCatalogue[i];
        const auto& changed = parameter (info.key);
        p.*(info.engineField) = info.feedsRangeUnits ? changed.getScaledValue() : changed.getValue();
        channelSettingsToWrite |= channelSettingsFor (info.engineField);
    }

    tempoSyncOn = p.syncOn();
    syncIndex = SyncDivisions::indexFor (p.time);

    // A new host tempo moves a synced delay, as a new Delay value does.
    if ((changes & hostTempoChange) != 0 && tempoSyncOn)
        channelSettingsToWrite |= channelSettings::delayTime;

    const TempoSync sync { tempoSyncOn, hostTempo, syncIndex };
    applyChannelSettings (channels[0], p, false, sync, channelSettingsToWrite);
    applyChannelSettings (channels[1], p, true, sync, channelSettingsToWrite);

    if ((changes & changeOf (orvalis::ParamId::power)) != 0)
        powerSmoother.target = p.powerOn() ? 1.0f : 0.0f;
    if ((changes & changeOf (orvalis::ParamId::mix)) != 0)
        mixSmoother.target = clampNormalised (p.mix);
}

//==============================================================================
void HollowtideAudioProcessor::readPlayHead()
{
    auto bpm = 120.0;
    auto numerator = 4, denominator = 4;
    auto playing = false;

    if (auto* head = getPlayHead())
    {
        if (const auto position = head->getPosition())
        {
            bpm = position->getBpm().orFallback (120.0);
            if (const auto signature = position->getTimeSignature())
            {
                numerator = signature->numerator;
                denominator = signature->denominator;
            }
            playing = position->getIsPlaying();

            // A host parked at the song start: with sync on, the LFO waits at phase 0.
            if (position->getPpqPosition().orFallback (0.0) == 0.0 && tempoSyncOn)
                for (auto& channel : channels)
                    channel.resetLfoPhase();
        }
    }

    // A tempo below 1 bpm would make a synced delay infinite: keep the last valid one.
    if (bpm >= 1.0 && bpm < 1.0e6)
        lastValidBpm = bpm;
    hostTempo = (int) lastValidBpm;
    tempoInUse.store (hostTempo, std::memory_order_relaxed);

    if (tempoSyncOn && (numerator != lastNumerator || denominator != lastDenominator))
        for (auto& channel : channels)
            channel.resetLfoPhase();

    // A new tempo is applied with the parameters (updateEngineParameters), after this.
    if ((double) hostTempo != lastTempo)
    {
        pendingChanges.fetch_or (hostTempoChange);
        lastTempo = hostTempo;
    }

    lastNumerator = numerator;
    lastDenominator = denominator;

    if (playing && ! wasPlaying)
        for (auto& channel : channels)
            channel.resetLfoPhase();
    wasPlaying = playing;
}

void HollowtideAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numInputs = getTotalNumInputChannels();
    const auto numSamples = buffer.getNumSamples();
    const bool stereo = numInputs == 2 && getTotalNumOutputChannels() == 2;

    for (auto channel = juce::jmin (numInputs, 2); channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);

    // A host that runs us before preparing: nothing is set up, pass the input on.
    if (preparedBlockSize == 0 || numInputs == 0)
        return;

    const auto numChannels = juce::jmin (stereo ? 2 : 1, buffer.getNumChannels());

    // A NaN or infinite input sample would poison the oversampler's filters and the
    // delay memories for good; it is taken as silence. Finite input is untouched.
    for (int c = 0; c < numChannels; ++c)
    {
        auto* samples = buffer.getWritePointer (c);
        for (int n = 0; n < numSamples; ++n)
            if (! std::isfinite (samples[n]))
                samples[n] = 0.0f;
    }

    readPlayHead();
    updateEngineParameters();

    // A block longer than announced runs in pieces of the prepared size, so nothing
    // grows and the oversampler never overruns its buffers.
    // An HQ switch splits the block where the fade-out ends: the part before it runs at
    // the old rate, the rest at the new one.
    for (int start = 0; start < numSamples;)
    {
        if (hqSwitch == HqSwitch::fadingOut && hqSwitchStep >= hqSwitchLength)
            switchHqRate();

        auto length = juce::jmin (preparedBlockSize, numSamples - start);
        if (hqSwitch == HqSwitch::fadingOut)
            length = juce::jmin (length, hqSwitchLength - hqSwitchStep);

        for (int c = 0; c < numChannels; ++c)
            dryBuffer.copyFrom (c, 0, buffer, c, start, length);

        // The engine that has just started hears its input fade in while the output is
        // dry, so what its memories record starts without a step (it plays back later).
        if (hqSwitch == HqSwitch::bridging)
            for (int c = 0; c < numChannels; ++c)
            {
                auto* samples = buffer.getWritePointer (c, start);
                for (int n = 0; n < length; ++n)
                    samples[n] *= juce::jmin (1.0f, (float) (hqSwitchStep + n + 1) / (float) hqSwitchLength);
            }

        renderEngine (buffer, start, length, numChannels);

        if (hqSwitch == HqSwitch::none)
            mixDryAndWet (buffer, start, length, numChannels);
        else
            mixDuringHqSwitch (buffer, start, length, numChannels);

        start += length;
    }
}

void HollowtideAudioProcessor::renderEngine (juce::AudioBuffer<float>& buffer, int startSample, int numSamples, int numChannels)
{
    juce::ScopedNoDenormals noDenormals;

    hqLatency = hqActive ? oversampler->getLatencyInSamples() : 0.0f;
    const auto latency = hqActive ? juce::roundToInt (hqLatency) : 0;
    if (latency != getLatencySamples())
        setLatencySamples (latency);

    float* const left = buffer.getWritePointer (0, startSample);
    float* const right = numChannels > 1 ? buffer.getWritePointer (1, startSample) : nullptr;
    float* working[2] { left, right };
    int workingLength = numSamples;

    if (hqActive)
    {
        oversampler->processSamplesUp (left, right, numSamples);
        working[0] = oversampler->getUpsampled (0);
        working[1] = oversampler->getUpsampled (1);
        workingLength = 2 * numSamples;
    }

    if (numChannels == 2)
    {
        // Both channels side by side: the same samples as one channel after the other.
        BbdChannel::processStereo (channels[0], channels[1], working[0], working[1], workingLength);
    }
    else
    {
        channels[0].processBlock (working[0], workingLength);
    }

    if (hqActive)
        oversampler->processSamplesDown (left, right, numSamples);
}

void HollowtideAudioProcessor::mixDryAndWet (juce::AudioBuffer<float>& buffer, int startSample, int numSamples, int numChannels)
{
    const auto L = getHqLatency();

    // In pieces: the two glides sample by sample, then each channel's dry signal (lined up
    // with the oversampled wet one under HQ; the ring is kept filled either way) and the
    // mix, which then runs over whole rows.
    constexpr int piece = 128;
    float mixes[piece], powers[piece], aligned[piece];

    for (int done = 0; done < numSamples; done += piece)
    {
        const auto count = juce::jmin (piece, numSamples - done);

        for (int n = 0; n < count; ++n)
        {
            mixes[n] = mixSmoother.next();
            powers[n] = powerSmoother.next();
        }

        for (int c = 0; c < numChannels; ++c)
        {
            float* const wet = buffer.getWritePointer (c, startSample + done);
            const float* const dry = dryBuffer.getReadPointer (c) + done;
            auto& delay = dryDelay[c];

            if (hqActive)
            {
                for (int n = 0; n < count; ++n)
                {
                    aligned[n] = delay.read (L);
                    delay.write (dry[n]);
                }
            }
            else
            {
                for (int n = 0; n < count; ++n)
                {
                    aligned[n] = dry[n];
                    delay.write (dry[n]);
                }
            }

            for (int n = 0; n < count; ++n)
            {
                const auto m = mixes[n];
                const auto p = powers[n];
                const auto mixed = (1.0f - m) * aligned[n] + m * wet[n];
                wet[n] = (1.0f - p) * aligned[n] + p * mixed;
            }
        }
    }
}

void HollowtideAudioProcessor::mixDuringHqSwitch (juce::AudioBuffer<float>& buffer, int startSample, int numSamples, int numChannels)
{
    // Sample by sample (a switch takes a dozen milliseconds): the processed share of the
    // output follows a half cosine from 1 to 0 and back, and the dry signal in between
    // moves linearly from its old alignment to the new one (HQ off: the input itself; on:
    // the ring's read at the oversampler's latency).
    const auto L = oversampler->getLatencyInSamples();
    const auto length = (float) hqSwitchLength;

    for (int n = 0; n < numSamples; ++n)
    {
        const auto m = mixSmoother.next();
        const auto p = powerSmoother.next();

        // The switch may end inside the piece: from there on the output is the processed one.
        float processedShare = hqSwitch == HqSwitch::none ? 1.0f : 0.0f;
        float newAlignment = hqSwitch == HqSwitch::bridging ? 0.0f : 1.0f;

        if (hqSwitch == HqSwitch::fadingOut)
        {
            hqSwitchStep = juce::jmin (hqSwitchStep + 1, hqSwitchLength);
            processedShare = 0.5f + 0.5f * std::cos (juce::MathConstants<float>::pi * (float) hqSwitchStep / length);
        }
        else if (hqSwitch == HqSwitch::bridging)
        {
            newAlignment = (float) ++hqSwitchStep / length;
            if (hqSwitchStep >= hqSwitchLength)
                hqSwitch = HqSwitch::fadingIn;
        }
        else if (hqSwitch == HqSwitch::fadingIn)
        {
            hqSwitchStep = juce::jmax (hqSwitchStep - 1, 0);
            processedShare = 0.5f + 0.5f * std::cos (juce::MathConstants<float>::pi * (float) hqSwitchStep / length);
            if (hqSwitchStep == 0)
                hqSwitch = HqSwitch::none;
        }

        for (int c = 0; c < numChannels; ++c)
        {
            float* const wet = buffer.getWritePointer (c, startSample);
            const float dry = dryBuffer.getSample (c, n);
            auto& delay = dryDelay[c];

            // The dry signal lined up for the engine running now, and for the other rate.
            const float delayed = delay.read (L);
            delay.write (dry);
            const float current = hqActive ? delayed : dry;
            const float other = hqActive ? dry : delayed;
            const float aligned = newAlignment >= 1.0f ? current : other + newAlignment * (current - other);

            const auto mixed = (1.0f - m) * aligned + m * wet[n];
            const auto processed = (1.0f - p) * aligned + p * mixed;
            wet[n] = aligned + processedShare * (processed - aligned);
        }
    }
}

void HollowtideAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    for (auto channel = getTotalNumInputChannels(); channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());
}
