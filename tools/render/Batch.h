#pragma once

#include "RenderOptions.h"

namespace hollowtide::render
{

/** Renders several inputs, each in a process of its own running this program, so that every
    result is exactly what rendering that file alone gives and one bad file cannot stop the
    others. Returns the exit code: 0 when every file was written. */
int runBatch (const RenderOptions& options);

} // namespace hollowtide::render
