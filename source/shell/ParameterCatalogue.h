#pragma once

#include "engine/EngineParameters.h"

#include <array>

using hollowtide::engine::EngineParameters;

namespace orvalis
{

/** How a parameter's value reads as text. */
enum class ParameterText
{
    number,      // "50.0 %", "-6.0 dB": the value in range units and the unit
    onOff,       // "On" above the middle, else "Off"
    echoChorus,  // "Chorus" above the middle, else "Echo"
    delayTime    // the delay time in whole ms, or with Tempo Sync on the note division
};

/** One row of the plug-in's parameter set: everything the host, the presets, the texts
    and the audio path know about a parameter. Values are in range units. Adding a
    parameter is adding a row (and, when the engine reads it, its EngineParameters field). */
struct ParameterInfo
{
    const char* id;
    const char* name;
    float rangeStart;
    float rangeEnd;
    const char* unitLabel;
    float defaultValue;
    ParameterText text;
    /** A two-state switch: the host offers two steps, not a continuous range. */
    bool twoSteps;
    /** Where the engine receives the value, and whether it gets range units (the gains'
        dB) instead of the normalised value. */
    float EngineParameters::* engineField;
    bool feedsRangeUnits;
};

/** The sixteen parameters in host index order. The order is part of every saved host
    project (hosts address parameters by index), so it never changes. */
inline constexpr std::array<ParameterInfo, 16> parameterCatalogue {{
    // ID        name                   range            unit  default text                       2 steps engine field                  in range units
    { "HQ",      "HQ",                  0.0f,   1.0f,   "",   0.0f,   ParameterText::onOff,      true,  &EngineParameters::hq,           false },
    { "POWER",   "Power",               0.0f,   1.0f,   "",   1.0f,   ParameterText::onOff,      true,  &EngineParameters::power,        false },
    { "EBOOST",  "Boost",               0.0f,   1.0f,   "",   0.0f,   ParameterText::onOff,      false, &EngineParameters::boost,        false },
    { "EMODE",   "Echo Mode",           0.0f,   1.0f,   "",   0.0f,   ParameterText::echoChorus, false, &EngineParameters::mode,         false },
    { "EBLEND",  "Blend",               0.0f,   100.0f, "%",  50.0f,  ParameterText::number,     false, &EngineParameters::blend,        false },
    { "EFBK",    "Feedback",            0.0f,   100.0f, "%",  0.0f,   ParameterText::number,     false, &EngineParameters::feedback,     false },
    { "ETIME",   "Delay",               0.0f,   100.0f, "%",  50.0f,  ParameterText::delayTime, false, &EngineParameters::time,         false },
    { "EMOD",    "Modulation Amount",   0.0f,   100.0f, "%",  0.0f,   ParameterText::number,     false, &EngineParameters::modulation,   false },
    { "ESYNC",   "Tempo Sync",          0.0f,   1.0f,   "",   0.0f,   ParameterText::onOff,      false, &EngineParameters::sync,         false },
    { "ESTEREO", "Stereo Mode",         0.0f,   1.0f,   "",   0.0f,   ParameterText::onOff,      false, &EngineParameters::stereo,       false },
    { "ESPREAD", "Stereo Spread",       0.0f,   100.0f, "%",  0.0f,   ParameterText::number,     false, &EngineParameters::spread,       false },
    { "DUCK",    "Ducking",             0.0f,   100.0f, "%",  0.0f,   ParameterText::number,     false, &EngineParameters::ducking,      false },
    { "EEXT",    "Delay Extension",     0.0f,   1.0f,   "",   0.0f,   ParameterText::onOff,      false, &EngineParameters::extension,    false },
    { "IGAIN",   "Input Gain",          -24.0f, 24.0f,  "dB", 0.0f,   ParameterText::number,     false, &EngineParameters::inputGainDb,  true  },
    { "OGAIN",   "Output Gain",         -24.0f, 24.0f,  "dB", 0.0f,   ParameterText::number,     false, &EngineParameters::outputGainDb, true  },
    { "MIX",     "Mix",                 0.0f,   100.0f, "%",  100.0f, ParameterText::number,     false, &EngineParameters::mix,          false },
}};

} // namespace orvalis
