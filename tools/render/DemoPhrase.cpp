#include "DemoPhrase.h"

#include <cmath>
#include <vector>

namespace hollowtide::render
{

namespace
{
    /** One plucked string: a noise burst circulating through a delay line whose loop
        filter (two-point average times a loss) makes the high partials die first. */
    void pluck (juce::AudioBuffer<float>& out, double sampleRate, double startSeconds, double frequency,
                float level, float pan, juce::Random& random)
    {
        const auto period = juce::jmax (2, (int) std::lround (sampleRate / frequency));
        std::vector<float> line ((size_t) period);

        // A slightly low-passed burst sounds like a pick rather than a hiss.
        float previous = 0.0f;
        for (auto& s : line)
        {
            const auto noise = random.nextFloat() * 2.0f - 1.0f;
            previous = 0.6f * noise + 0.4f * previous;
            s = previous;
        }

        const auto start = (int) (startSeconds * sampleRate);
        const auto length = juce::jmin (out.getNumSamples() - start, (int) (2.5 * sampleRate));
        const auto loss = 0.9965f;
        const auto leftGain = level * std::sqrt (1.0f - pan);
        const auto rightGain = level * std::sqrt (pan);

        auto* left = out.getWritePointer (0);
        auto* right = out.getWritePointer (1);
        size_t index = 0;

        for (int n = 0; n < length; ++n)
        {
            const auto next = (index + 1) % line.size();
            const auto y = line[index];
            line[index] = loss * 0.5f * (line[index] + line[next]);
            index = next;

            // A short fade at the end of the note's window avoids a click.
            const auto fade = juce::jmin (1.0f, (float) (length - n) / (float) (0.05 * sampleRate));
            left[start + n] += y * leftGain * fade;
            right[start + n] += y * rightGain * fade;
        }
    }
}

juce::AudioBuffer<float> makeDemoPhrase (double sampleRate)
{
    constexpr double seconds = 6.0;
    juce::AudioBuffer<float> out (2, (int) (seconds * sampleRate));
    out.clear();

    juce::Random random (20261212);

    // Four strummed chords (E minor, C, G, D) on a six-string guitar-like instrument,
    // then a short melodic figure, leaving room for the echoes.
    const double chords[4][6] = {
        { 82.41, 123.47, 164.81, 196.00, 246.94, 329.63 },
        { 130.81, 164.81, 196.00, 261.63, 329.63, 392.00 },
        { 98.00, 123.47, 146.83, 196.00, 246.94, 392.00 },
        { 146.83, 220.00, 293.66, 369.99, 440.00, 587.33 },
    };

    for (int c = 0; c < 4; ++c)
        for (int s = 0; s < 6; ++s)
            pluck (out, sampleRate, c * 0.9 + s * 0.018, chords[c][s], 0.16f, 0.3f + 0.08f * (float) s, random);

    const double melody[] = { 659.26, 587.33, 493.88, 587.33, 392.00 };
    for (int i = 0; i < 5; ++i)
        pluck (out, sampleRate, 3.7 + i * 0.22, melody[i], 0.3f, 0.5f, random);

    return out;
}

} // namespace hollowtide::render
