// An open editor that nothing happens to costs next to nothing: its timer's ticks touch no
// control and repaint nothing, a change repaints only the control that shows it, the timer
// slows down while all is still, and no hidden native window is kept busy.
#include "AllocationCounter.h"
#include "EditorTestSupport.h"

#include "editor/widgets/FilmStripKnob.h"
#include "editor/widgets/KP_Animation.h"
#include "editor/widgets/KP_ColorKnob.h"
#include "editor/widgets/KP_ImageButton.h"

#include <iostream>

#include <unistd.h>

using namespace editortest;
using namespace orvalis;

namespace
{
/** Stands in as the panel's cached image: told of every area repainted inside the panel,
    in the panel's coordinates. Draws nothing (the panel is never on screen here). */
struct RepaintSpy final : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { everything = true; return true; }
    bool invalidate (const juce::Rectangle<int>& area) override { areas.add (area); return true; }
    void releaseResources() override {}

    bool nothing() const { return ! everything && areas.isEmpty(); }
    void clear() { everything = false; areas.clear(); }

    bool everything = false;
    juce::Array<juce::Rectangle<int>> areas;
};

class IdleEditorTest : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        spy = new RepaintSpy();
        window().setCachedComponentImage (spy);
        // A panel opened right after its processor asks for the preset once more: done.
        editor->refreshFromProcessor();
        editor->refreshFromProcessor();
        spy->clear();
    }

    void TearDown() override
    {
        window().setCachedComponentImage (nullptr);
        EditorTest::TearDown();
    }

    /** Where a control lies in the panel. */
    juce::Rectangle<int> inPanel (const juce::String& name)
    {
        auto& c = control (name);
        return window().getLocalArea (&c, c.getLocalBounds());
    }

    RepaintSpy* spy = nullptr;  // owned by the panel
};

TEST_F (IdleEditorTest, ATickWithNothingChangedDoesNoWorkAndAChangeRepaintsOnlyItsControls)
{
    {
        const CountedAllocations allocations;
        for (int tick = 0; tick < 50; ++tick)
            editor->refreshFromProcessor();
        EXPECT_EQ (allocations.count(), 0) << "a still tick looks nothing up by name and formats no text";
    }
    EXPECT_TRUE (spy->nothing()) << "a still tick repaints nothing";

    struct Case
    {
        const char* parameterId;
        float value;
        juce::StringArray controls;  // the controls that may repaint (at least one of them must)
    };
    const Case cases[] = {
        { "MIX", 0.25f, { "mixKnob" } },
        { "EBLEND", 0.9f, { "blendSlider" } },
        { "ETIME", 0.1f, { "delaySlider" } },
        { "POWER", 0.0f, { "powerSwitch", "powerLedAnimation" } },
        { "EMODE", 1.0f, { "modeSwitch" } },
        { "ESYNC", 1.0f, { "syncButton" } },
        { "HQ", 1.0f, { "hqButton" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.parameterId);
        parameter (c.parameterId).setValueNotifyingHost (c.value);
        editor->refreshFromProcessor();

        EXPECT_FALSE (spy->everything);
        EXPECT_FALSE (spy->areas.isEmpty()) << "the change shows";
        for (auto area : spy->areas)
        {
            const auto inAControl = std::any_of (c.controls.begin(), c.controls.end(),
                                                 [&] (const juce::String& name) { return inPanel (name).contains (area); });
            EXPECT_TRUE (inAControl) << "repainted " << area.toString() << " outside " << c.controls.joinIntoString (", ");
        }

        spy->clear();
        editor->refreshFromProcessor();
        EXPECT_TRUE (spy->nothing()) << "the next tick has nothing left to do";
    }
}

TEST_F (IdleEditorTest, AStillEditorPollsSlowerAndAChangeOrTheMouseBringsBackTheFullPace)
{
    using Editor = HollowtideAudioProcessorEditor;
    EXPECT_EQ (editor->getRefreshInterval(), Editor::refreshIntervalMs);

    auto rest = [this]
    {
        for (int tick = 0; tick < Editor::stillRefreshesBeforeResting; ++tick)
            editor->refreshFromProcessor();
        return editor->getRefreshInterval() == Editor::restingIntervalMs;
    };

    ASSERT_TRUE (rest());

    // automation from the host
    parameter ("EFBK").setValueNotifyingHost (0.8f);
    editor->refreshFromProcessor();
    EXPECT_EQ (editor->getRefreshInterval(), Editor::refreshIntervalMs);
    EXPECT_EQ (control<FilmStripKnob> ("feedbackSlider").getValue(), 0.8f);

    // a strip caption that turns to the value (the mouse resting on its knob)
    ASSERT_TRUE (rest());
    control<KP_ColorKnob> ("mixKnob").showValue = true;
    editor->refreshFromProcessor();
    EXPECT_EQ (editor->getRefreshInterval(), Editor::refreshIntervalMs);
    EXPECT_NE (control<juce::Label> ("mixLabel").getText(), "MIX");

    // the mouse moving over a control, through the window's own event path
    ASSERT_TRUE (rest());
    editor->addToDesktop (0);
    editor->setVisible (true);
    auto* peer = editor->getPeer();
    ASSERT_NE (peer, nullptr);
    const auto knob = editor->getLocalArea (&control ("spreadKnob"), control ("spreadKnob").getLocalBounds()).getCentre();
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, knob.toFloat(), juce::ModifierKeys(),
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::Time::currentTimeMillis());
    EXPECT_EQ (editor->getRefreshInterval(), Editor::refreshIntervalMs);
}

