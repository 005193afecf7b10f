// The about box: its texts, its place on the panel, and that only its "x" closes it.
#include "EditorTestSupport.h"

using namespace editortest;

TEST_F (EditorTest, AboutBoxTextsAndLayout)
{
    auto& overlay = window().getAboutOverlay();
    EXPECT_FALSE (overlay.isVisible()) << "a new editor starts with it hidden";

    window().getLogoMenu().handleMenuItem (4); // "About"
    ASSERT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.getBounds(), juce::Rectangle<int> (0, 0, 1400, 1200));

    auto& box = overlay.aboutGUI;
    EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (415, 260, 570, 680));
    EXPECT_EQ (box.closeButton->getBounds(), juce::Rectangle<int> (520, 0, 48, 48));
    EXPECT_EQ (box.title.getText(), "Hollowtide");
    EXPECT_EQ (box.versionLabel.getBounds(), juce::Rectangle<int> (0, 136, 570, 80));

    const auto lines = juce::StringArray::fromTokens (box.versionLabel.getText(), "\r\n", "");
    juce::StringArray nonEmpty;
    for (const auto& line : lines)
        if (line.isNotEmpty())
            nonEmpty.add (line);
    ASSERT_EQ (nonEmpty.size(), 3);
    EXPECT_EQ (nonEmpty[0], "v1.1.1");
    EXPECT_TRUE (nonEmpty[1].startsWith ("(b") && nonEmpty[1].endsWith (")") && nonEmpty[1].length() == 15) << nonEmpty[1];
    EXPECT_TRUE (nonEmpty[2].startsWith ("Framework version: ")) << nonEmpty[2];

    EXPECT_TRUE (box.contentBox.getText().startsWith ("Analog modeled BBD delay and chorus.\r\n\r\n"));
    EXPECT_TRUE (box.footer.getText().contains (juce::String (juce::Time::getCompilationDate().getYear())));
}

TEST_F (EditorTest, AboutBoxBlocksThePanelAndOnlyItsCloseButtonClosesIt)
{
    auto& overlay = window().getAboutOverlay();
    window().getLogoMenu().handleMenuItem (4);

    // Every point of the panel, a knob under the dimming included, lands on the overlay.
    auto& knob = control<juce::Slider> ("feedbackSlider");
    const auto overKnob = knob.getBounds().getCentre();
    auto* hit = window().getComponentAt (overKnob);
    ASSERT_NE (hit, nullptr);
    EXPECT_TRUE (hit == &overlay || overlay.isParentOf (hit)) << hit->getName();
    EXPECT_EQ (window().getComponentAt (juce::Point<int> (30, 30)), &overlay) << "the logo menu cannot be reached";

    // A click on the dimmed area does not close it.
    overlay.mouseDown (mouseEventAt (overlay, { 30.0f, 30.0f }, juce::ModifierKeys::leftButtonModifier, { 30.0f, 30.0f }));
    EXPECT_TRUE (overlay.isVisible());

    overlay.aboutGUI.buttonClicked (overlay.aboutGUI.closeButton.get());
    EXPECT_FALSE (overlay.isVisible());

    // Reopening shows the same texts: nothing is rebuilt.
    const auto version = overlay.aboutGUI.versionLabel.getText();
    window().getLogoMenu().handleMenuItem (4);
    EXPECT_EQ (overlay.aboutGUI.versionLabel.getText(), version);
}
