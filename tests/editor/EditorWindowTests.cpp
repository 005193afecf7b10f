// The editor window: sizes and their persistence, scaling, look-and-feel fonts, the
// embedded artwork, opening and closing many times, and screenshots to look at.
#include "EditorTestSupport.h"
#include "ReferenceImages.h"

#include "editor/lookandfeel/PanelAssets.h"
#include "settings/KP_PluginSettings.h"

#include <malloc.h>

using namespace editortest;
using namespace orvalis;

namespace
{
float windowScale (HollowtideAudioProcessorEditor& e)
{
    return e.getWindow().getTransform().mat00;
}

/** A user drag of the corner to a new size, through the editor's constrainer. */
void userResize (HollowtideAudioProcessorEditor& e, int width, int height)
{
    e.getSizeConstrainer().setBoundsForComponent (&e, e.getBounds().withSize (width, height),
                                                  false, false, true, true);
}

/** Bytes the allocator currently hands out. */
size_t heapInUse()
{
    return mallinfo2().uordblks;
}
} // namespace

TEST_F (EditorTest, OpensAtTheProcessorsSizeAndScalesThePanelAsOnePicture)
{
    EXPECT_EQ (editor->getWidth(), 700);
    EXPECT_EQ (editor->getHeight(), 600);
    EXPECT_FLOAT_EQ (windowScale (*editor), 0.5f);
    EXPECT_EQ (window().getBounds(), juce::Rectangle<int> (0, 0, 1400, 1200));
    EXPECT_EQ (editor->getCorner().getBounds(), juce::Rectangle<int> (680, 580, 20, 20));
    EXPECT_FLOAT_EQ (editor->getCorner().getAlpha(), 0.0f);

    struct Case { int itemId, width, height; };
    for (auto [itemId, width, height] : { Case { 205, 1050, 900 }, Case { 203, 466, 400 }, Case { 204, 700, 600 } })
    {
        window().getLogoMenu().handleMenuItem (itemId);
        EXPECT_EQ (editor->getWidth(), width);
        EXPECT_EQ (editor->getHeight(), height);
        EXPECT_FLOAT_EQ (windowScale (*editor), (float) width / 1400.0f);
        EXPECT_EQ (processor->getEditorSize().width, width);
        EXPECT_EQ (processor->getEditorSize().height, height);
    }

    // a double click on the corner goes back to 700 x 600, keeping the position
    editor->setBounds (30, 40, 933, 800);
    auto& corner = editor->getCorner();
    corner.mouseDoubleClick (mouseEventAt (corner, { 5.0f, 5.0f }, {}, { 5.0f, 5.0f }, 2));
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (30, 40, 700, 600));
    EXPECT_FLOAT_EQ (windowScale (*editor), 0.5f);

    corner.mouseEnter (mouseEventAt (corner, { 5.0f, 5.0f }, {}, { 5.0f, 5.0f }));
    EXPECT_FLOAT_EQ (corner.getAlpha(), 1.0f);
    corner.mouseExit (mouseEventAt (corner, { 50.0f, 50.0f }, {}, { 5.0f, 5.0f }));
    EXPECT_FLOAT_EQ (corner.getAlpha(), 0.0f);
}

