// The shipped standalone app, run for real on the test X server: what the user changed
// survives a logout (SIGTERM), a Ctrl-C (SIGINT) and a crash, and the app plays through a
// real JACK server.
#include "TempHome.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <jack/jack.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <thread>

namespace
{
using namespace std::chrono_literals;

juce::String run (const juce::StringArray& command, int timeoutMs = 20000)
{
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut))
        return {};
    auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (timeoutMs);
    return output.trim();
}

juce::File settingsFile()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config/Hollowtide.settings");
}

/** The sound the app saved last, as the plug-in's own state document. */
std::unique_ptr<juce::XmlElement> savedSound()
{
    auto properties = juce::parseXML (settingsFile());
    if (properties == nullptr)
        return {};

    for (auto* value : properties->getChildWithTagNameIterator ("VALUE"))
    {
        if (value->getStringAttribute ("name") != "filterState")
            continue;

        juce::MemoryBlock state;
        if (! state.fromBase64Encoding (value->getStringAttribute ("val")))
            return {};
        return juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    }
    return {};
}

double savedEchoMode()
{
    auto sound = savedSound();
    return sound != nullptr ? sound->getDoubleAttribute ("EchoMode", -1.0) : -1.0;
}

/** One run of the app, with its window found on the display. */
class App
{
public:
    /** Starts the app with this process's environment: the test's temporary HOME. */
    App()
    {
        pid = fork();
        if (pid == 0)
        {
            execl (HOLLOWTIDE_APP_EXE, HOLLOWTIDE_APP_EXE, (char*) nullptr);
            _exit (127);
        }

        window = run ({ "timeout", "30", "xdotool", "search", "--sync", "--onlyvisible", "--pid", juce::String (pid),
                        "--name", "^Hollowtide$" })
                     .upToFirstOccurrenceOf ("\n", false, false);
    }

    ~App()
    {
        if (pid > 0 && ! exited)
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
    }

    bool hasWindow() const { return window.isNotEmpty(); }

    /** Clicks a point of the editor, given in its own 700 x 600 coordinates. The editor
        fills the window's client area below the title bar, centred between the borders. */
    void clickEditor (int x, int y, bool raiseFirst = true)
    {
        const auto geometry = run ({ "xdotool", "getwindowgeometry", "--shell", window });
        juce::StringPairArray values;
        for (auto& line : juce::StringArray::fromLines (geometry))
            values.set (line.upToFirstOccurrenceOf ("=", false, false), line.fromFirstOccurrenceOf ("=", false, false));

        const auto left = values["X"].getIntValue(), top = values["Y"].getIntValue();
        const auto width = values["WIDTH"].getIntValue(), height = values["HEIGHT"].getIntValue();
        const auto border = (width - 700) / 2;
        const auto editorTop = top + height - border - 600;

        if (raiseFirst)
            run ({ "xdotool", "windowraise", window });
        run ({ "xdotool", "mousemove", "--sync", juce::String (left + border + x), juce::String (editorTop + y) });
        std::this_thread::sleep_for (200ms);
        run ({ "xdotool", "click", "1" });
        std::this_thread::sleep_for (300ms);
    }

    /** Presses keys in the app's window, as xdotool names them ("ctrl+q"). */
    void pressKeys (const juce::String& keys)
    {
        run ({ "xdotool", "windowfocus", "--sync", window });
        run ({ "xdotool", "key", "--clearmodifiers", keys });
    }

    /** Waits up to ten seconds for the app to end by itself; returns its exit status, or -1. */
    int waitForExit()
    {
        int status = 0;
        for (int i = 0; i < 100; ++i)
        {
            if (waitpid (pid, &status, WNOHANG) == pid)
            {
                exited = true;
                return status;
            }
            std::this_thread::sleep_for (100ms);
        }
        return -1;
    }

    /** Sends a signal and waits for the app to end; returns its exit status. */
    int stopWith (int signal)
    {
        kill (pid, signal);
        return waitForExit();
    }

private:
    pid_t pid = -1;
    bool exited = false;
    juce::String window;
};

