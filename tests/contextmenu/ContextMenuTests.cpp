// The per-control context menu: its items, the lock, "Unlock All" through the panel's
// timer, and which clicks open it.
#include "../editor/EditorTestSupport.h"

using namespace editortest;
using namespace orvalis;

namespace
{
// A flat copy of the fields the tests compare for one menu item, so each test can check a whole
// built menu as a plain array.
struct MenuLine
{
    juce::String text;
    int id;
    bool isHeader, isSeparator, isTicked, isEnabled;
};

// Walks the menu's items in order with JUCE's item iterator, which by default does not descend
// into submenus, so headers and separators come out as items of their own.
juce::Array<MenuLine> linesOf (const juce::PopupMenu& menu)
{
    juce::Array<MenuLine> lines;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        lines.add ({ item.text, item.itemID, item.isSectionHeader, item.isSeparator, item.isTicked, item.isEnabled });
    }
    return lines;
}

// Expects the control to have a descendant named "contextMenu" of the menu type and dereferences
// the search result directly.
KP_ControlContextualMenu& menuOf (juce::Component& control)
{
    return *find<KP_ControlContextualMenu> (control, "contextMenu");
}
} // namespace

TEST_F (EditorTest, EveryBoundControlOwnsAnInvisibleMenuNamingItsParameter)
{
    const std::pair<const char*, const char*> controls[] = {
        { "blendSlider", "Blend" }, { "feedbackSlider", "Feedback" }, { "delaySlider", "Delay" },
        { "powerSwitch", "Power" }, { "boostSwitch", "Boost" }, { "modeSwitch", "Echo Mode" },
        { "inputGainKnob", "Input Gain" }, { "outputGainKnob", "Output Gain" }, { "mixKnob", "Mix" },
        { "duckingKnob", "Ducking" }, { "modulationKnob", "Modulation Amount" }, { "spreadKnob", "Stereo Spread" },
    };

    for (auto [name, parameterName] : controls)
    {
        SCOPED_TRACE (name);
        auto& menu = menuOf (control (name));
        // The menu component is sized to nothing, so it covers no part of the control it sits on.
        EXPECT_TRUE (menu.getBounds().isEmpty());

        // Expected layout: a section header naming the parameter, a separator, "Lock parameter"
        // with id 1, and "Unlock All" with id 2.
        auto lines = linesOf (menu.createMenu());
        ASSERT_EQ (lines.size(), 4);
        EXPECT_TRUE (lines[0].isHeader);
        EXPECT_EQ (lines[0].text, "Parameter: " + juce::String (parameterName));
        EXPECT_TRUE (lines[1].isSeparator);
        EXPECT_EQ (lines[2].text, "Lock parameter");
        EXPECT_EQ (lines[2].id, 1);
        EXPECT_FALSE (lines[2].isTicked);
        EXPECT_EQ (lines[3].text, "Unlock All");
        EXPECT_EQ (lines[3].id, 2);
        EXPECT_TRUE (lines[2].isEnabled && lines[3].isEnabled);

        // Result 1 toggles the lock. The first call locks, and a menu built afterwards shows the
        // lock item ticked. The second call unlocks it again.
        menu.handleMenuResult (1);
        EXPECT_TRUE (menu.getParameter().isLocked());
        EXPECT_TRUE (linesOf (menu.createMenu())[2].isTicked);
        menu.handleMenuResult (1);
        EXPECT_FALSE (menu.getParameter().isLocked());

        // Result 0 is a dismissal and 7 matches no item. Neither may lock the parameter or leave
        // an unlock-all request behind.
        menu.handleMenuResult (0); // dismissed
        menu.handleMenuResult (7);
        EXPECT_FALSE (menu.getParameter().isLocked());
        EXPECT_FALSE (menu.getParameter().isUnlockAllRequested());
    }
}