TEST_F (EditorTest, ARememberedSizeOpensInsideTheLimitsAtThePanelsProportions)
{
    // From the settings file (saved) or the host project. A size no window could have
    // (its image would not fit in memory) used to be applied as it was and took the host
    // down; one outside the limits opened outside them until the user resized.
    struct Case { bool saved; int width, height; int openW, openH; int dragW, dragH; int snappedW, snappedH; };
    const Case cases[] = {
        { true,  1200, 1000, 1050, 900, 1300, 1100, 1050, 900 }, // above the limits
        { false, 300,  200,  467,  400, 320,  240,  466,  400 }, // below them, from the host project
        { true,  933,  800,  933,  800, 800,  500,  800,  686 }, // inside, at the panel's ratio
        { false, 2000000, 600, 700, 600, 800, 500, 800,  686 },  // wider than any screen
        { true,  2147483647, 2147483647, 1050, 900, 800, 500, 800, 686 },
        { false, 1,    1,    467,  400, 600,  500,  600,  514 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        closeEditor();
        processor->getSettings().guiSizeSaved = c.saved;
        processor->getSettings().savedWidth = c.saved ? c.width : 700;
        processor->getSettings().savedHeight = c.saved ? c.height : 600;
        processor->setEditorSize (c.saved ? 700 : c.width, c.saved ? 600 : c.height);
        openEditor();

        EXPECT_EQ (editor->getWidth(), c.openW);
        EXPECT_EQ (editor->getHeight(), c.openH);
        EXPECT_FLOAT_EQ (windowScale (*editor), (float) c.openW / 1400.0f);

        userResize (*editor, c.dragW, c.dragH);
        EXPECT_NEAR (editor->getWidth(), c.snappedW, 1);
        EXPECT_NEAR (editor->getHeight(), c.snappedH, 1);
        EXPECT_EQ (processor->getEditorSize().width, editor->getWidth());
    }
}

TEST_F (EditorTest, ASizeAHostGivesWithoutAskingIsPutRightToThePanelsProportions)
{
    struct Case { int width, height, expectedW, expectedH; };
    const Case cases[] = {
        { 800, 716, 800, 686 },    // taller than the panel: a band below it
        { 933, 700, 817, 700 },    // wider: the panel's bottom cut off
        { 1300, 1200, 1050, 900 }, // above the limits
        { 300, 250, 467, 400 },    // below them
        { 466, 399, 466, 399 },    // within a pixel of the proportions: kept
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        editor->setSize (700, 600);
        runMessageLoop (20);

        // As a plug-in wrapper passes on a host's size.
        editor->setSize (c.width, c.height);
        runMessageLoop (50);
        EXPECT_EQ (editor->getWidth(), c.expectedW);
        EXPECT_EQ (editor->getHeight(), c.expectedH);
        EXPECT_FLOAT_EQ (windowScale (*editor), (float) c.expectedW / 1400.0f);
        EXPECT_EQ (processor->getEditorSize().width, c.expectedW);
        EXPECT_EQ (processor->getEditorSize().height, c.expectedH);
    }

    // A host that gives its size again right after the editor put it right keeps it: no
    // endless back and forth with a host that cannot take the editor's size.
    editor->setSize (800, 716);
    runMessageLoop (50);
    ASSERT_EQ (editor->getHeight(), 686);
    editor->setSize (800, 716);
    runMessageLoop (50);
    EXPECT_EQ (editor->getHeight(), 716);

    // A size remembered off the proportions (a host once forced it) opens on them, and one
    // outside the limits inside them.
    closeEditor();
    processor->setEditorSize (700, 630);
    openEditor();
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 700, 600));
    closeEditor();
    processor->setEditorSize (1200, 1000);
    openEditor();
    runMessageLoop (50);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1050, 900));
}

TEST_F (EditorTest, ClosingStoresTheSizeInTheSettingsFileOnlyWhenAskedTo)
{
    for (bool saveGuiSize : { false, true })
    {
        SCOPED_TRACE (saveGuiSize);
        processor->getSettings().guiSizeSaved = saveGuiSize;
        processor->getSettings().saveSettings();
        window().getLogoMenu().handleMenuItem (205); // Big
        closeEditor();

        orvalis::KP_PluginSettings reread ("Hollowtide.ovs");
        reread.loadSettings();
        EXPECT_EQ (reread.savedWidth == 1050 && reread.savedHeight == 900, saveGuiSize);
        EXPECT_EQ (processor->getEditorSize().width, 1050);

        openEditor();
        window().getLogoMenu().handleMenuItem (204);
    }
}

TEST_F (EditorTest, AHostScaleFactorScalesTheWholeEditorNotThePanelLayout)
{
    editor->setScaleFactor (2.0f);
    EXPECT_EQ (editor->getWidth(), 700);
    EXPECT_FLOAT_EQ (windowScale (*editor), 0.5f);
    EXPECT_EQ (control ("blendSlider").getBoundsInParent(), juce::Rectangle<int> (1083, 222, 184, 183));
    EXPECT_EQ (editor->getTransform(), juce::AffineTransform::scale (2.0f));
}

