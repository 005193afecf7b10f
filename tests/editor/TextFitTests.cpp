// Texts the user reads whole: the settings window's notice about its file, the about box's
// lines at every editor size, and the restart message that names what to restart.
#include "EditorTestSupport.h"

#include "settings/KP_SettingsChoices.h"

using namespace editortest;
using namespace orvalis;

namespace
{
/** Columns of dark (unlit) pixels between the about box's outline and the nearest text,
    on the left and on the right, over the rows of the description. */
std::pair<int, int> clearColumnsBesideTheText (const juce::Image& shot, int firstRow, int lastRow)
{
    const auto lit = [&shot] (int x, int y) { return shot.getPixelAt (x, y).getPerceivedBrightness() > 0.45f; };
    int left = shot.getWidth(), right = shot.getWidth();

    for (int y = firstRow; y <= lastRow; ++y)
    {
        // Past the outline (the first lit run from each side), count dark columns up to the
        // first text pixel. A row without text counts as wholly clear.
        int x = 0;
        while (x < shot.getWidth() && ! lit (x, y)) ++x;
        while (x < shot.getWidth() && lit (x, y)) ++x;
        int start = x;
        while (x < shot.getWidth() && ! lit (x, y)) ++x;
        const bool rowHasText = x < shot.getWidth() - 4;
        if (rowHasText)
            left = juce::jmin (left, x - start);

        x = shot.getWidth() - 1;
        while (x >= 0 && ! lit (x, y)) --x;
        while (x >= 0 && lit (x, y)) --x;
        start = x;
        while (x >= 0 && ! lit (x, y)) --x;
        if (rowHasText)
            right = juce::jmin (right, start - x);
    }
    return { left, right };
}
} // namespace

TEST_F (EditorTest, AboutBoxLinesKeepClearOfItsOutlineAtEveryEditorSize)
{
    auto& overlay = window().getAboutOverlay();
    window().getLogoMenu().handleMenuItem (4); // "About"
    ASSERT_TRUE (overlay.isVisible());
    auto& box = overlay.aboutGUI;

    // Every line of every label is laid out whole inside its label: nothing squeezed,
    // nothing cut (design pixels, the same at every size).
    for (auto* label : { &box.title, &box.versionLabel, &box.contentBox, &box.footer })
    {
        SCOPED_TRACE (label->getName());
        auto& lookAndFeel = label->getLookAndFeel();
        const auto font = lookAndFeel.getLabelFont (*label);
        const auto area = lookAndFeel.getLabelBorderSize (*label).subtractedFrom (label->getLocalBounds());
        juce::GlyphArrangement glyphs;
        glyphs.addFittedText (font, label->getText(), (float) area.getX(), (float) area.getY(), (float) area.getWidth(),
                              (float) area.getHeight(), label->getJustificationType(),
                              juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight())), 1.0f);
        ASSERT_GT (glyphs.getNumGlyphs(), 0);
        const auto bounds = glyphs.getBoundingBox (0, -1, true);
        EXPECT_GE (bounds.getX(), (float) area.getX() - 0.5f);
        EXPECT_LE (bounds.getRight(), (float) area.getRight() + 0.5f);
        EXPECT_LE (bounds.getBottom(), (float) area.getBottom() + 0.5f);
    }

    // On screen, at every size the editor takes, the description keeps a clear margin from
    // the outline on both sides (the outline itself is 3 design pixels wide).
    const auto description = box.contentBox.getBounds();
    for (const int width : { HollowtideAudioProcessorEditor::minWidth, 500, 583, 640, 700, 777, 875, 960,
                             HollowtideAudioProcessorEditor::maxWidth })
    {
        editor->setSize (width, width * 6 / 7);
        runMessageLoop (20);
        SCOPED_TRACE ("editor width " + juce::String (width));
        const auto boxOnScreen = editor->getLocalArea (&box, box.getLocalBounds());
        const auto shot = editor->createComponentSnapshot (boxOnScreen);
        const auto scale = (float) shot.getWidth() / (float) box.getWidth();
        const auto [left, right] = clearColumnsBesideTheText (shot, (int) ((float) description.getY() * scale),
                                                              (int) ((float) description.getBottom() * scale) - 1);
        EXPECT_GE ((float) left, 15.0f * scale) << "clear columns left of the text";
        EXPECT_GE ((float) right, 15.0f * scale) << "clear columns right of the text";
    }
}

TEST_F (EditorTest, SaveAsksToRestartTheDawInAHostAndTheAppInTheStandalone)
{
    auto saveAndReadTheMessage = [this]
    {
        auto& gui = window().getSettingsWindow().content;
        gui.buttonClicked (&gui.saveButton);
        runMessageLoop (100);
        const auto* box = findMessageBox();
        const auto text = box != nullptr ? box->getDescription() : juce::String();
        answerMessageBox ("OK");
        return text;
    };

    EXPECT_TRUE (saveAndReadTheMessage().contains ("Please, restart your DAW to apply the new saved settings."));

    // The standalone app's plug-in, made as the app makes it.
    closeEditor();
    processor.reset();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    processor = std::make_unique<HollowtideAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    ASSERT_EQ (processor->wrapperType, juce::AudioProcessor::wrapperType_Standalone);
    openEditor();
    const auto inTheApp = saveAndReadTheMessage();
    EXPECT_TRUE (inTheApp.contains ("Please, restart Hollowtide to apply the new saved settings.")) << inTheApp;
    EXPECT_FALSE (inTheApp.contains ("DAW")) << inTheApp;
}