/** The app needs an X server; clicking into it needs xdotool. */
bool canDriveTheApp()
{
    const auto* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != 0 && run ({ "which", "xdotool" }).isNotEmpty();
}

// The Echo Mode switch, in the editor's 700 x 600 coordinates.
constexpr int modeSwitchX = 580, modeSwitchY = 65;

class StandaloneApp : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        settingsFile().deleteFile();
        if (! canDriveTheApp())
            GTEST_SKIP() << "no X server or no xdotool";
    }
};

TEST_P (StandaloneApp, AQuitSignalSavesTheSoundLikeClosingTheWindow)
{
    {
        App app;
        ASSERT_TRUE (app.hasWindow());
        std::this_thread::sleep_for (500ms);
        app.clickEditor (modeSwitchX, modeSwitchY);
        const auto status = app.stopWith (GetParam());
        ASSERT_TRUE (WIFEXITED (status)) << "the app ended by the signal itself, without saving";
        EXPECT_EQ (WEXITSTATUS (status), 0);
    }
    EXPECT_EQ (savedEchoMode(), 1.0) << "the switched Echo Mode was saved";

    // Started again, the app plays the saved sound and saves it again on the next quit.
    {
        App app;
        ASSERT_TRUE (app.hasWindow());
        std::this_thread::sleep_for (500ms);
        app.stopWith (GetParam());
    }
    EXPECT_EQ (savedEchoMode(), 1.0);
}

INSTANTIATE_TEST_SUITE_P (Signals, StandaloneApp, ::testing::Values (SIGTERM, SIGINT),
                          [] (const auto& info) { return info.param == SIGTERM ? "SIGTERM" : "SIGINT"; });

TEST (StandaloneAppKeys, CtrlQQuitsAndSavesLikeClosingTheWindow)
{
    settingsFile().deleteFile();
    if (! canDriveTheApp())
        GTEST_SKIP() << "no X server or no xdotool";

    App app;
    ASSERT_TRUE (app.hasWindow());
    std::this_thread::sleep_for (500ms);
    app.clickEditor (modeSwitchX, modeSwitchY);
    app.pressKeys ("ctrl+q");
    const auto status = app.waitForExit();
    ASSERT_NE (status, -1) << "Ctrl+Q did not quit the app";
    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 0);
    EXPECT_EQ (savedEchoMode(), 1.0) << "the switched Echo Mode was saved";
}

TEST (StandaloneAppAutosave, AChangeIsSavedWithinSecondsSoACrashLosesLittle)
{
    settingsFile().deleteFile();
    if (! canDriveTheApp())
        GTEST_SKIP() << "no X server or no xdotool";

    App app;
    ASSERT_TRUE (app.hasWindow());
    std::this_thread::sleep_for (500ms);
    app.clickEditor (modeSwitchX, modeSwitchY);

    double mode = -1.0;
    for (int i = 0; i < 80 && mode != 1.0; ++i)
    {
        std::this_thread::sleep_for (100ms);
        mode = savedEchoMode();
    }
    EXPECT_EQ (mode, 1.0) << "the change was on disk within 8 s, while the app still ran";
    app.stopWith (SIGKILL);
    EXPECT_EQ (savedEchoMode(), 1.0);
}

//==============================================================================
void typeKeys (const juce::String& text)
{
    run ({ "xdotool", "type", "--delay", "30", text });
}

void pressKey (const juce::String& key)
{
    run ({ "xdotool", "key", key });
    std::this_thread::sleep_for (300ms);
}

// The disk of the preset bar, and the name box of the save dialog that opens over the
// editor, in the editor's 700 x 600 coordinates.
constexpr int saveButtonX = 503, saveButtonY = 17, saveNameBoxX = 360, saveNameBoxY = 460;

