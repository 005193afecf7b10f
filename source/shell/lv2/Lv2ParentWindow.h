#pragma once

#include <juce_graphics/juce_graphics.h>

namespace orvalis::lv2
{

/** The size of the host's window that holds the UI (ui:parent, an X11 window), read from
    the X server through the framework's own connection: one round trip. Nothing (0 x 0)
    when it cannot be read. Message thread. */
juce::Point<int> parentWindowSize (void* parent);

} // namespace orvalis::lv2