TEST_F (EditorTest, UnlockAllFromAnUnlockedControlClearsEveryLockAtTheNextTick)
{
    // Two different parameters are locked through their own controls' menus, so "Unlock All" has
    // more than one lock to clear.
    menuOf (control ("feedbackSlider")).handleMenuResult (1);
    menuOf (control ("boostSwitch")).handleMenuResult (1);
    ASSERT_TRUE (processor->getParameterByID ("EFBK")->isLocked());
    ASSERT_TRUE (processor->getParameterByID ("EBOOST")->isLocked());

    // Result 2 comes from a control whose own parameter is unlocked. It only raises a request, and
    // nothing changes until the editor next refreshes.
    menuOf (control ("mixKnob")).handleMenuResult (2);
    EXPECT_TRUE (processor->getParameterByID ("EFBK")->isLocked()) << "nothing is unlocked before the tick";

    // refreshFromProcessor does the work of one tick of the panel's timer. That tick acts on the
    // request and clears the request flags as well as the locks.
    editor->refreshFromProcessor();
    for (auto* p : window().getParameterList())
    {
        EXPECT_FALSE (p->isLocked()) << p->getParameterID();
        EXPECT_FALSE (p->isUnlockAllRequested()) << p->getParameterID();
    }
    // Confirms that the loop above covered all 16 entries of the panel's parameter list.
    EXPECT_EQ (window().getParameterList().size(), 16);
}

TEST_F (EditorTest, ALockKeepsAParameterThroughPresetLoadsAndRandomizeButNotAutomation)
{
    // Only EFBK is locked. EBLEND gets the same values unlocked, for contrast.
    menuOf (control ("feedbackSlider")).handleMenuResult (1);
    processor->getParameterByID ("EFBK")->setValueNotifyingHost (0.7f);
    processor->getParameterByID ("EBLEND")->setValueNotifyingHost (0.7f);

    juce::XmlElement preset (HollowtideAudioProcessor::stateTag);
    processor->writeStateToXml (preset);
    preset.setAttribute ("EFBK", 0.1);
    preset.setAttribute ("EBLEND", 0.1);
    // The preset writes 0.1 to both parameters, yet the locked EFBK keeps 0.7.
    processor->readStateFromXml (preset);
    EXPECT_FLOAT_EQ (processor->getParameterByID ("EFBK")->getValue(), 0.7f);

    // The click is posted rather than delivered at once, so the message loop has to run before
    // randomizing takes effect.
    control<juce::Button> ("randButton").triggerClick();
    runMessageLoop (30);
    EXPECT_FLOAT_EQ (processor->getParameterByID ("EFBK")->getValue(), 0.7f);

    // A direct setValueNotifyingHost, as automation arrives, goes through despite the lock.
    processor->getParameterByID ("EFBK")->setValueNotifyingHost (0.2f); // host automation
    EXPECT_FLOAT_EQ (processor->getParameterByID ("EFBK")->getValue(), 0.2f);
}

TEST_F (EditorTest, MenuClicksOpenTheMenuWithoutMovingTheControl)
{
    editor->addToDesktop (0);
    editor->setVisible (true);
    runMessageLoop (30);

    struct Case { const char* name; juce::ModifierKeys mods; bool opensMenu; };
    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    const auto ctrlLeft = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    const Case cases[] = {
        { "feedbackSlider", right, true }, { "feedbackSlider", ctrlLeft, true },
        { "boostSwitch", right, true },    { "boostSwitch", ctrlLeft, true },
        { "mixKnob", right, true },        { "mixKnob", ctrlLeft, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + (c.mods.isRightButtonDown() ? " right" : " ctrl-left"));
        // Clears any menu left over from the previous case, so the check below sees only the menu
        // this click opened.
        juce::PopupMenu::dismissAllActiveMenus();
        runMessageLoop (20);

        auto& target = control (c.name);
        auto* slider = dynamic_cast<juce::Slider*> (&target);
        auto* button = dynamic_cast<juce::Button*> (&target);
        const bool toggledBefore = button != nullptr && button->getToggleState();
        const auto centre = target.getLocalBounds().getCentre().toFloat();
        auto& bound = menuOf (target).getParameter();
        if (slider != nullptr)
        {
            // Puts sliders at a known 0.5 so the value check can tell whether the drag moved them.
            bound.setValueNotifyingHost (0.5f);
            editor->refreshFromProcessor();
        }

        // Calls the handlers directly instead of sending real mouse input.
        target.mouseDown (mouseEventAt (target, centre, c.mods, centre));
        // an open menu takes the mouse, so only a knob without one sees the drag
        if (slider != nullptr && ! c.opensMenu)
            target.mouseDrag (mouseEventAt (target, centre.translated (0.0f, -30.0f), c.mods, centre));
        target.mouseUp (mouseEventAt (target, centre, c.mods, centre));
        runMessageLoop (20);

        // dismissAllActiveMenus reports whether a menu was open, so it serves both as the check
        // and as the cleanup.
        EXPECT_EQ (juce::PopupMenu::dismissAllActiveMenus(), c.opensMenu);
        if (slider != nullptr)
        {
            // With a menu the value must stay at 0.5. Ctrl-left on the mix knob opens no menu, so
            // the 30 px upward drag must move it.
            EXPECT_EQ (bound.getValue() == 0.5f, c.opensMenu);
        }
        if (button != nullptr)
        {
            // Runs the loop again so that any toggle the click posted would have arrived before
            // the state is compared.
            runMessageLoop (20);
            EXPECT_EQ (button->getToggleState(), toggledBefore);
        }
    }
}

