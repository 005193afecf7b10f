#pragma once

#include <array>

namespace orvalis
{

/** One row of the plug-in's parameter set: everything the host, the presets and the
    audio path know about a parameter. Values are in range units. */
struct ParameterInfo
{
    const char* id;
    const char* name;
    float rangeStart;
    float rangeEnd;
    const char* unitLabel;
    float defaultValue;
};

/** The sixteen parameters in host index order. The order is part of every saved host
    project (hosts address parameters by index), so it never changes. */
inline constexpr std::array<ParameterInfo, 16> parameterCatalogue {{
    { "HQ",      "HQ",                  0.0f,   1.0f,   "",   0.0f   },
    { "POWER",   "Power",               0.0f,   1.0f,   "",   1.0f   },
    { "EBOOST",  "Boost",               0.0f,   1.0f,   "",   0.0f   },
    { "EMODE",   "Echo Mode",           0.0f,   1.0f,   "",   0.0f   },
    { "EBLEND",  "Blend",               0.0f,   100.0f, "%",  50.0f  },
    { "EFBK",    "Feedback",            0.0f,   100.0f, "%",  0.0f   },
    { "ETIME",   "Delay",               0.0f,   100.0f, "%",  50.0f  },
    { "EMOD",    "Modulation Amount",   0.0f,   100.0f, "%",  0.0f   },
    { "ESYNC",   "Tempo Sync",          0.0f,   1.0f,   "",   0.0f   },
    { "ESTEREO", "Stereo Mode",         0.0f,   1.0f,   "",   0.0f   },
    { "ESPREAD", "Stereo Spread",       0.0f,   100.0f, "%",  0.0f   },
    { "DUCK",    "Ducking",             0.0f,   100.0f, "%",  0.0f   },
    { "EEXT",    "Delay Extension",     0.0f,   1.0f,   "",   0.0f   },
    { "IGAIN",   "Input Gain",          -24.0f, 24.0f,  "dB", 0.0f   },
    { "OGAIN",   "Output Gain",         -24.0f, 24.0f,  "dB", 0.0f   },
    { "MIX",     "Mix",                 0.0f,   100.0f, "%",  100.0f },
}};

/** Host index of each parameter, for code that addresses one directly. */
enum ParameterIndex
{
    hqIndex, powerIndex, boostIndex, modeIndex, blendIndex, feedbackIndex, timeIndex,
    modulationIndex, syncIndex_, stereoIndex, spreadIndex, duckIndex, extensionIndex,
    inputGainIndex, outputGainIndex, mixIndex
};

} // namespace orvalis
