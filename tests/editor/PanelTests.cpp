// The main panel at design size: the control table, both directions of every binding,
// the preset-modified mark, Randomize, film-strip frames, bubbles and keyboard focus.
#include "EditorTestSupport.h"

#include "editor/lookandfeel/PanelAssets.h"
#include "editor/PanelLayout.h"

using namespace editortest;
using namespace orvalis;

namespace
{
/** The parameter a control with a context menu is bound to, or an empty ID. */
juce::String boundParameterId (juce::Component& c)
{
    // The cast order picks the matching control type. A FilmStripKnob reaches its parameter
    // through its context menu, a KP_ColorKnob holds it directly, and an image button without a
    // context menu reports an empty ID. Any other component type also gives an empty ID.
    if (auto* knob = dynamic_cast<FilmStripKnob*> (&c))
        return knob->getContextMenu().getParameter().getParameterID();
    if (auto* knob = dynamic_cast<KP_ColorKnob*> (&c))
        return knob->getParameter().getParameterID();
    if (auto* button = dynamic_cast<KP_ImageButton*> (&c))
        return button->getContextMenu() != nullptr ? button->getContextMenu()->getParameter().getParameterID() : "";
    return {};
}

/** The parameter each control with a context menu is bound to; the others have none. */
juce::String expectedParameterId (const juce::String& name)
{
    // Twelve bindings. Every name not in this table maps to an empty ID, and boundParameterId must
    // report the same for that control.
    const std::pair<const char*, const char*> bindings[] = {
        { "blendSlider", "EBLEND" }, { "feedbackSlider", "EFBK" }, { "delaySlider", "ETIME" },
        { "powerSwitch", "POWER" }, { "boostSwitch", "EBOOST" }, { "modeSwitch", "EMODE" },
        { "inputGainKnob", "IGAIN" }, { "outputGainKnob", "OGAIN" }, { "mixKnob", "MIX" },
        { "duckingKnob", "DUCK" }, { "modulationKnob", "EMOD" }, { "spreadKnob", "ESPREAD" },
    };
    for (auto [control, id] : bindings)
        if (name == control)
            return id;
    return {};
}

/** Visible, and so are all the parts of the panel that hold it. */
bool visibleOnPanel (juce::Component& panel, juce::Component* c)
{
    // Walks from the control up its parents to the panel, failing at the first hidden one. If the
    // walk runs out of parents without meeting the panel, the control is not on the panel, and the
    // result is false.
    for (; c != nullptr && c != &panel; c = c->getParentComponent())
        if (! c->isVisible())
            return false;
    return c == &panel;
}

// Size of one frame of a picture whose frames are stacked top to bottom; the height is divided as
// integers. The knob strip's frames are 183 px high (frame 127 starts at row 127 × 183), and each
// one is as wide as the whole picture.
juce::Rectangle<int> pictureBounds (panel::Picture picture, int frames = 1)
{
    const auto image = panel::getPicture (picture);
    return { image.getWidth(), image.getHeight() / frames };
}
} // namespace

TEST_F (EditorTest, EveryControlSitsWhereTheLayoutPutsItAndIsBoundToItsParameter)
{
    // The panel is drawn at its design size of 1400 × 1200, whatever size the editor has.
    EXPECT_EQ (window().getBounds(), juce::Rectangle<int> (0, 0, 1400, 1200));

    for (const auto& place : panelLayout::places)
    {
        SCOPED_TRACE (place.name);
        auto* c = find (window(), place.name);
        ASSERT_NE (c, nullptr);
        // on the panel, whichever of its parts holds the control
        EXPECT_EQ (window().getLocalArea (c, c->getLocalBounds()), place.box.toRectangle());
        EXPECT_EQ (boundParameterId (*c), expectedParameterId (place.name));
        EXPECT_TRUE (visibleOnPanel (window(), c));

        // a click on it reaches it, not the part of the panel that holds it
        bool clicksOnIt = false, clicksOnChildren = false;
        c->getInterceptsMouseClicks (clicksOnIt, clicksOnChildren);
        // The background covers the whole surface, so a hit test at its centre lands on whatever
        // control sits there. It is left out.
        if (clicksOnIt && juce::String (place.name) != "Plugin BG")
        {
            auto* hit = window().getComponentAt (place.box.toRectangle().getCentre());
            // getComponentAt returns the deepest component at that point. A hit on one of the
            // control's own children counts as reaching it.
            EXPECT_TRUE (hit == c || c->isParentOf (hit)) << (hit != nullptr ? hit->getName() : "nothing");
        }
    }

    // the logo lies in its part and fills its menu's box: 24 % of the drawing's own size
    auto& logo = control<juce::Drawable> ("logo");
    const auto logoArea = window().getLocalArea (&logo, logo.getLocalBounds());
    // The logo drawing must lie within its layout area and be more than 190 px wide, so it fills
    // the logo menu's box rather than a corner of it.
    EXPECT_TRUE (panelLayout::logoArea.toRectangle().contains (logoArea)) << logoArea.toString();
    EXPECT_GT (logoArea.getWidth(), 190);

    const std::pair<const char*, const char*> captions[] = {
        { "inputGainLabel", "IN" }, { "outputGainLabel", "OUT" }, { "mixLabel", "MIX" },
        { "duckingLabel", "DUCKING" }, { "modulationLabel", "MOD" }, { "spreadLabel", "SPREAD" },
        { "delayExtLabel", "DELAY EXT." }, { "stereoLabel", "STEREO" }, { "syncLabel", "SYNC" },
    };
    for (auto [name, text] : captions)
        EXPECT_EQ (control<juce::Label> (name).getText(), juce::String (text)) << name;

    // Only the suffix is fixed; the text before " - v1.1.1" is not checked.
    EXPECT_TRUE (control<juce::Label> ("pluginVersion").getText().endsWith (" - v1.1.1"));
}

