/*
 * Generates test audio that is reproducible from its seed, since every random value comes from one
 * EngineRandom seeded from it; each kind writes into a zeroed buffer of the requested length.
 */
#pragma once

#include "engine/EngineRandom.h"

#include <cmath>
#include <vector>

enum class TestSignal { silence, plucks, loudNoise, sweep };

/** Deterministic test audio: plucked notes (noise bursts through a resonant
    comb) every 0.15 s, loud clipped noise, a log sine sweep, or silence. */
inline std::vector<float> makeTestSignal (TestSignal kind, double rate, int length, unsigned seed)
{
    std::vector<float> out ((size_t) length, 0.0f);
    hollowtide::engine::EngineRandom random ((std::int64_t) seed + 99);

    switch (kind)
    {
        case TestSignal::silence:
            break;

        case TestSignal::plucks:
        {
            const int every = (int) (rate * 0.15);
            /* The comb's length sets the pitch: at 48 kHz seed 0 gives 48000 / 220 = 218 samples,
               and seeds 1 to 4 raise the pitch in 37 Hz steps. */
            const int combLength = (int) (rate / (220.0 + 37.0 * (seed % 5)));
            std::vector<float> comb ((size_t) combLength, 0.0f);
            int ci = 0;

            for (int n = 0; n < length; ++n)
            {
                /* Each 0.15 s period starts with one comb length of noise, after which the comb
                   rings down with feedback 0.995. */
                const float burst = n % every < combLength ? random.nextFloat() * 2.0f - 1.0f : 0.0f;
                float& c = comb[(size_t) ci];
                c = burst + 0.995f * c;
                ci = (ci + 1) % combLength;
                out[(size_t) n] = 0.3f * c;
            }
            break;
        }

        case TestSignal::loudNoise:
            for (auto& v : out)
                v = 3.0f * (random.nextFloat() * 2.0f - 1.0f);
            break;

        case TestSignal::sweep:
        {
            double phase = 0.0;

            for (int n = 0; n < length; ++n)
            {
                /* The frequency rises exponentially from 30 Hz to 30 × 600 = 18 kHz over the
                   buffer; accumulating phase keeps the sine continuous. */
                const double f = 30.0 * std::pow (600.0, (double) n / length);
                phase += 2.0 * 3.141592653589793 * f / rate;
                out[(size_t) n] = (float) (0.5 * std::sin (phase));
            }
            break;
        }
    }

    return out;
}