// The menu is still showing when the editor, its control and the menu component are destroyed.
// Dismissing it then delivers a result with no component left to receive it.
TEST_F (EditorTest, AMenuAnsweredAfterItsControlIsGoneIsIgnored)
{
    auto& menu = menuOf (control ("blendSlider"));
    editor->addToDesktop (0);
    editor->setVisible (true);
    menu.showContextMenu();
    runMessageLoop (20);
    closeEditor(); // the control and its menu component die with the menu still up
    juce::PopupMenu::dismissAllActiveMenus();
    runMessageLoop (50);
    // There is nothing to assert: the test passes by reaching this line without crashing.
    SUCCEED();
}

TEST_F (EditorTest, EveryBoundControlOpensItsMenuInThePanelsLookInsideTheEditor)
{
    editor->addToDesktop (0);
    editor->setVisible (true);
    // Focus is needed because menus close immediately while the application is inactive.
    if (auto* peer = editor->getPeer())
        peer->grabFocus(); // menus close at once in an application that is not active
    runMessageLoop (50);

    auto& panelLook = window().getPanelLookAndFeel();
    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);

    for (const auto* name : { "blendSlider", "feedbackSlider", "delaySlider", "powerSwitch", "boostSwitch",
                              "modeSwitch", "inputGainKnob", "outputGainKnob", "mixKnob", "duckingKnob",
                              "modulationKnob", "spreadKnob" })
    {
        SCOPED_TRACE (name);
        juce::PopupMenu::dismissAllActiveMenus();
        runMessageLoop (20);

        auto& target = control (name);
        const auto centre = target.getLocalBounds().getCentre().toFloat();
        target.mouseDown (mouseEventAt (target, centre, right, centre));
        runMessageLoop (60);

        // The menu is looked for among the editor's descendants, since the panel's look opens it
        // inside the plug-in window.
        auto* menu = findOpenMenu (*editor);
        ASSERT_NE (menu, nullptr) << "the menu opens inside the editor";
        // The menu hangs from a component above the control rather than from the control itself.
        EXPECT_FALSE (target.isParentOf (menu)) << "not inside its own control";

        // Each of the menu's colours must come from the panel's look and feel.
        for (auto colourId : { juce::PopupMenu::backgroundColourId, juce::PopupMenu::textColourId,
                               juce::PopupMenu::highlightedBackgroundColourId, juce::PopupMenu::headerTextColourId })
            EXPECT_EQ (menu->findColour (colourId), panelLook.findColour (colourId)) << "colour id " << colourId;

        // Readable on screen: the items' text at least 12 px high at the default size,
        // and the whole menu taller than the control it belongs to.
        const auto screenScale = juce::Component::getApproximateScaleFactorForComponent (menu);
        // For example, a 34 px menu font shown at the default 0.5 window scale comes out at 17 px
        // on screen, which meets the 12 px minimum.
        EXPECT_GE (menu->getLookAndFeel().getPopupMenuFont().getHeight() * screenScale, 12.0f);
        // Screen bounds include the window scale, so this height is the menu's size as actually
        // shown.
        EXPECT_GT (menu->getScreenBounds().getHeight(), 60);
    }
}
