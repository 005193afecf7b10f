#pragma once

#include "shell/ParameterCatalogue.h"

#include <array>
#include <cstdint>

/** The LV2 plug-in's ports: their order, and how each parameter reads on its control port.

    Hosts that drive a plug-in through control ports only (pedalboard hosts, lv2apply, the
    generic controls and automation lanes of a DAW) see the values the editor shows: a
    percentage as 0 to 100, a gain in dB, a switch as a toggle, Echo/Chorus as a choice of
    two. The Delay knob's time depends on Tempo Sync and Delay Extension, so its port is the
    knob's position from 0 (shortest) to 1 (longest); an output port beside it shows the
    time that position gives, in ms.

    The order is part of every saved host project: ports are only ever added at the end. */
namespace orvalis::lv2
{

enum PortIndex : uint32_t
{
    audioIn1, audioIn2, audioOut1, audioOut2,
    timePosition,   // atom sequence of time:Position objects, optional
    latency,        // output: the latency in samples
    freeWheeling,   // input: offline render
    enabled,        // input: the host's bypass (0 = bypassed)
    firstParameter, // then one control input per parameter, in the catalogue's order
    parametersEnd = firstParameter + (uint32_t) parameterCatalogue.size(),
    delayInUse = parametersEnd, // output: the delay the Delay knob gives, in ms
    numPorts
};

/** The delay port's range in ms, up to the longest time a line's memory holds (a whole
    note under Tempo Sync at a very slow tempo asks for more: the port shows that too). */
inline constexpr float delayInUseMinimum = 0.0f;
inline constexpr float delayInUseMaximum = 15000.0f;

/** How a parameter's value is put on its port. */
enum class PortKind
{
    toggle,      // 0 or 1
    choice,      // Echo (0) or Chorus (1)
    rangeUnits,  // the parameter's range units: % as 0 to 100, dB as -24 to 24
    knob         // the knob's position, 0 to 1
};

inline PortKind portKindOf (const ParameterInfo& info)
{
    switch (info.text)
    {
        case ParameterText::onOff:      return PortKind::toggle;
        case ParameterText::echoChorus: return PortKind::choice;
        case ParameterText::delayTime:  return PortKind::knob;
        case ParameterText::number:     break;
    }
    return PortKind::rangeUnits;
}

inline float portMinimum (const ParameterInfo& info)
{
    return portKindOf (info) == PortKind::rangeUnits ? info.rangeStart : 0.0f;
}

inline float portMaximum (const ParameterInfo& info)
{
    return portKindOf (info) == PortKind::rangeUnits ? info.rangeEnd : 1.0f;
}

/** A normalised parameter value (0 to 1) as its port shows it. */
inline float portValueFor (const ParameterInfo& info, float normalised)
{
    switch (portKindOf (info))
    {
        case PortKind::toggle:
        case PortKind::choice:     return normalised > 0.5f ? 1.0f : 0.0f; // the product's own threshold
        case PortKind::knob:       return normalised;
        case PortKind::rangeUnits: break;
    }
    return info.rangeStart + normalised * (info.rangeEnd - info.rangeStart);
}

/** A port's value as the parameter's normalised value. Values out of the port's range are
    held at its ends; a toggle is on above zero, as LV2 defines toggles. */
inline float normalisedFor (const ParameterInfo& info, float portValue)
{
    if (! (portValue == portValue)) // NaN from a broken host: the port's minimum
        portValue = portMinimum (info);

    switch (portKindOf (info))
    {
        case PortKind::toggle:     return portValue > 0.0f ? 1.0f : 0.0f;
        case PortKind::choice:     return portValue > 0.5f ? 1.0f : 0.0f;
        case PortKind::knob:       return portValue < 0.0f ? 0.0f : (portValue > 1.0f ? 1.0f : portValue);
        case PortKind::rangeUnits: break;
    }
    const auto held = portValue < info.rangeStart ? info.rangeStart
                    : (portValue > info.rangeEnd ? info.rangeEnd : portValue);
    return (held - info.rangeStart) / (info.rangeEnd - info.rangeStart);
}

/** The port's default: the parameter's default, in the port's units. */
inline float portDefault (const ParameterInfo& info)
{
    return portValueFor (info, (info.defaultValue - info.rangeStart) / (info.rangeEnd - info.rangeStart));
}

/** The name a host shows for the port. */
inline const char* portNameOf (const ParameterInfo& info)
{
    return portKindOf (info) == PortKind::knob ? "Delay (knob position)" : info.name;
}

/** The catalogue row of a parameter port, or nullptr for any other port. */
inline const ParameterInfo* parameterOfPort (uint32_t port)
{
    if (port < firstParameter || port >= parametersEnd)
        return nullptr;
    return &parameterCatalogue[port - firstParameter];
}

/** The key and type of the plug-in's state in the LV2 state extension: the plug-in's state
    block (the state document behind a short header), base64-encoded, as a string. Earlier
    versions stored it the same way, so their projects open in this one and back. */
inline constexpr const char* stateKeySuffix = ":StateString";

} // namespace orvalis::lv2
