// The knobs' value field, driven as a user does on the X server: Shift + double-click on
// the knob, type, Return.
#include "EditorTestSupport.h"

#include <cstdlib>
#include <functional>

using namespace editortest;
using namespace orvalis;

namespace
{
class ValueFieldTest : public EditorTest
{
protected:
    void SetUp() override
    {
        const auto* display = std::getenv ("DISPLAY");
        if (display == nullptr || *display == 0 || ! juce::File ("/usr/bin/xdotool").existsAsFile())
            GTEST_SKIP() << "needs an X server and xdotool";

        EditorTest::SetUp();
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setTopLeftPosition (40, 40);
        editor->setVisible (true);
        runMessageLoop (300);
        ASSERT_NE (editor->getPeer(), nullptr);
        windowId = juce::String ((juce::uint64) (juce::pointer_sized_uint) editor->getPeer()->getNativeHandle());
    }

    /** Runs xdotool with these arguments while the editor goes on handling its events. */
    void xdotool (const juce::StringArray& arguments)
    {
        juce::StringArray command { "xdotool" };
        command.addArray (arguments);
        juce::ChildProcess process;
        ASSERT_TRUE (process.start (command, 0));
        for (int i = 0; i < 500 && process.isRunning(); ++i)
            runMessageLoop (10);
        runMessageLoop (150);
    }

    /** Shift + double-click in the middle of a knob: its value field opens. */
    juce::TextEditor* openField (const char* knobName)
    {
        auto& knob = control<juce::Slider> (knobName);
        const auto centre = editor->getLocalPoint (&knob, knob.getLocalBounds().getCentre());
        xdotool ({ "windowfocus", "--sync", windowId });
        xdotool ({ "mousemove", "--window", windowId, juce::String (centre.x), juce::String (centre.y) });
        xdotool ({ "keydown", "shift", "click", "--repeat", "2", "--delay", "80", "1", "keyup", "shift" });
        return visibleField();
    }

    /** Types into the open field (replacing what it shows) and presses Return. */
    void typeAndReturn (const juce::String& typed)
    {
        if (typed.isNotEmpty())
            xdotool ({ "type", "--delay", "20", "--", typed });
        xdotool ({ "key", "Return" });
    }

    /** The open value field (the panel has one per knob once opened; one is visible). */
    juce::TextEditor* visibleField()
    {
        juce::TextEditor* found = nullptr;
        std::function<void (juce::Component&)> search = [&] (juce::Component& c)
        {
            for (auto* child : c.getChildren())
            {
                if (auto* field = dynamic_cast<juce::TextEditor*> (child); field != nullptr && field->getName() == "valueEditor"
                                                                            && field->isVisible())
                    found = field;
                search (*child);
            }
        };
        search (window());
        return found;
    }

    juce::String shownText (const char* id)
    {
        auto& p = parameter (id);
        return p.getText (p.getValue(), 64);
    }

    juce::String windowId;
};
} // namespace

TEST_F (ValueFieldTest, DelayTakesMillisecondsAndSecondsAndReturnAloneKeepsTheValue)
{
    auto& delay = parameter ("ETIME");
    ASSERT_EQ (delay.getValue(), 0.5f);

    auto* field = openField ("delaySlider");
    ASSERT_NE (field, nullptr);
    ASSERT_TRUE (field->isVisible());
    EXPECT_EQ (field->getText(), "150 ms") << "the delay the knob gives, before the plug-in is prepared";
    typeAndReturn ({});
    EXPECT_FALSE (field->isVisible());
    EXPECT_EQ (delay.getValue(), 0.5f) << "Return on the shown text changes nothing";

    struct Case { const char* typed; const char* shows; };
    for (const auto& c : { Case { "250", "250 ms" }, Case { "120 ms", "120 ms" }, Case { "0.3 s", "300 ms" } })
    {
        SCOPED_TRACE (c.typed);
        openField ("delaySlider");
        typeAndReturn (c.typed);
        EXPECT_EQ (shownText ("ETIME"), c.shows);
        EXPECT_LT (delay.getValue(), 1.0f);
    }
}

TEST_F (ValueFieldTest, AGainTakesDecibelsWithOrWithoutTheUnit)
{
    auto* field = openField ("inputGainKnob");
    ASSERT_NE (field, nullptr) << "the small knobs have a value field too";
    ASSERT_TRUE (field->isVisible());
    EXPECT_EQ (field->getText(), "0.0 dB");
    typeAndReturn ("-6");
    EXPECT_EQ (shownText ("IGAIN"), "-6.0 dB");

    openField ("outputGainKnob");
    typeAndReturn ("-6 dB");
    EXPECT_EQ (shownText ("OGAIN"), "-6.0 dB");
}

TEST_F (ValueFieldTest, NonsenseLeavesTheValueAndShowsItAgain)
{
    auto& blend = parameter ("EBLEND");
    blend.setValueNotifyingHost (0.4f);
    editor->refreshFromProcessor();

    auto* field = openField ("blendSlider");
    ASSERT_NE (field, nullptr);
    typeAndReturn ("loud");
    EXPECT_EQ (blend.getValue(), 0.4f);
    EXPECT_TRUE (field->isVisible()) << "the field stays open...";
    EXPECT_EQ (field->getText(), "40.0 %") << "...with the current value in it";

    typeAndReturn ("25 %");
    EXPECT_EQ (shownText ("EBLEND"), "25.0 %");
    EXPECT_FALSE (field->isVisible());
}

// The save dialog, met as a new user meets it: pointer on "Save", then typing. JUCE's own
// dialog (there is no desktop dialog here) used to open with the focus on itself, so the
// typed name went nowhere and Return saved the proposed name instead.
using SaveDialogTest = ValueFieldTest;

TEST_F (SaveDialogTest, TypingNamesThePresetAtOnce)
{
    parameter ("EFBK").setValueNotifyingHost (0.7f);

    auto& save = control<juce::Button> ("saveButton");
    const auto centre = editor->getLocalPoint (&save, save.getLocalBounds().getCentre());
    xdotool ({ "windowfocus", "--sync", windowId });
    xdotool ({ "mousemove", "--window", windowId, juce::String (centre.x), juce::String (centre.y), "click", "1" });
    runMessageLoop (500);
    ASSERT_NE (dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent()), nullptr);

    typeAndReturn ("Typed Name");
    runMessageLoop (300);

    const juce::File user (processor->getSettings().presetsPath + "User");
    EXPECT_TRUE (user.getChildFile ("Typed Name.ovp").existsAsFile()) << "saved under the typed name";
    EXPECT_FALSE (user.getChildFile ("00 - INIT.ovp").exists()) << "not under the proposed one";
    EXPECT_EQ (processor->getPresetSession().getName(), "Typed Name");
}
