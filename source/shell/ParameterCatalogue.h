#pragma once

#include "engine/EngineParameters.h"

#include <array>

namespace orvalis
{

/** The engine's parameter block, which each row of the catalogue feeds. */
using EngineParameters = hollowtide::engine::EngineParameters;

/** How a parameter's value reads as text. */
enum class ParameterText
{
    number,      // "50.0 %", "-6.0 dB": the value in range units and the unit
    onOff,       // "On" above the middle, else "Off"
    echoChorus,  // "Chorus" above the middle, else "Echo"
    delayTime    // the delay time in whole ms, or with Tempo Sync on the note division
};

/** The parameters by name, in host index order: ParamId n is the catalogue's row n and the
    processor's parameter n. Code names a parameter by this; the ID strings are for hosts
    and documents. */
enum class ParamId
{
    hq, power, boost, mode, blend, feedback, time, modulation,
    sync, stereo, spread, ducking, extension, inputGain, outputGain, mix
};

/** One row of the plug-in's parameter set: everything the host, the presets, the texts
    and the audio path know about a parameter. Values are in range units. Adding a
    parameter is adding a row (and, when the engine reads it, its EngineParameters field). */
struct ParameterInfo
{
    ParamId key;
    const char* id;
    const char* name;
    float rangeStart;
    float rangeEnd;
    const char* unitLabel;
    float defaultValue;
    ParameterText text;
    /** Whether presets carry it. HQ belongs to the project: only the host state has it. */
    bool savedInPresets;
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
    // key                  ID         name                 range            unit  default text                       presets 2 steps engine field                  in range units
    { ParamId::hq,          "HQ",      "HQ",                0.0f,   1.0f,   "",   0.0f,   ParameterText::onOff,      false,  true,  &EngineParameters::hq,           false },
    { ParamId::power,       "POWER",   "Power",             0.0f,   1.0f,   "",   1.0f,   ParameterText::onOff,      true,   true,  &EngineParameters::power,        false },
    { ParamId::boost,       "EBOOST",  "Boost",             0.0f,   1.0f,   "",   0.0f,   ParameterText::onOff,      true,   false, &EngineParameters::boost,        false },
    { ParamId::mode,        "EMODE",   "Echo Mode",         0.0f,   1.0f,   "",   0.0f,   ParameterText::echoChorus, true,   false, &EngineParameters::mode,         false },
    { ParamId::blend,       "EBLEND",  "Blend",             0.0f,   100.0f, "%",  50.0f,  ParameterText::number,     true,   false, &EngineParameters::blend,        false },
    { ParamId::feedback,    "EFBK",    "Feedback",          0.0f,   100.0f, "%",  0.0f,   ParameterText::number,     true,   false, &EngineParameters::feedback,     false },
    { ParamId::time,        "ETIME",   "Delay",             0.0f,   100.0f, "%",  50.0f,  ParameterText::delayTime,  true,   false, &EngineParameters::time,         false },
    { ParamId::modulation,  "EMOD",    "Modulation Amount", 0.0f,   100.0f, "%",  0.0f,   ParameterText::number,     true,   false, &EngineParameters::modulation,   false },
    { ParamId::sync,        "ESYNC",   "Tempo Sync",        0.0f,   1.0f,   "",   0.0f,   ParameterText::onOff,      true,   false, &EngineParameters::sync,         false },
    { ParamId::stereo,      "ESTEREO", "Stereo Mode",       0.0f,   1.0f,   "",   0.0f,   ParameterText::onOff,      true,   false, &EngineParameters::stereo,       false },
    { ParamId::spread,      "ESPREAD", "Stereo Spread",     0.0f,   100.0f, "%",  0.0f,   ParameterText::number,     true,   false, &EngineParameters::spread,       false },
    { ParamId::ducking,     "DUCK",    "Ducking",           0.0f,   100.0f, "%",  0.0f,   ParameterText::number,     true,   false, &EngineParameters::ducking,      false },
    { ParamId::extension,   "EEXT",    "Delay Extension",   0.0f,   1.0f,   "",   0.0f,   ParameterText::onOff,      true,   false, &EngineParameters::extension,    false },
    { ParamId::inputGain,   "IGAIN",   "Input Gain",        -24.0f, 24.0f,  "dB", 0.0f,   ParameterText::number,     true,   false, &EngineParameters::inputGainDb,  true  },
    { ParamId::outputGain,  "OGAIN",   "Output Gain",       -24.0f, 24.0f,  "dB", 0.0f,   ParameterText::number,     true,   false, &EngineParameters::outputGainDb, true  },
    { ParamId::mix,         "MIX",     "Mix",               0.0f,   100.0f, "%",  100.0f, ParameterText::number,     true,   false, &EngineParameters::mix,          false },
}};

namespace detail
{
    constexpr bool catalogueFollowsParamIds()
    {
        for (size_t i = 0; i < parameterCatalogue.size(); ++i)
            if (parameterCatalogue[i].key != (ParamId) i)
                return false;
        return true;
    }
}
static_assert (detail::catalogueFollowsParamIds(), "ParamId n names catalogue row n");
static_assert ((size_t) ParamId::mix + 1 == parameterCatalogue.size(), "one ParamId per row");

/** The host index of a parameter, and its catalogue row. */
constexpr int indexOf (ParamId id) noexcept { return (int) id; }
constexpr const ParameterInfo& infoOf (ParamId id) noexcept { return parameterCatalogue[(size_t) id]; }

} // namespace orvalis