TEST (LookAndFeel, LabelAndComboBoxFontsFollowTheComponentName)
{
    pluginLookAndFeel look;

    struct Case { const char* name; bool bold; float height; };
    const Case labels[] = {
        { "presetMenu", false, 28.0f }, { "pluginVersion", false, 18.0f }, { "circuitMenu", true, 20.0f },
        { "about_title", true, 24.0f }, { "about_contentBox", false, 20.0f }, { "about_versionLabel", false, 20.0f },
        { "about_footerLabel", false, 20.0f }, { "anythingElse", true, 20.0f },
    };
    for (const auto& c : labels)
    {
        juce::Label label (c.name);
        label.setFont (juce::Font (50.0f)); // the name wins over the label's own font
        const auto font = look.getLabelFont (label);
        EXPECT_EQ (font.getTypefacePtr(), c.bold ? panel::boldTypeface() : panel::regularTypeface()) << c.name;
        EXPECT_FLOAT_EQ (font.getHeight(), c.height) << c.name;
    }

    for (const auto* name : { "presetMenu", "logoMenu" })
    {
        juce::ComboBox box (name);
        EXPECT_EQ (look.getComboBoxFont (box).getTypefacePtr(), panel::regularTypeface()) << name;
        EXPECT_FLOAT_EQ (look.getComboBoxFont (box).getHeight(), 24.0f) << name;
    }
    juce::ComboBox other ("circuitMenu");
    EXPECT_FLOAT_EQ (look.getComboBoxFont (other).getHeight(), 28.0f);
    EXPECT_NE (look.getComboBoxFont (other).getTypefacePtr(), panel::regularTypeface());

    juce::Slider slider;
    EXPECT_EQ (look.getSliderPopupFont (slider).getTypefacePtr(), panel::boldTypeface());
    EXPECT_EQ (look.getSliderPopupPlacement (slider), juce::BubbleComponent::above);
    EXPECT_FLOAT_EQ (look.getPopupMenuFont().getHeight(), 34.0f);
}

TEST (LookAndFeel, TheEmbeddedTypefacesAreTheRealFontsWithTheIconGlyphs)
{
    EXPECT_EQ (panel::regularTypeface()->getName(), "Lato");
    EXPECT_EQ (panel::boldTypeface()->getName(), "Lato");
    EXPECT_EQ (panel::boldTypeface()->getStyle(), "Bold");
    EXPECT_EQ (panel::regularTypeface(), panel::regularTypeface()); // created once

    // each preset-bar glyph exists in the icon font (a missing glyph has no outline)
    for (juce::juce_wchar glyph : { 0xf0d9, 0xf0da, 0xf0c7, 0xf00d, 0xf074, 0xf01e })
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (panel::iconFont (36.0f), juce::String::charToString (glyph), 0.0f, 0.0f);
        juce::Path outline;
        glyphs.createPath (outline);
        EXPECT_FALSE (outline.isEmpty()) << std::hex << glyph;
    }
}

TEST (Artwork, EveryPictureHasItsDesignedSize)
{
    struct Case { panel::Picture picture; int width, height; };
    const Case cases[] = {
        { panel::Picture::background, 1400, 1200 }, { panel::Picture::faceplate, 1203, 1020 },
        { panel::Picture::knobStrip, 184, 23424 },  { panel::Picture::ledStrip, 48, 94 },
        { panel::Picture::boostOff, 218, 82 },      { panel::Picture::boostOn, 218, 82 },
        { panel::Picture::modeOff, 218, 82 },       { panel::Picture::modeOn, 218, 82 },
        { panel::Picture::footswitchOff, 109, 101 }, { panel::Picture::footswitchOn, 109, 101 },
        { panel::Picture::aboutLogo, 165, 32 },
    };
    for (const auto& c : cases)
    {
        const auto image = panel::getPicture (c.picture);
        EXPECT_EQ (image.getWidth(), c.width) << (int) c.picture;
        EXPECT_EQ (image.getHeight(), c.height) << (int) c.picture;
    }

    // the knob turns from frame to frame; the LED's two frames differ
    const auto strip = panel::getPicture (panel::Picture::knobStrip);
    int changed = 0;
    for (int y = 0; y < 183; ++y)
        for (int x = 0; x < 184; ++x)
            changed += strip.getPixelAt (x, y) != strip.getPixelAt (x, 127 * 183 + y) ? 1 : 0;
    EXPECT_GT (changed, 500);

    const auto led = panel::getPicture (panel::Picture::ledStrip);
    EXPECT_GT (led.getPixelAt (24, 47 + 23).getRed(), led.getPixelAt (24, 23).getRed() + 60);

    auto logo = panel::createLogo();
    ASSERT_NE (logo, nullptr);
    EXPECT_FALSE (logo->getDrawableBounds().isEmpty());
}

