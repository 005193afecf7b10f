// Xvfb runs with no window manager, so nobody has created the ICCCM atoms yet
// ("WM_PROTOCOLS" and friends). JUCE looks them up only if they exist and then writes
// window properties with a null atom, which kills the process with BadAtom on the first
// window. A desktop always has them; here we create them once, before JUCE's windowing
// starts, by talking to the X server directly.
#include <cstdlib>
#include <dlfcn.h>
#include <initializer_list>

namespace
{
struct CreateWindowManagerAtoms
{
    CreateWindowManagerAtoms()
    {
        const char* displayName = std::getenv ("DISPLAY");
        if (displayName == nullptr)
            return;

        void* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (x11 == nullptr)
            return;

        using OpenDisplay = void* (*) (const char*);
        using InternAtom = unsigned long (*) (void*, const char*, int);
        auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
        auto internAtom = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));

        if (openDisplay != nullptr && internAtom != nullptr)
        {
            if (void* display = openDisplay (displayName))
            {
                for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                                          "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                                          "_NET_WM_STATE_HIDDEN" })
                    internAtom (display, name, 0);

                // The connection stays open: Xvfb resets itself, forgetting every atom,
                // when its last client disconnects, which at this point would be us.
            }
        }
    }
};

const CreateWindowManagerAtoms createAtomsBeforeJuce;
} // namespace
