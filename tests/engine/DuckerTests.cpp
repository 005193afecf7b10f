#include "engine/EngineRandom.h"
#include "engine/KP_EasyComp.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace hollowtide::engine;

namespace
{
orvalis::KP_EasyComp makeDucker (float threshold)
{
    orvalis::KP_EasyComp d;
    d.prepare (48000.0);
    d.setThreshold (threshold);
    return d;
}

float settledReduction (orvalis::KP_EasyComp& d, float detectorDb)
{
    const float level = std::pow (10.0f, detectorDb / 20.0f);
    for (int i = 0; i < 48000; ++i)
        d.process (level, 1.0f);
    return d.gainReduction();
}
} // namespace

TEST (KP_EasyComp, StaticCurveWithSoftKneeAndLimit)
{
    struct Case { float threshold, inputDb, reductionDb, tolerance; };
    const Case cases[] {
        { -30.0f, -10.0f, 10.0f, 1e-3f },    // 20 dB over at ratio 2
        { -30.0f, -28.5f, 0.75f, 1e-3f },    // upper knee edge
        { -30.0f, -30.0f, 0.1875f, 1e-3f },  // middle of the knee: e (w)^2 / 2K
        { -30.0f, -31.5f, 0.0f, 1e-6f },     // lower knee edge
        { -30.0f, -60.0f, 0.0f, 0.0f },
        { -60.0f, 20.0f, 30.0f, 0.0f },      // 40 dB asked, held at 30
    };

    for (const auto& c : cases)
    {
        auto d = makeDucker (c.threshold);
        EXPECT_NEAR (settledReduction (d, c.inputDb), c.reductionDb, c.tolerance) << c.threshold << " / " << c.inputDb;
    }
}

TEST (KP_EasyComp, WetGainIncludesOneDecibelMakeUp)
{
    auto d = makeDucker (-30.0f);
    settledReduction (d, -10.0f);
    EXPECT_NEAR (d.process (std::pow (10.0f, -0.5f), 1.0f), 0.355f, 1e-3f);

    auto quiet = makeDucker (-30.0f);
    EXPECT_NEAR (quiet.process (0.0f, 1.0f), std::pow (10.0f, 0.05f), 1e-6f);

    auto limited = makeDucker (-60.0f);
    settledReduction (limited, 20.0f);
    EXPECT_NEAR (limited.process (10.0f, 1.0f), std::pow (10.0f, -29.0f / 20.0f), 1e-6f);
}

TEST (KP_EasyComp, AttackAndReleaseCoefficients)
{
    auto d = makeDucker (-30.0f);
    EXPECT_EQ (d.getAttackCoefficient(), (float) std::exp (-1.0 / (6.0 * 48000.0 * 0.001)));
    EXPECT_EQ (d.getReleaseCoefficient(), (float) std::exp (-1.0 / (100.0 * 48000.0 * 0.001)));
    d.setRelease (300.0f);
    EXPECT_EQ (d.getReleaseCoefficient(), (float) std::exp (-1.0 / (300.0 * 48000.0 * 0.001)));

    // After the input stops the reduction falls by the release coefficient per sample.
    settledReduction (d, -10.0f);
    const float before = d.gainReduction();
    d.process (0.0f, 1.0f);
    EXPECT_NEAR (d.gainReduction(), before * d.getReleaseCoefficient(), 1e-4f);
}

TEST (KP_EasyComp, SilenceAndNonNumbersCountAsMinusOneHundredDecibels)
{
    auto d = makeDucker (-90.0f);
    EXPECT_NEAR (settledReduction (d, -100.0f), 0.0f, 1e-6f);

    auto n = makeDucker (-30.0f);
    n.setEnvelope (std::nanf (""));
    const float out = n.process (std::nanf (""), 1.0f);
    EXPECT_TRUE (std::isfinite (out));
    EXPECT_EQ (n.getEnvelope(), 0.0f);

    // The one-input form is its own detector.
    auto a = makeDucker (-30.0f), b = makeDucker (-30.0f);
    orvalis::KP_EasyComp& base = a;
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ (base.process (0.3f), b.process (0.3f, 0.3f));
}

TEST (KP_EasyComp, FastGainStaysWithinItsBoundOfPowf)
{
    // Every exponent the ducker can produce: make-up 1 dB minus a reduction of 0 to 30 dB.
    float largest = 0.0f;
    for (int i = 0; i <= 300000; ++i)
    {
        const float reduction = 30.0f * (float) i / 300000.0f;
        const float x = (1.0f - reduction) / 20.0f;
        const float exact = std::pow (10.0f, x);
        largest = std::max (largest, std::abs (orvalis::KP_EasyComp::decibelsToGain (x) - exact) / exact);
    }
    EXPECT_LT (largest, 3.0e-7f);
}

TEST (KP_EasyComp, QuietDetectorShortcutIsExact)
{
    // Skipping the logarithm below the knee must give exactly the reductions the full
    // static curve gives, for every threshold the Ducking knob can set.
    for (const float ducking : { 0.01f, 0.3f, 0.5f, 0.77f, 1.0f })
    {
        orvalis::KP_EasyComp fast, full;
        for (auto* c : { &fast, &full })
        {
            c->prepare (48000.0);
            c->threshold = -60.0f * ducking;
        }

        EngineRandom random (17);
        for (int n = 0; n < 200000; ++n)
        {
            // Levels from -110 dB to +6 dB, dense around the knee.
            const float dB = n % 3 == 0 ? -110.0f + 116.0f * random.nextFloat()
                                        : full.threshold - 3.0f + 6.0f * random.nextFloat();
            const float d = (random.nextBool() ? 1.0f : -1.0f) * std::pow (10.0f, dB / 20.0f);

            fast.process (d, 0.5f);

            const float reduction = full.staticReduction (d);
            const float envelope = full.getEnvelope();
            const float coef = reduction > envelope ? full.getAttackCoefficient() : full.getReleaseCoefficient();
            full.setEnvelope ((float) ((double) reduction * (1.0 - (double) coef) + (double) (envelope * coef)));

            ASSERT_EQ (fast.getEnvelope(), full.getEnvelope()) << "ducking " << ducking << " sample " << n << " level " << dB;
        }
    }
}