TEST (EditorLifecycle, OpeningAndClosingFiftyTimesLeaksNothing)
{
    TempHome home;
    HollowtideAudioProcessor processor;
    const int desktopComponents = juce::Desktop::getInstance().getNumComponents();

    auto openAndClose = [&processor] (int times)
    {
        for (int i = 0; i < times; ++i)
        {
            std::unique_ptr<juce::AudioProcessorEditor> e (processor.createEditorIfNeeded());
            e->addToDesktop (0);
            e->setVisible (true);
            editortest::runMessageLoop (5);
            EXPECT_EQ (processor.getActiveEditor(), e.get());
        }
        editortest::runMessageLoop (20);
    };

    openAndClose (5); // typefaces, image cache and font caches settle
    const auto before = heapInUse();
    openAndClose (50);
    const auto after = heapInUse();

    EXPECT_EQ (processor.getActiveEditor(), nullptr);
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), desktopComponents);
    // one leaked panel holds well over 100 kB (components, look and feels, strings), so
    // fifty would pass this bound many times over; caches that settle stay below it
    EXPECT_LT ((double) after, (double) before + 2.0 * 1024.0 * 1024.0) << "heap grew by " << (double) after - (double) before;
}

TEST (EditorLifecycle, TwoInstancesShowTheirEditorsAtOnceIndependently)
{
    TempHome home;
    HollowtideAudioProcessor first, second;
    std::unique_ptr<juce::AudioProcessorEditor> a (first.createEditorIfNeeded());
    std::unique_ptr<juce::AudioProcessorEditor> b (second.createEditorIfNeeded());
    a->addToDesktop (0);
    b->addToDesktop (0);
    a->setVisible (true);
    b->setVisible (true);

    first.getParameterByID ("EFBK")->setValueNotifyingHost (1.0f);
    second.getParameterByID ("EFBK")->setValueNotifyingHost (0.0f);

    auto* knobA = editortest::find<FilmStripKnob> (*a, "feedbackSlider");
    auto* knobB = editortest::find<FilmStripKnob> (*b, "feedbackSlider");
    ASSERT_TRUE (knobA != nullptr && knobB != nullptr);

    // The editors follow their parameters on their timers; a loaded machine may take a
    // few ticks longer.
    const auto settle = [] (auto&& done)
    {
        for (int i = 0; i < 100 && ! done(); ++i)
            editortest::runMessageLoop (20);
    };
    settle ([&] { return knobA->getFrameIndex() == 127; });
    EXPECT_EQ (knobA->getFrameIndex(), 127);
    EXPECT_EQ (knobB->getFrameIndex(), 0);

    a = nullptr; // closing one leaves the other working
    second.getParameterByID ("EFBK")->setValueNotifyingHost (1.0f);
    settle ([&] { return knobB->getFrameIndex() == 127; });
    EXPECT_EQ (knobB->getFrameIndex(), 127);
}

TEST_F (EditorTest, TheMainPanelMatchesItsReferencePicturesAtThreeSizes)
{
    parameter ("EFBK").setValueNotifyingHost (0.35f);
    parameter ("EBOOST").setValueNotifyingHost (1.0f);
    parameter ("ESTEREO").setValueNotifyingHost (1.0f);
    editor->refreshFromProcessor();

    for (auto [width, height] : { std::pair { 466, 400 }, std::pair { 700, 600 }, std::pair { 1050, 900 } })
    {
        SCOPED_TRACE (width);
        editor->setSize (width, height);
        const auto shot = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        ASSERT_EQ (shot.getWidth(), width);

        // a real picture: the faceplate's teal differs from the dark background
        const auto plate = shot.getPixelAt (width / 3, height / 2);
        const auto backdrop = shot.getPixelAt (width / 100, height - height / 50);
        EXPECT_GT (plate.getBlue(), backdrop.getBlue() + 30);

        ReferenceImages::check (shot, "editor-" + juce::String (width) + "x" + juce::String (height));
    }
}
