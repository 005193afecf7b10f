#include "engine/SyncDivisions.h"

#include "engine/NormalisedRange.h"

namespace hollowtide::engine
{

namespace
{
constexpr int topKnobIndex = 10;      // "1/1": the Delay knob's division at full turn
constexpr float knobDivisions = 16.0f; // the knob's travel spans 16 divisions below that (to "1/32t")
} // namespace

int SyncDivisions::indexFor (float timeNormalised) noexcept
{
    const float t = clampNormalised (timeNormalised);
    return topKnobIndex + (int) ((1.0f - t) * knobDivisions);
}

float SyncDivisions::timeMs (int hostTempo, int index) noexcept
{
    index = index < 0 ? 0 : (index >= count ? count - 1 : index);
    // One quarter note lasts 60 s / bpm.
    return 60.0f / (float) hostTempo * 1000.0f * factors[index];
}

} // namespace hollowtide::engine