TEST_F (EditorTest, TheLayoutFitsTheArtworkAndNoTwoControlsOverlap)
{
    using namespace panelLayout;
    // The whole design surface. Every layout box must lie inside it.
    const auto surface = juce::Rectangle<int> (0, 0, surfaceWidth, surfaceHeight);

    // the pictures are drawn 1:1 (the footswitch a pixel smaller): the faceplate centred,
    // the large knobs at one frame of the strip, the LED at one frame of its strip, the
    // switches at their pictures' size
    EXPECT_EQ (faceplate.toRectangle().getCentre(), surface.getCentre());
    // Each box is paired with the size of one frame of its picture: one of
    // FilmStripKnob::numFrames for the large knobs, one of 2 for the LED, and the whole picture
    // for the faceplate and switches.
    const std::pair<Box, juce::Rectangle<int>> pictures[] = {
        { faceplate, pictureBounds (panel::Picture::faceplate) },
        { blendSlider, pictureBounds (panel::Picture::knobStrip, FilmStripKnob::numFrames) },
        { feedbackSlider, pictureBounds (panel::Picture::knobStrip, FilmStripKnob::numFrames) },
        { delaySlider, pictureBounds (panel::Picture::knobStrip, FilmStripKnob::numFrames) },
        { powerLedAnimation, pictureBounds (panel::Picture::ledStrip, 2) },
        { powerSwitch, pictureBounds (panel::Picture::footswitchOff) },
        { boostSwitch, pictureBounds (panel::Picture::boostOff) },
        { modeSwitch, pictureBounds (panel::Picture::modeOff) },
    };
    for (const auto& [box, picture] : pictures)
    {
        // A tolerance of 1 px allows the footswitch's box to be a pixel smaller than its picture.
        EXPECT_NEAR (box.width, picture.getWidth(), 1) << box.toRectangle().toString();
        EXPECT_NEAR (box.height, picture.getHeight(), 1) << box.toRectangle().toString();
    }

    // The faceplate and the version line take no clicks; everything else that does lies
    // on the surface and apart from the rest.
    std::vector<Place> clickable;
    for (const auto& place : places)
    {
        EXPECT_TRUE (surface.contains (place.box.toRectangle())) << place.name;
        // The faceplate and the version line lie under other controls by design, so only the
        // remaining places must keep apart.
        if (juce::String (place.name) != "Plugin BG" && juce::String (place.name) != "pluginVersion")
            clickable.push_back (place);
    }
    // Each unordered pair is checked once (j runs above i), so every overlap is reported a single
    // time, with both names.
    for (size_t i = 0; i < clickable.size(); ++i)
        for (size_t j = i + 1; j < clickable.size(); ++j)
            EXPECT_FALSE (clickable[i].box.toRectangle().intersects (clickable[j].box.toRectangle()))
                << clickable[i].name << " and " << clickable[j].name;

    // The preset bar: squares of the menu's height in one row around the centred menu,
    // all inside the bar's part.
    EXPECT_EQ (presetMenu.toRectangle().getCentreX(), surfaceWidth / 2);
    // Left to right along the bar. Each box's right edge must equal the next box's x, so the row
    // touches with no gaps and no overlaps.
    const Box row[] = { hqButton, randButton, resetButton, prevButton, presetMenu, nextButton, saveButton, delButton };
    for (size_t i = 0; i < std::size (row); ++i)
    {
        EXPECT_TRUE (presetBar.toRectangle().contains (row[i].toRectangle())) << (int) i;
        if (i + 1 < std::size (row))
        {
            EXPECT_EQ (row[i].getRight(), row[i + 1].x) << (int) i;
        }
        // The preset menu is the only box in the row that need not be square; it is recognised by
        // its x.
        if (row[i].x != presetMenu.x)
        {
            EXPECT_EQ (row[i].width, row[i].height) << (int) i;
        }
    }
    EXPECT_TRUE (logoArea.toRectangle().contains (logoMenu.toRectangle()));

    // The bottom strip, under the faceplate and within its width: each control a few
    // pixels under its caption and centred on it within 2 pixels.
    const std::pair<int, Box> strip[] = {
        { inputGainX, stripKnob (inputGainX) }, { outputGainX, stripKnob (outputGainX) },
        { mixX, stripKnob (mixX) }, { duckingX, stripKnob (duckingX) },
        { modulationX, stripKnob (modulationX) }, { spreadX, stripKnob (spreadX) },
        { delayExtX, stripToggle (delayExtX) }, { stereoX, stripToggle (stereoX) }, { syncX, stripToggle (syncX) },
    };
    // For each strip column, the caption lies below the faceplate and within its width. The
    // control's centre is within 2 px of the caption's centre, and its top is 1 to 8 px below the
    // caption's bottom.
    for (const auto& [labelX, controlBox] : strip)
    {
        SCOPED_TRACE (labelX);
        const auto label = stripLabel (labelX);
        EXPECT_GE (label.y, faceplate.getBottom());
        EXPECT_GE (label.x, faceplate.x);
        EXPECT_LE (label.getRight(), faceplate.getRight());
        EXPECT_NEAR (controlBox.toRectangle().getCentreX(), label.toRectangle().getCentreX(), 2);
        EXPECT_GT (controlBox.y, label.getBottom());
        EXPECT_LE (controlBox.y, label.getBottom() + 8);
    }
}