TEST (StandaloneAppFirstStart, TheFirstSaveFromAnEmptyHomeWorksAndANameLeadingOutOfTheLibraryIsRefused)
{
    if (! canDriveTheApp())
        GTEST_SKIP() << "no X server or no xdotool";

    TempHome newUser; // nothing in it: no Documents, no presets, no settings
    const auto library = newUser.presetsFolder();
    App app;
    ASSERT_TRUE (app.hasWindow());
    std::this_thread::sleep_for (1000ms);

    const auto saveAs = [&app] (const juce::String& typed, int returns)
    {
        app.clickEditor (saveButtonX, saveButtonY);
        std::this_thread::sleep_for (1000ms);
        app.clickEditor (saveNameBoxX, saveNameBoxY, false);
        pressKey ("ctrl+a");
        typeKeys (typed);
        for (int i = 0; i < returns; ++i)
            pressKey ("Return");
        std::this_thread::sleep_for (1200ms);
    };

    saveAs ("First Save", 1);
    EXPECT_TRUE (library.getChildFile ("User/First Save.ovp").existsAsFile())
        << "the first save lands in the User folder";

    // The dialog takes "../evil" as a step up and keeps "evil"; a second Return saves there,
    // in the library's top folder, which takes no presets.
    saveAs ("../evil", 2);
    EXPECT_EQ (newUser.folder().findChildFiles (juce::File::findFiles, true, "*evil*").size(), 0)
        << "nothing was written";

    app.stopWith (SIGTERM);
}

//==============================================================================
/** A JACK server with no sound card, under a name of its own, for one test. */
class DummyJackServer
{
public:
    DummyJackServer()
    {
        // One fixed name: JACK keeps at most eight servers in its registry and reclaims a
        // dead server's entry only for a server of the same name.
        setenv ("JACK_DEFAULT_SERVER", name, 1);
        setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);

        pid = fork();
        if (pid == 0)
        {
            execlp ("jackd", "jackd", "--no-realtime", "-n", name, "-d", "dummy", "-r", "48000", "-p", "256", (char*) nullptr);
            _exit (127);
        }

        for (int i = 0; i < 100 && client == nullptr; ++i)
        {
            std::this_thread::sleep_for (100ms);
            client = jack_client_open ("hollowtide-tone", JackNoStartServer, nullptr);
        }
    }

    ~DummyJackServer()
    {
        if (client != nullptr)
            jack_client_close (client);

        // A server stopped with SIGTERM leaves the registry clean for the next one.
        if (pid > 0)
        {
            kill (pid, SIGTERM);
            int status = 0;
            for (int i = 0; i < 50 && waitpid (pid, &status, WNOHANG) != pid; ++i)
                std::this_thread::sleep_for (100ms);
            kill (pid, SIGKILL);
            waitpid (pid, &status, WNOHANG);
        }
        unsetenv ("JACK_DEFAULT_SERVER");
    }

    static constexpr const char* name = "hollowtide-test-server";
    pid_t pid = -1;
    jack_client_t* client = nullptr;
};

/** Plays short 440 Hz bursts into the app, one a second, and measures what comes back
    during each burst's echo window, where a plain pass-through would be silent. */
struct ToneLoop
{
    static constexpr int period = 48000, burst = 2400, quietFrom = burst + 2400, quietTo = period - 2400;

    jack_port_t* out = nullptr;
    jack_port_t* in = nullptr;
    double phase = 0.0, rate = 48000.0;
    long long position = 0;
    std::atomic<double> returnedEnergy { 0.0 }, returnedQuietEnergy { 0.0 };
    std::atomic<int> returnedBlocks { 0 };

