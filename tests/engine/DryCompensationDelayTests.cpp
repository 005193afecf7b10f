/*
 * Tests the dry compensation delay: a read at latency L returns the value written L + 1 writes
 * earlier, a fractional latency interpolates between neighbours, and prepare zeroes the buffer at
 * its new size.
 */
#include "engine/DryCompensationDelay.h"

#include <gtest/gtest.h>

using namespace hollowtide::engine;

TEST (DryCompensationDelay, ReadLiesLatencyPlusOneSamplesBack)
{
    struct Case { int size; float latency; };
    const Case cases[] { { 480, 0.0f }, { 480, 3.0f }, { 480, 479.0f }, { 960, 17.0f }, { 1, 0.0f } };

    for (const auto& c : cases)
    {
        DryCompensationDelay d;
        d.prepare (c.size);
        // Each step reads before it writes, so latency 3 gives lag 4, and latency 0 still reads
        // one sample back.
        const int lag = (int) c.latency + 1;

        for (int n = 0; n < 3 * c.size + 10; ++n)
        {
            // Sample n writes n + 1, so zero only means nothing written yet.
            const float expected = n >= lag ? (float) (n - lag + 1) : 0.0f;

            ASSERT_EQ (d.read (c.latency), expected) << "size " << c.size << " L " << c.latency << " n " << n;

            d.write ((float) (n + 1));
        }
    }
}

TEST (DryCompensationDelay, FractionalLatencyInterpolates)
{
    DryCompensationDelay d;
    d.prepare (100);

    for (int n = 0; n < 50; ++n)
        d.write ((float) n);

    // L = 2.25 reads 3.25 samples back from the next write position 50.
    EXPECT_FLOAT_EQ (d.read (2.25f), 46.75f);
}

TEST (DryCompensationDelay, PrepareZeroesAndResizes)
{
    DryCompensationDelay d;
    d.prepare (10);
    for (int n = 0; n < 25; ++n)
        d.write (1.0f);

    // 10 ms at 96 kHz is 960 entries, all zero despite the earlier writes of 1.
    d.prepare ((int) (10 * 96000.0 * 0.001));
    EXPECT_EQ (d.getSize(), 960);
    for (int L = 0; L < 959; L += 37)
        EXPECT_EQ (d.read ((float) L), 0.0f);
}
