#include "engine/SyncDivisions.h"

#include "engine/EngineParameters.h"

int SyncDivisions::indexFor (float timeNormalised) noexcept
{
    const float t = clampNormalised (timeNormalised);
    return 10 + (int) ((1.0f - t) * 16.0f);
}

float SyncDivisions::timeMs (int hostTempo, int index) noexcept
{
    index = index < 0 ? 0 : (index >= count ? count - 1 : index);
    return 60.0f / (float) hostTempo * 1000.0f * factors[index];
}
