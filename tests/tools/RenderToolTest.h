/*
 * Gives each render-tool test a fresh temporary home, helpers that write WAV inputs into it, and a
 * way to run the built render executable or a shell command line and capture its combined stdout
 * and stderr with its exit code. Tests write inputs with writeWav, writeSignal or writeBuffer,
 * pass their paths to run or runShell, then inspect outputs with open or fileHash.
 */
#pragma once

#include "TempHome.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

struct RunResult
{
    /* Stays -1, with empty output, when the process could not be started. */
    int exitCode = -1;
    juce::String output;
};

class RenderToolTest : public ::testing::Test
{
protected:
    TempHome home;

    /* A non-empty shellCommandLine replaces args entirely with /bin/sh -c; otherwise the
       executable is put in front of args. Output is read to its end first, then the exit code is
       taken after a wait of up to 120000 ms. */
    RunResult run (juce::StringArray args, const juce::String& shellCommandLine = {})
    {
        if (shellCommandLine.isNotEmpty())
            args = { "/bin/sh", "-c", shellCommandLine };
        else
            args.insert (0, HOLLOWTIDE_RENDER_EXE);
        juce::ChildProcess process;
        RunResult result;
        if (! process.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return result;
        result.output = process.readAllProcessOutput();
        process.waitForProcessToFinish (120000);
        result.exitCode = (int) process.getExitCode();
        return result;
    }

    std::unique_ptr<juce::AudioFormatReader> open (const juce::File& file)
    {
        juce::WavAudioFormat wav;
        /* Null when the file is missing or not a WAV; the true argument hands the stream to the
           reader. */
        return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (file.createInputStream().release(), true));
    }

    /** Runs a shell command line (for pipes); its stdout and stderr are the result's output. */
    RunResult runShell (const juce::String& commandLine)
    {
        return run ({}, commandLine);
    }

    /** A test signal that sounds through the effect: tone bursts in a bed of noise, different
        on each channel, the same on every run. */
    juce::File writeSignal (const juce::String& name, int channels, double rate, int length, int bits = 24)
    {
        juce::AudioBuffer<float> buffer (channels, length);
        std::uint32_t state = 12345;
        for (int ch = 0; ch < channels; ++ch)
            for (int n = 0; n < length; ++n)
            {
                state = state * 1664525u + 1013904223u;
                /* The top 24 bits of the state are scaled to [0, 1), centred, then scaled to
                   ±0.01; the state carries across channels, so each channel's noise differs. */
                const auto noise = ((float) (state >> 8) / (float) (1 << 24) - 0.5f) * 0.02f;
                /* Blocks of 50 ms (2400 samples at 48 kHz); every fourth block carries the tone,
                   so 50 ms on, 150 ms off. */
                const auto burst = (n / (int) (rate * 0.05)) % 4 == 0 ? 1.0f : 0.0f;
                /* 330 Hz on channel 0, 440 Hz on channel 1, and 110 Hz higher for each further
                   channel. */
                const auto tone = 0.5f * std::sin (2.0f * 3.14159265f * (330.0f + 110.0f * (float) ch) * (float) n / (float) rate);
                buffer.setSample (ch, n, burst * tone + noise);
            }
        return writeBuffer (name, buffer, rate, bits);
    }

    juce::File writeBuffer (const juce::String& name, const juce::AudioBuffer<float>& buffer, double rate, int bits)
    {
        auto file = home.folder().getChildFile (name);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (file.createOutputStream().release(), rate, (unsigned) buffer.getNumChannels(), bits, {}, 0));
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
        return file;
    }

    /* Single-quoted so the path stays one word inside a shell command line. */
    static juce::String renderer() { return juce::String (HOLLOWTIDE_RENDER_EXE).quoted ('\''); }

    /** A 64-bit FNV-1a hash of a file's bytes, as hex. */
    static juce::String fileHash (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        if (! file.loadFileAsData (bytes))
            return "unreadable";
        std::uint64_t hash = 0xcbf29ce484222325ULL;
        for (size_t i = 0; i < bytes.getSize(); ++i)
            hash = (hash ^ (std::uint8_t) bytes[i]) * 0x100000001b3ULL;
        return juce::String::toHexString ((juce::int64) hash);
    }

    juce::File writeWav (const juce::String& name, int channels, double rate, int length)
    {
        auto file = home.folder().getChildFile (name);
        juce::AudioBuffer<float> buffer (channels, length);
        buffer.clear();
        for (int ch = 0; ch < channels; ++ch)
            buffer.setSample (ch, 100, 0.5f);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (file.createOutputStream().release(), rate, (unsigned) channels, 24, {}, 0));
        writer->writeFromAudioSampleBuffer (buffer, 0, length);
        return file;
    }
};
