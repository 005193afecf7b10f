// The standalone app. JUCE's plug-in window does the device handling and the window; this
// application object adds what a desktop program owes its user: a logout (SIGTERM) or a
// Ctrl-C (SIGINT) saves like closing the window does, and the sound is written to the
// settings file a couple of seconds after it changes, so a crash loses little; Ctrl+Q quits
// and saves like closing the window does.
#include <juce_core/system/juce_TargetPlatform.h>
#include <juce_audio_plugin_client/utility/juce_CheckSettingMacros.h>
#include <juce_audio_plugin_client/utility/juce_IncludeSystemHeaders.h>
#include <juce_audio_plugin_client/utility/juce_IncludeModuleHeaders.h>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace
{
/** A logout or Ctrl-C writes a byte into this pipe; the message loop watches its other
    end, so the app hears of it at once without polling for it. */
int quitSignalPipe[2] = { -1, -1 };

extern "C" void onQuitSignal (int)
{
    const auto savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = write (quitSignalPipe[1], &byte, 1);
    errno = savedErrno;
}

bool installQuitSignalHandlers()
{
    if (pipe2 (quitSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;

    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction (SIGTERM, &action, nullptr);
    sigaction (SIGINT, &action, nullptr);
    return true;
}

class HollowtideStandaloneApp final : public juce::JUCEApplication,
                                      private juce::Timer,
                                      private juce::KeyListener
{
public:
    HollowtideStandaloneApp()
    {
        // The same file JUCE's own standalone app uses (~/.config/Hollowtide.settings), so
        // what earlier versions saved comes back.
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
        options.folderName = "~/.config";
        properties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        window = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            properties.getUserSettings(), false);
        window->setVisible (true);
        // Keys the panel does not use reach the window's listeners.
        window->addKeyListener (this);

        // JUCE's own SIGINT handler quits without saving; ours replaces it.
        if (installQuitSignalHandlers())
            juce::LinuxEventLoop::registerFdCallback (quitSignalPipe[0], [this] (int fd)
            {
                char bytes[16];
                while (read (fd, bytes, sizeof (bytes)) > 0) {}
                systemRequestedQuit();
            });

        lastSavedState = currentState();
        startTimer (pollIntervalMs);
    }

    void shutdown() override
    {
        stopTimer();
        if (quitSignalPipe[0] >= 0)
            juce::LinuxEventLoop::unregisterFdCallback (quitSignalPipe[0]);
        if (window != nullptr)
            window->removeKeyListener (this);
        window = nullptr;
        properties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        saveNow();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, [] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
            return;
        }

        quit();
    }

private:
    bool keyPressed (const juce::KeyPress& key, Component*) override  // (JUCE's headers define Component as juce::Component here)
    {
        if (key == juce::KeyPress ('q', juce::ModifierKeys::commandModifier, 0))
        {
            systemRequestedQuit();
            return true;
        }
        return false;
    }
    /** How long a changed sound waits before it is written: long enough that a knob being
        turned is not saved on every step, short enough that a crash loses little. */
    static constexpr int settleTimeMs = 2000;
    /** How often the sound is compared with the one saved last. */
    static constexpr int pollIntervalMs = settleTimeMs / 4;

    juce::MemoryBlock currentState() const
    {
        juce::MemoryBlock state;

        if (window != nullptr)
            if (auto* processor = window->getAudioProcessor())
                processor->getStateInformation (state);

        return state;
    }

    void saveNow()
    {
        if (window == nullptr)
            return;

        window->pluginHolder->savePluginState();
        properties.saveIfNeeded();
        lastSavedState = currentState();
        msSinceChangeSeen = 0;
    }

    void timerCallback() override
    {
        if (currentState() == lastSavedState)
        {
            msSinceChangeSeen = 0;
            return;
        }

        msSinceChangeSeen += pollIntervalMs;

        if (msSinceChangeSeen >= settleTimeMs)
            saveNow();
    }

    juce::ApplicationProperties properties;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
    juce::MemoryBlock lastSavedState;
    int msSinceChangeSeen = 0;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new HollowtideStandaloneApp();
}