TEST_F (EditorTest, DraggingAKnobDrivesItsParameterInsideOneGesture)
{
    // Records the gesture begins, gesture ends and value changes the processor passes on to its
    // listeners.
    HostRecorder host;
    processor->addListener (&host);

    const std::pair<const char*, const char*> knobs[] = {
        { "blendSlider", "EBLEND" }, { "feedbackSlider", "EFBK" }, { "delaySlider", "ETIME" },
        { "inputGainKnob", "IGAIN" }, { "outputGainKnob", "OGAIN" }, { "mixKnob", "MIX" },
        { "duckingKnob", "DUCK" }, { "modulationKnob", "EMOD" }, { "spreadKnob", "ESPREAD" },
    };

    for (auto [name, id] : knobs)
    {
        SCOPED_TRACE (name);
        auto& p = parameter (id);
        // The parameter is set to 0.5 and the knob refreshed to show it. Then the recorder and the
        // modified flag are cleared, so only the drag's own effects are counted.
        p.setValueNotifyingHost (0.5f);
        editor->refreshFromProcessor();
        host.clear();
        processor->getSettings().presetModified = false;

        auto& knob = control<juce::Slider> (name);
        // 40 px upward; upward raises the value.
        dragVertically (knob, -40.0f); // up turns it clockwise

        EXPECT_GT (p.getValue(), 0.5f);
        // Knob and parameter must agree once the drag ends.
        EXPECT_FLOAT_EQ (p.getValue(), (float) knob.getValue());
        // Exactly one begin and one end, both for this parameter's index, with changes between
        // them: one host gesture per drag.
        ASSERT_EQ (host.begun.size(), 1);
        ASSERT_EQ (host.ended.size(), 1);
        EXPECT_EQ (host.begun[0], p.getParameterIndex());
        EXPECT_EQ (host.ended[0], p.getParameterIndex());
        EXPECT_FALSE (host.changes.isEmpty());
        EXPECT_TRUE (processor->getSettings().presetModified);
    }

    processor->removeListener (&host);
}

TEST_F (EditorTest, ClickingASwitchTogglesItsParameterAndMarksThePresetModified)
{
    HostRecorder host;
    processor->addListener (&host);

    const std::pair<const char*, const char*> switches[] = {
        { "powerSwitch", "POWER" }, { "boostSwitch", "EBOOST" }, { "modeSwitch", "EMODE" },
        { "hqButton", "HQ" }, { "delayExtButton", "EEXT" }, { "stereoButton", "ESTEREO" },
        { "syncButton", "ESYNC" },
    };

    for (auto [name, id] : switches)
    {
        SCOPED_TRACE (name);
        auto& p = parameter (id);
        auto& button = control<juce::Button> (name);

        // Both directions: from off to on and from on to off.
        for (float before : { 0.0f, 1.0f })
        {
            p.setValueNotifyingHost (before);
            editor->refreshFromProcessor();
            EXPECT_EQ (button.getToggleState(), before > 0.5f);
            host.clear();
            processor->getSettings().presetModified = false;
            // The menu text is set without a notification, so a trailing "*" can only come from
            // the click that follows.
            control<juce::ComboBox> ("presetMenu").setText ("Warm Tape", juce::dontSendNotification);

            button.triggerClick();
            // JUCE's triggerClick delivers the click asynchronously, so the loop has to run before
            // anything can be checked.
            runMessageLoop (30);

            EXPECT_FLOAT_EQ (p.getValue(), 1.0f - before);
            EXPECT_EQ (host.begun, juce::Array<int> { p.getParameterIndex() });
            EXPECT_EQ (host.ended, juce::Array<int> { p.getParameterIndex() });
            EXPECT_TRUE (processor->getSettings().presetModified);
            EXPECT_TRUE (control<juce::ComboBox> ("presetMenu").getText().endsWith ("*"));

            // the switch does not toggle itself: its state follows the parameter at the next tick
            editor->refreshFromProcessor();
            // The toggle state is the flipped value only after a refresh, which shows that the
            // button takes its state from the parameter.
            EXPECT_EQ (button.getToggleState(), before < 0.5f);
        }
    }

    processor->removeListener (&host);
}