TEST_F (EditorTest, TheSettingsWindowIsANativeWindowOnlyWhileShown)
{
    // A hidden native window would keep its display timer waking the process.
    editor->addToDesktop (0);
    auto& settings = window().getSettingsWindow();
    EXPECT_FALSE (settings.window.isOnDesktop());

    window().getLogoMenu().handleMenuItem (5); // "Settings"
    runMessageLoop (50);
    EXPECT_TRUE (settings.window.isOnDesktop());
    EXPECT_TRUE (settings.window.isVisible());

    settings.content.buttonClicked (&settings.content.cancelButton);
    runMessageLoop (50);
    EXPECT_FALSE (settings.window.isVisible());
    EXPECT_FALSE (settings.window.isOnDesktop());

    // shown again, then closed with its own close button
    window().getLogoMenu().handleMenuItem (5);
    runMessageLoop (50);
    EXPECT_TRUE (settings.window.isOnDesktop());
    settings.window.closeButtonPressed();
    runMessageLoop (50);
    EXPECT_FALSE (settings.window.isOnDesktop());
}
} // namespace

namespace
{
/** Voluntary context switches so far of every thread of this process but the message
    thread: each time one went to sleep waiting (JUCE's timer thread between its ticks). The
    message thread is left out: the test's own dispatch loop naps a millisecond at a time. */
long long voluntarySwitches()
{
    long long total = 0;
    const auto messageThread = juce::String ((int) getpid());
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false, "*"))
        for (const auto& line : juce::StringArray::fromLines (task.getChildFile ("status").loadFileAsString()))
            if (line.startsWith ("voluntary_ctxt_switches:"))
                if (task.getFileName() != messageThread)
                    total += line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
    return total;
}
} // namespace

/** JUCE's Linux window hands out its repaints from a timer at the display's rate (100 Hz on
    Xvfb), for as long as the window exists. The build patches JUCE's window so that the timer
    rests (once a second) while there is nothing to paint: a still window hardly wakes the
    process, and a repaint brings the rate back. Without the patch the window alone wakes
    the process some 200 times in these two seconds. */
TEST (JuceWindowPatch, AStillWindowsDisplayTimerRestsAndARepaintWakesIt)
{
    struct Still final : juce::Component
    {
        void paint (juce::Graphics& g) override { ++paints; g.fillAll (juce::Colours::darkgrey); }
        int paints = 0;
    } window;
    window.setSize (300, 200);
    window.addToDesktop (0);
    window.setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1500); // shown, painted, then still

    const auto before = voluntarySwitches();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (2000);
    const auto whileStill = voluntarySwitches() - before;
    EXPECT_LT (whileStill, 60) << "wake-ups in two still seconds";
    std::cout << "    wake-ups of the other threads in two still seconds: " << whileStill << std::endl;

    // A repaint is handed out at once, not at the resting timer's next tick.
    const auto paintsBefore = window.paints;
    window.repaint();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
    EXPECT_GT (window.paints, paintsBefore) << "the repaint was painted within 150 ms";
    window.removeFromDesktop();
}
