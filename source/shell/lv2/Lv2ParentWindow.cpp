// The X11 headers come in through the framework's own switch, in a file of their own: their
// macros (None, Status, Bool) would clash with other headers of the plug-in.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "shell/lv2/Lv2ParentWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvalis::lv2
{

juce::Point<int> parentWindowSize (void* parent)
{
    const auto window = (::Window) (juce::pointer_sized_uint) parent;
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (display == nullptr || window == 0)
        return {};

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    if (juce::X11Symbols::getInstance()->xGetGeometry (display, (::Drawable) window, &root, &x, &y,
                                                       &width, &height, &border, &depth) == 0)
        return {};
    return { (int) width, (int) height };
}

} // namespace orvalis::lv2