TEST_F (EditorTest, HostAutomationReachesEveryControlAtTheNextTickWithoutEchoingBack)
{
    // The listener is attached only after the values are set, so it records nothing but what the
    // editor's own polling writes.
    HostRecorder host;

    // what a host does: set values from outside the editor
    parameter ("EBLEND").setValueNotifyingHost (0.0f);
    parameter ("EFBK").setValueNotifyingHost (0.5f);
    parameter ("ETIME").setValueNotifyingHost (1.0f);
    parameter ("MIX").setValueNotifyingHost (0.25f);
    parameter ("POWER").setValueNotifyingHost (0.0f);
    parameter ("EBOOST").setValueNotifyingHost (1.0f);
    parameter ("EMODE").setValueNotifyingHost (1.0f);
    parameter ("HQ").setValueNotifyingHost (1.0f);
    parameter ("ESYNC").setValueNotifyingHost (1.0f);

    processor->addListener (&host);
    // 120 ms covers at least two ticks of the 50 ms timer.
    runMessageLoop (120); // the editor's own 50 ms timer
    processor->removeListener (&host);

    EXPECT_TRUE (host.changes.isEmpty()) << "polling must not write parameters back";
    EXPECT_TRUE (host.begun.isEmpty());

    EXPECT_EQ (control<FilmStripKnob> ("blendSlider").getFrameIndex(), 0);
    // Frame = value × 127, truncated: 0.5 gives 63.5, drawn as 63; 1.0 gives 127.
    EXPECT_EQ (control<FilmStripKnob> ("feedbackSlider").getFrameIndex(), 63);
    EXPECT_EQ (control<FilmStripKnob> ("delaySlider").getFrameIndex(), 127);
    EXPECT_DOUBLE_EQ (control<juce::Slider> ("mixKnob").getValue(), 0.25);
    EXPECT_EQ (control<KP_Animation> ("powerLedAnimation").getFrameIndex(), 0);
    EXPECT_FALSE (control<juce::Button> ("powerSwitch").getToggleState());
    EXPECT_TRUE (control<juce::Button> ("boostSwitch").getToggleState());
    EXPECT_TRUE (control<juce::Button> ("modeSwitch").getToggleState());
    EXPECT_TRUE (control<juce::Button> ("hqButton").getToggleState());
    EXPECT_TRUE (control<juce::Button> ("syncButton").getToggleState());
    // ESTEREO is not set here.
    EXPECT_FALSE (control<juce::Button> ("stereoButton").getToggleState());
    // Hover texts follow the parameters too: EMODE at 1 reads "Chorus" and POWER at 0 reads "Off".
    EXPECT_EQ (control<KP_ImageButton> ("modeSwitch").hoverHelp.text, "Chorus");
    EXPECT_EQ (control<KP_ImageButton> ("powerSwitch").hoverHelp.text, "Off");

    parameter ("POWER").setValueNotifyingHost (1.0f);
    editor->refreshFromProcessor();
    // The LED has two frames: 0 while POWER is off and 1 once it is on.
    EXPECT_EQ (control<KP_Animation> ("powerLedAnimation").getFrameIndex(), 1);
    EXPECT_TRUE (control<juce::Button> ("powerSwitch").getToggleState());
}

TEST_F (EditorTest, FilmStripFramesAreTruncatedFromTheValue)
{
    auto& knob = control<FilmStripKnob> ("blendSlider");
    EXPECT_EQ (knob.getFrameWidth(), 184);
    EXPECT_EQ (knob.getFrameHeight(), 183);

    // Frame = value × 127, truncated: 0.999 × 127 = 126.87 gives 126, and only exactly 1.0 reaches
    // 127.
    const std::pair<double, int> cases[] = { { 0.0, 0 }, { 0.5, 63 }, { 0.999, 126 }, { 1.0, 127 } };
    for (auto [value, frame] : cases)
    {
        knob.setValue (value, juce::dontSendNotification);
        EXPECT_EQ (knob.getFrameIndex(), frame) << value;
    }

    // the frame drawn is that frame of the strip, 1:1 at design size
    const auto strip = panel::getPicture (panel::Picture::knobStrip);
    knob.setValue (1.0, juce::dontSendNotification);
    // A transparent image of one frame's size. paintEntireComponent draws the knob into it at 1:1.
    juce::Image drawn (juce::Image::ARGB, 184, 183, true);
    {
        juce::Graphics g (drawn);
        knob.paintEntireComponent (g, false);
    }
    // Row 40 of frame 127 lies at 127 × 183 + 40 = 23281 in the strip; x 92 is the middle of the
    // 184 px width.
    const auto centre = strip.getPixelAt (92, 127 * 183 + 40);
    EXPECT_EQ (drawn.getPixelAt (92, 40), centre);
}

