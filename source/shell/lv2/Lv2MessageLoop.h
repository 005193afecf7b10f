#pragma once

#include <memory>

namespace orvalis::lv2
{

/** While any of these lives, the framework's messages (timers, async updates, the news
    download's notices) are handled on a thread of the plug-in's own: an LV2 host runs no
    loop the plug-in can join until it opens the plug-in's UI. */
class PluginMessageThread
{
public:
    PluginMessageThread();
    ~PluginMessageThread();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

/** While any of these lives (an open UI), the plug-in's own message thread rests and the
    host's UI thread handles the framework's messages, each time it calls the UI's idle
    function. */
class HostDrivenMessages
{
public:
    HostDrivenMessages();
    ~HostDrivenMessages();

    /** Handles every message waiting. Called by the host on its UI thread. */
    void dispatchPending();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace orvalis::lv2
