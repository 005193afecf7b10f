// The X11 declarations the framework's message thread helpers need, kept out of every other
// file of the LV2 wrapper.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

#include "shell/lv2/Lv2MessageLoop.h"

namespace orvalis::lv2
{

struct PluginMessageThread::Impl
{
    juce::SharedResourcePointer<juce::MessageThread> thread;
};

PluginMessageThread::PluginMessageThread() : impl (std::make_unique<Impl>()) {}
PluginMessageThread::~PluginMessageThread() = default;

struct HostDrivenMessages::Impl
{
    juce::SharedResourcePointer<juce::HostDrivenEventLoop> loop;
};

HostDrivenMessages::HostDrivenMessages() : impl (std::make_unique<Impl>()) {}
HostDrivenMessages::~HostDrivenMessages() = default;

void HostDrivenMessages::dispatchPending()
{
    impl->loop->processPendingEvents();
}

} // namespace orvalis::lv2