TEST_F (EditorTest, SmallKnobCaptionShowsTheValueWhileUsedThenItsName)
{
    auto& knob = control<KP_ColorKnob> ("mixKnob");
    auto& label = control<juce::Label> ("mixLabel");
    // A small drag, so the caption switches from the name to the value.
    dragVertically (knob, -20.0f);
    editor->refreshFromProcessor();
    EXPECT_EQ (label.getText(), parameter ("MIX").getText (parameter ("MIX").getValue(), 2));

    // With the knob left alone for 450 ms, the caption goes back to its name at the next tick.
    runMessageLoop (450);
    editor->refreshFromProcessor();
    EXPECT_EQ (label.getText(), "MIX");
}

TEST_F (EditorTest, AltClickAndDoubleClickReturnAKnobToItsDefault)
{
    auto& p = parameter ("EFBK");
    auto& knob = control<juce::Slider> ("feedbackSlider");
    const auto centre = knob.getLocalBounds().getCentre().toFloat();

    p.setValueNotifyingHost (0.8f);
    editor->refreshFromProcessor();
    // The last argument is the click count, 2.
    knob.mouseDoubleClick (mouseEventAt (knob, centre, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), centre, 2));
    EXPECT_FLOAT_EQ (p.getValue(), p.getDefaultValue());

    p.setValueNotifyingHost (0.8f);
    editor->refreshFromProcessor();
    const auto altLeft = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
    // Alt held from the button press through its release returns the knob to its default.
    knob.mouseDown (mouseEventAt (knob, centre, altLeft, centre));
    knob.mouseUp (mouseEventAt (knob, centre, juce::ModifierKeys (juce::ModifierKeys::altModifier), centre));
    EXPECT_FLOAT_EQ (p.getValue(), p.getDefaultValue());

    // Shift with a double click leaves the value alone
    p.setValueNotifyingHost (0.8f);
    editor->refreshFromProcessor();
    const auto shiftLeft = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    // Shift turns the double click into a no-op, so the value stays at 0.8.
    knob.mouseDoubleClick (mouseEventAt (knob, centre, shiftLeft, centre, 2));
    EXPECT_FLOAT_EQ (p.getValue(), 0.8f);
}

TEST_F (EditorTest, RandomizeSkipsLockedParametersAndStillAdvancesItsGenerator)
{
    auto& feedback = *processor->getParameterByID ("EFBK");
    auto& delay = *processor->getParameterByID ("ETIME");
    feedback.setValueNotifyingHost (0.123f);
    feedback.setLocked (true);
    delay.setValueNotifyingHost (0.456f);
    delay.setRandomisable (false);
    processor->getSettings().presetModified = false;

    // The window's generator and a separate Random start from the same seed, so every value
    // Randomize draws can be predicted.
    window().getRandom().setSeed (20240611);
    juce::Random expected (20240611);

    control<juce::Button> ("randButton").triggerClick();
    runMessageLoop (30);

    for (auto* p : processor->getParameters())
    {
        // One draw per parameter in getParameters order, whether or not it is used. A locked or
        // non-randomisable parameter therefore does not shift the values of the parameters after
        // it.
        const float draw = expected.nextFloat(); // one draw per parameter, locked or not
        auto* fp = dynamic_cast<KP_FloatParameterBase*> (p);
        SCOPED_TRACE (fp->getParameterID().toStdString());
        if (fp == &feedback)
            EXPECT_FLOAT_EQ (p->getValue(), 0.123f);
        else if (fp == &delay)
            EXPECT_FLOAT_EQ (p->getValue(), 0.456f);
        else
            EXPECT_FLOAT_EQ (p->getValue(), draw);
    }
    EXPECT_TRUE (processor->getSettings().presetModified);
}