    static int process (jack_nframes_t frames, void* self)
    {
        auto& loop = *static_cast<ToneLoop*> (self);
        auto* toApp = static_cast<float*> (jack_port_get_buffer (loop.out, frames));
        auto* fromApp = static_cast<const float*> (jack_port_get_buffer (loop.in, frames));
        double returned = 0.0, quiet = 0.0;

        for (jack_nframes_t i = 0; i < frames; ++i, ++loop.position)
        {
            const auto where = (int) (loop.position % period);
            toApp[i] = where < burst ? 0.25f * (float) std::sin (loop.phase) : 0.0f;
            loop.phase += 2.0 * M_PI * 440.0 / loop.rate;
            const auto energy = (double) fromApp[i] * fromApp[i];
            returned += energy;
            if (where >= quietFrom && where < quietTo)
                quiet += energy;
        }

        loop.returnedEnergy = loop.returnedEnergy + returned;
        loop.returnedQuietEnergy = loop.returnedQuietEnergy + quiet;
        loop.returnedBlocks++;
        return 0;
    }
};

juce::StringArray portsOf (jack_client_t* client, const char* pattern, unsigned long flags)
{
    juce::StringArray names;
    if (auto** ports = jack_get_ports (client, pattern, JACK_DEFAULT_AUDIO_TYPE, flags))
    {
        for (auto** p = ports; *p != nullptr; ++p)
            names.add (*p);
        jack_free (ports);
    }
    return names;
}

TEST (StandaloneAppJack, PlaysThroughARealJackServer)
{
    if (run ({ "which", "jackd" }).isEmpty() || ! canDriveTheApp())
        GTEST_SKIP() << "no jackd, no X server or no xdotool";

    DummyJackServer jack;
    ASSERT_NE (jack.client, nullptr) << "jackd -d dummy did not start";

    // The app's audio settings as a user leaves them after choosing JACK in its Options,
    // with the input unmuted.
    settingsFile().getParentDirectory().createDirectory();
    settingsFile().replaceWithText (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
        "  <VALUE name=\"audioSetup\"><DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\""
        " audioInputDeviceName=\"system\" audioDeviceRate=\"48000.0\" audioDeviceBufferSize=\"256\"/></VALUE>\n"
        "  <VALUE name=\"shouldMuteInput\" val=\"0\"/>\n</PROPERTIES>\n");

    ToneLoop loop;
    loop.rate = jack_get_sample_rate (jack.client);
    loop.out = jack_port_register (jack.client, "to_app", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    loop.in = jack_port_register (jack.client, "from_app", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    ASSERT_EQ (jack_set_process_callback (jack.client, ToneLoop::process, &loop), 0);
    ASSERT_EQ (jack_activate (jack.client), 0);

    App app;
    ASSERT_TRUE (app.hasWindow());

    juce::StringArray appInputs, appOutputs;
    for (int i = 0; i < 100 && (appInputs.isEmpty() || appOutputs.isEmpty()); ++i)
    {
        std::this_thread::sleep_for (100ms);
        appInputs = portsOf (jack.client, "^Hollowtide:", JackPortIsInput);
        appOutputs = portsOf (jack.client, "^Hollowtide:", JackPortIsOutput);
    }
    ASSERT_FALSE (appInputs.isEmpty()) << "the app is a JACK client with audio inputs";
    ASSERT_FALSE (appOutputs.isEmpty());

    ASSERT_EQ (jack_connect (jack.client, jack_port_name (loop.out), appInputs[0].toRawUTF8()), 0);
    ASSERT_EQ (jack_connect (jack.client, appOutputs[0].toRawUTF8(), jack_port_name (loop.in)), 0);

    std::this_thread::sleep_for (1500ms);
    loop.returnedEnergy = 0.0;
    loop.returnedQuietEnergy = 0.0;
    std::this_thread::sleep_for (3000ms);

    EXPECT_GT (loop.returnedBlocks.load(), 500);
    EXPECT_GT (loop.returnedEnergy.load(), 1.0) << "the bursts came back out of the app";
    EXPECT_GT (loop.returnedQuietEnergy.load(), 0.05 * loop.returnedEnergy.load())
        << "what came back was processed: the echo sounds after each burst has ended";

    jack_deactivate (jack.client);
    app.stopWith (SIGTERM);
}
} // namespace
