#pragma once

#include <array>

namespace hollowtide::engine
{

/** How a chip's anti-alias cutoff follows its clock. */
enum class CutoffTracking
{
    scaledBase,     // the base cutoff x clock / 44.1 kHz reference clock, halved
    clockFraction   // a fixed fraction of the clock rate itself (clockFraction column)
};

/** One bucket-brigade chip model: stage count, delay range, noise floor,
    distortion, the base cutoff of its anti-alias filter and how that cutoff
    follows the clock. */
struct BbdChipSpec
{
    const char* name;
    int stages;              // N: the clock rate is 2 N / delay
    float minDelay;          // ms
    float maxDelay;          // ms
    float dynamicRange;      // dB; the line quantises to 2^round(dynamicRange / 6.02) levels
    float nonlinearity;      // percent
    float cutoff;            // Hz: the anti-alias cutoff at a clock ratio of 2 (scaledBase chips)
    CutoffTracking tracking;
    float clockFraction;     // cutoff / clock rate, for CutoffTracking::clockFraction (else unused)
};

/** All chip models the line knows. Two are in use: the normal delay runs the
    "MN3005_EH7810" row, Delay Extension runs the "RD5108A" row. */
inline constexpr std::array<BbdChipSpec, 12> bbdChipTable { {
    { "MN3002",        512,  0.32f,  25.6f,   70.0f, 0.4f, 12000.0f, CutoffTracking::scaledBase,    0.0f },
    { "MN3002_CE1",    512,  0.32f,  25.6f,   80.0f, 0.4f, 12000.0f, CutoffTracking::scaledBase,    0.0f },
    { "MN3005",        4096, 20.8f,  208.42f, 75.0f, 1.0f, 10000.0f, CutoffTracking::scaledBase,    0.0f },
    { "MN3005_EH7810", 4096, 17.4f,  310.5f,  75.0f, 1.0f, 10000.0f, CutoffTracking::scaledBase,    0.0f },
    { "MN3007",        1024, 5.12f,  51.2f,   80.0f, 0.5f, 12000.0f, CutoffTracking::scaledBase,    0.0f },
    { "MN3009",        256,  0.64f,  12.8f,   88.0f, 0.3f, 14000.0f, CutoffTracking::scaledBase,    0.0f },
    { "RD5106A",       256,  0.17f,  170.0f,  70.0f, 1.5f, 10000.0f, CutoffTracking::clockFraction, 0.16666667f },  // clock / 6
    { "RD5108A",       1024, 2.048f, 4096.0f, 60.0f, 1.1f, 10000.0f, CutoffTracking::clockFraction, 0.33333299f },  // just under clock / 3
    { "SAD512",        512,  0.17f,  170.0f,  70.0f, 1.5f, 10000.0f, CutoffTracking::scaledBase,    0.0f },
    { "SAD1204",       1024, 0.34f,  340.0f,  70.0f, 1.5f, 10000.0f, CutoffTracking::scaledBase,    0.0f },
    { "TDA1097",       1536, 7.68f,  153.6f,  77.0f, 1.5f, 25000.0f, CutoffTracking::scaledBase,    0.0f },
    { "TDA1097_VRS",   1536, 7.68f,  153.6f,  70.0f, 1.5f, 25000.0f, CutoffTracking::scaledBase,    0.0f },
} };

/** Row of the normal delay line. */
inline constexpr int bbdChipNormal = 3;
/** Row of the Delay Extension line. */
inline constexpr int bbdChipExtension = 7;

static_assert (bbdChipTable[bbdChipNormal].stages == 4096 && bbdChipTable[bbdChipExtension].stages == 1024);

/** Parameters of an antiparallel diode pair in series with a resistor. */
struct DiodeParameters
{
    double Is;  // saturation current
    double n;   // emission coefficient
    double Vt;  // thermal voltage
    double R;   // series resistance
};

/** The diodes whose lookup tables shape the two saturation stages ahead of the chip. */
inline constexpr DiodeParameters preBbdDiode { 8e-16, (double) 1.1f, 0.026, 1.0 };

/** The diodes of the output stage, solved at every sample; they clip near +-1.6. */
inline constexpr DiodeParameters outputDiode { 1.06e-10, (double) 2.3949f, (double) 0.026f, (double) 0.209f };

} // namespace hollowtide::engine