TEST_F (EditorTest, PresetBarStepsWrapAtBothEnds)
{
    // Forward from the last (4 of 5) wraps to 0, and back from 0 wraps to 4. An out-of-range 9
    // stepped back gives 0. An empty list gives 0 forward and -1 back.
    struct Case { int current, count; bool forward; int expected; };
    const Case cases[] = {
        { 0, 5, true, 1 }, { 4, 5, true, 0 }, { 0, 0, true, 0 },
        { 3, 5, false, 2 }, { 0, 5, false, 4 }, { 9, 5, false, 0 }, { 0, 0, false, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (KP_PresetBar::steppedPresetIndex (c.current, c.count, c.forward), c.expected)
            << c.current << " of " << c.count << (c.forward ? " next" : " previous");
}

TEST_F (EditorTest, HoverBubblesShowValueAboveSwitchesAndHelpBelowPresetButtons)
{
    parameter ("POWER").setValueNotifyingHost (1.0f);
    editor->refreshFromProcessor();

    auto& footswitch = control<KP_ImageButton> ("powerSwitch");
    const auto inside = footswitch.getLocalBounds().getCentre().toFloat();
    footswitch.mouseEnter (mouseEventAt (footswitch, inside, {}, inside));
    // No bubble on entry: it appears only after a hover delay, and 650 ms is enough for it.
    EXPECT_EQ (footswitch.getPopup(), nullptr);
    runMessageLoop (650);
    ASSERT_NE (footswitch.getPopup(), nullptr);
    EXPECT_EQ (footswitch.getPopup()->getText(), "On");
    // The switch's bubble sits above the switch: its centre is higher than the switch's top edge.
    EXPECT_LT (footswitch.getPopup()->getBounds().getCentreY(), footswitch.getY());
    footswitch.mouseExit (mouseEventAt (footswitch, { -5.0f, -5.0f }, {}, inside));
    EXPECT_EQ (footswitch.getPopup(), nullptr);

    auto& previous = control<KP_TextButton> ("prevButton");
    previous.mouseEnter (mouseEventAt (previous, { 5.0f, 5.0f }, {}, { 5.0f, 5.0f }));
    runMessageLoop (650);
    ASSERT_NE (previous.getPopup(), nullptr);
    EXPECT_EQ (previous.getPopup()->getText(), "Previous Preset");
    // every bubble of the panel in the same colours, whoever shows it
    for (int colourId : { (int) juce::BubbleComponent::backgroundColourId, (int) juce::BubbleComponent::outlineColourId,
                          (int) juce::TooltipWindow::textColourId })
        EXPECT_EQ (previous.getPopup()->findColour (colourId), window().getPanelLookAndFeel().findColour (colourId));
    // Preset buttons put their bubble below. Both sides are compared in panel coordinates, since
    // the button sits inside the preset bar.
    EXPECT_GT (previous.getPopup()->getBounds().getCentreY(), window().getLocalArea (&previous, previous.getLocalBounds()).getBottom());
    previous.mouseExit (mouseEventAt (previous, { -5.0f, -5.0f }, {}, { 5.0f, 5.0f }));
    EXPECT_EQ (previous.getPopup(), nullptr);

    // the large knobs show their value at once
    auto& blend = control<FilmStripKnob> ("blendSlider");
    // Large knobs show their bubble on entry, with no delay. On exit the bubble is hidden rather
    // than deleted.
    blend.mouseEnter (mouseEventAt (blend, { 90.0f, 90.0f }, {}, { 90.0f, 90.0f }));
    ASSERT_NE (blend.getPopup(), nullptr);
    EXPECT_TRUE (blend.getPopup()->isVisible());
    EXPECT_EQ (blend.getPopup()->getText(), parameter ("EBLEND").getText (parameter ("EBLEND").getValue(), 2));
    blend.mouseExit (mouseEventAt (blend, { -5.0f, -5.0f }, {}, { 90.0f, 90.0f }));
    EXPECT_FALSE (blend.getPopup()->isVisible());
}

TEST_F (EditorTest, TheEditorNeverTakesTheHostsKeyboard)
{
    // The editor is put on the desktop with a title bar and shown, so that taking focus would
    // actually be possible.
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    runMessageLoop (50);

    for (const auto* name : { "blendSlider", "mixKnob", "boostSwitch", "hqButton", "syncButton", "logoMenu", "presetMenu" })
    {
        auto& c = control (name);
        const auto centre = c.getLocalBounds().getCentre().toFloat();
        const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        c.mouseDown (mouseEventAt (c, centre, left, centre));
        c.mouseUp (mouseEventAt (c, centre, {}, centre));
        // Clicking the logo or the preset menu opens a popup. It is closed before the next control
        // is clicked.
        juce::PopupMenu::dismissAllActiveMenus();
        EXPECT_FALSE (editor->hasKeyboardFocus (true)) << name;
        EXPECT_FALSE (c.getWantsKeyboardFocus()) << name;
    }

    // arrow keys and Return on the logo do nothing
    auto& logo = control<KP_ComboBox> ("logoMenu");
    // keyPressed returning false means the key was not used, so it passes on to the host.
    for (auto key : { juce::KeyPress::upKey, juce::KeyPress::downKey, juce::KeyPress::returnKey })
        EXPECT_FALSE (logo.keyPressed (juce::KeyPress (key)));
}

TEST_F (EditorTest, StripCaptionsStayOnOneReadableLineAtTheDefaultSize)
{
    // 700 × 600 is the default size; the captions are checked at that scale.
    editor->setSize (700, 600);
    runMessageLoop (30);

    // The rows of the caption's area that hold light (text) pixels, as bands of
    // consecutive rows: one band per line of text.
    auto inkBands = [this] (const juce::String& name)
    {
        auto& label = control (name);
        const auto area = editor->getLocalArea (&label, label.getLocalBounds());
        const auto shot = editor->createComponentSnapshot (area);
        std::vector<int> heights;
        bool inBand = false;
        for (int y = 0; y < shot.getHeight(); ++y)
        {
            bool ink = false;
            for (int x = 0; x < shot.getWidth() && ! ink; ++x)
                ink = shot.getPixelAt (x, y).getPerceivedBrightness() > 0.45f;
            // A band starts at the first inked row after a blank one and grows by one for each
            // inked row after it. Rows inked, inked, blank, inked give bands {2, 1}.
            if (ink && ! inBand)
                heights.push_back (0);
            if (ink)
                ++heights.back();
            inBand = ink;
        }
        return heights;
    };

    // Every caption fits its label whole, at full height and at most slightly squeezed.
    for (const auto* name : { "inputGainLabel", "outputGainLabel", "mixLabel", "duckingLabel", "modulationLabel",
                              "spreadLabel", "delayExtLabel", "stereoLabel", "syncLabel" })
    {
        SCOPED_TRACE (name);
        auto& label = control<orvalis::KP_ResizableLabel> (name);
        EXPECT_EQ (label.maximumLines, 1);
        // The usable width is the label's bounds minus its border.
        const auto width = (float) label.getBorderSize().subtractedFrom (label.getLocalBounds()).getWidth();
        const auto font = orvalis::KP_ResizableLabel::fontForOneLine (label.getFont(), label.getText(), width);
        EXPECT_LE (font.getStringWidthFloat (label.getText()), width);
        // Fitting one line may only narrow the text: the font keeps its full height, and its
        // horizontal scale stays at 0.75 or more.
        EXPECT_FLOAT_EQ (font.getHeight(), label.getFont().getHeight());
        EXPECT_GE (font.getHorizontalScale(), 0.75f);
    }

    // STEREO serves as the reference height. The other captions' text bands must match it within 1
    // px.
    const auto reference = inkBands ("stereoLabel");
    ASSERT_EQ (reference.size(), 1u);
    for (const auto* name : { "delayExtLabel", "duckingLabel", "spreadLabel", "syncLabel", "inputGainLabel" })
    {
        SCOPED_TRACE (name);
        const auto bands = inkBands (name);
        ASSERT_EQ (bands.size(), 1u) << "one line";
        EXPECT_GE (bands[0], 7) << "readable: capitals at least 7 px high at 700 x 600";
        EXPECT_NEAR (bands[0], reference[0], 1) << "as high as the other captions";
    }
}

TEST_F (EditorTest, AFullSweepTakesTheSameHandMovementAtEverySizeAndShiftTurnsTenTimesFiner)
{
    const char* knobs[] = { "blendSlider", "feedbackSlider", "delaySlider", "inputGainKnob", "outputGainKnob",
                            "mixKnob", "duckingKnob", "modulationKnob", "spreadKnob" };

    // Drags a knob by editor (screen) pixels, each step with its own modifier keys.
    auto dragOnScreen = [this] (juce::Slider& knob, std::initializer_list<std::pair<float, juce::ModifierKeys>> steps)
    {
        const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        const auto start = editor->getLocalPoint (&knob, knob.getLocalBounds().getCentre().toFloat());
        // Offsets are taken in editor pixels and converted into the knob's coordinates, so a drag
        // covers the same on-screen distance at every editor size.
        auto local = [&] (float dy) { return knob.getLocalPoint (editor.get(), start.translated (0.0f, dy)); };
        const auto down = local (0.0f);
        knob.mouseDown (mouseEventAt (knob, down, left, down));
        float dy = 0.0f;
        for (auto [move, mods] : steps)
        {
            // Each step is sent as five equal drag events, carrying that step's modifiers plus the
            // left button.
            for (int i = 1; i <= 5; ++i)
                knob.mouseDrag (mouseEventAt (knob, local (dy + move * (float) i / 5.0f), mods.withFlags (juce::ModifierKeys::leftButtonModifier), down));
            dy += move;
        }
        knob.mouseUp (mouseEventAt (knob, local (dy), juce::ModifierKeys(), down));
    };

    const auto plain = juce::ModifierKeys();
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    for (const int width : { 466, 700, 1050 })
    {
        // Keeps the 7:6 shape: 466 gives 399, 700 gives 600 and 1050 gives 900.
        editor->setSize (width, width * 6 / 7);
        for (const auto* name : knobs)
        {
            SCOPED_TRACE (juce::String (name) + " at width " + juce::String (width));
            auto& knob = control<juce::Slider> (name);

            knob.setValue (0.0, juce::sendNotificationSync);
            dragOnScreen (knob, { { -62.5f, plain } });
            // 62.5 px upward is half of a full 125 px sweep, so the value goes from 0 to 0.5.
            EXPECT_NEAR (knob.getValue(), 0.5, 0.01) << "half of the 125 px sweep";

            dragOnScreen (knob, { { -62.5f, shift } });
            // The same 62.5 px with Shift adds a tenth as much, 0.05.
            EXPECT_NEAR (knob.getValue(), 0.55, 0.003) << "Shift: a tenth as far";

            // Shift pressed and released within one drag
            dragOnScreen (knob, { { 25.0f, plain }, { 50.0f, shift }, { -12.5f, plain } });
            // 25 px down plain subtracts 0.2, 50 px down with Shift subtracts 0.04, and 12.5 px up
            // plain adds 0.1. From 0.55 that ends at 0.41.
            EXPECT_NEAR (knob.getValue(), 0.55 - 0.2 - 0.04 + 0.1, 0.01);

            // The slider ignores a wheel event that comes too soon after the previous one, so each
            // wheel move waits 3 ms first.
            juce::Thread::sleep (3);
            const auto before = knob.getValue();
            const auto centre = knob.getLocalBounds().getCentre().toFloat();
            juce::MouseWheelDetails wheel { 0.0f, 0.2f, false, false, false };
            knob.mouseWheelMove (mouseEventAt (knob, centre, plain, centre), wheel);
            const auto coarseStep = knob.getValue() - before;
            juce::Thread::sleep (3); // the slider takes one wheel event per moment
            knob.mouseWheelMove (mouseEventAt (knob, centre, shift, centre), wheel);
            // Shift's step is measured on its own, after the plain step; it must be a tenth of
            // that step within 1 %.
            const auto fineStep = knob.getValue() - before - coarseStep;
            EXPECT_GT (coarseStep, 0.0);
            EXPECT_NEAR (fineStep, coarseStep / 10.0, coarseStep / 100.0) << "Shift-wheel: a tenth of a step";
        }
    }
}

TEST_F (EditorTest, SmallControlsShowTheirStateAtAGlanceAtTheDefaultSize)
{
    editor->setSize (700, 600);
    auto shotOf = [this] (juce::Component& c)
    {
        // Refreshes first so the control shows the value just set, then snapshots its area as
        // drawn in the editor.
        editor->refreshFromProcessor();
        return editor->createComponentSnapshot (editor->getLocalArea (&c, c.getLocalBounds()));
    };
    auto meanBrightness = [] (const juce::Image& image)
    {
        double sum = 0.0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                sum += image.getPixelAt (x, y).getPerceivedBrightness();
        return sum / (image.getWidth() * image.getHeight());
    };

    // a lit toggle is far brighter than an unlit one, not a shade of grey apart
    for (auto [name, id] : { std::pair { "delayExtButton", "EEXT" }, std::pair { "stereoButton", "ESTEREO" },
                             std::pair { "syncButton", "ESYNC" } })
    {
        SCOPED_TRACE (name);
        parameter (id).setValueNotifyingHost (0.0f);
        const auto unlit = meanBrightness (shotOf (control (name)));
        parameter (id).setValueNotifyingHost (1.0f);
        const auto lit = meanBrightness (shotOf (control (name)));
        // Mean brightness runs from 0 to 1. A lit toggle must average more than 0.35 brighter than
        // an unlit one.
        EXPECT_GT (lit - unlit, 0.35);
    }

    // a knob at the bottom and at the top of its range look clearly different: a good
    // part of its pixels change, not just a hairline pointer
    for (auto [name, id] : { std::pair { "inputGainKnob", "IGAIN" }, std::pair { "outputGainKnob", "OGAIN" },
                             std::pair { "mixKnob", "MIX" }, std::pair { "duckingKnob", "DUCK" },
                             std::pair { "modulationKnob", "EMOD" }, std::pair { "spreadKnob", "ESPREAD" } })
    {
        SCOPED_TRACE (name);
        parameter (id).setValueNotifyingHost (0.0f);
        const auto low = shotOf (control (name));
        parameter (id).setValueNotifyingHost (1.0f);
        const auto high = shotOf (control (name));
        int changed = 0;
        for (int y = 0; y < low.getHeight(); ++y)
            for (int x = 0; x < low.getWidth(); ++x)
                changed += std::abs (low.getPixelAt (x, y).getPerceivedBrightness()
                                     - high.getPixelAt (x, y).getPerceivedBrightness()) > 0.25f ? 1 : 0;
        // More than a fifth of the knob's pixels must change brightness by over 0.25 between the
        // bottom and the top of the range.
        EXPECT_GT (changed, low.getWidth() * low.getHeight() / 5);
    }
}

TEST_F (EditorTest, TheFootswitchSitsOnTheLedsLineAndLooksPressedWhenOn)
{
    const auto released = orvalis::panel::getPicture (orvalis::panel::Picture::footswitchOff);
    const auto pressed = orvalis::panel::getPicture (orvalis::panel::Picture::footswitchOn);
    // Both pictures have the same bounds, so the same pixel can be compared between them.
    ASSERT_EQ (released.getBounds(), pressed.getBounds());

    // the nut's opaque body is symmetric about the shaft
    double sumX = 0.0, releasedLight = 0.0, pressedLight = 0.0;
    int n = 0;
    for (int y = 0; y < released.getHeight(); ++y)
        for (int x = 0; x < released.getWidth(); ++x)
            if (released.getPixelAt (x, y).getAlpha() > 250)
            {
                sumX += x + 0.5;
                releasedLight += released.getPixelAt (x, y).getPerceivedBrightness();
                pressedLight += pressed.getPixelAt (x, y).getPerceivedBrightness();
                ++n;
            }
    // More than 1000 pixels, so the centre and the mean brightness rest on a solid body.
    ASSERT_GT (n, 1000);

    const auto footswitch = control ("powerSwitch").getBounds().toDouble();
    // Scales the centre from picture pixels to the control's width, which may be a pixel smaller
    // than the picture. It then offsets the result by the control's x.
    const auto shaftX = footswitch.getX() + sumX / n * footswitch.getWidth() / released.getWidth();
    EXPECT_NEAR (shaftX, control ("powerLedAnimation").getBounds().toDouble().getCentreX(), 2.0);

    // Average brightness per opaque pixel must drop by more than 0.12 in the pressed picture.
    EXPECT_GT ((releasedLight - pressedLight) / n, 0.12) << "pressed reads darker at a glance";
}
