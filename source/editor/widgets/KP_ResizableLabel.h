#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvalis
{

/** A caption of the bottom strip, drawn by its own look and feel in at most two lines
    (or as many as maximumLines allows). */
class KP_ResizableLabel : public juce::Label
{
public:
    class KP_ResizableLabelLAF : public juce::LookAndFeel_V2
    {
    public:
        void drawLabel (juce::Graphics&, juce::Label&) override;
    };

    KP_ResizableLabel (const juce::String& nameOfComponent, const juce::String& text);

    void paint (juce::Graphics&) override;

    /** Lines the text may take. On one line a caption that is too wide loses its extra
        letter spacing first, then is squeezed horizontally down to minimumSqueeze, and
        only then drawn smaller; it is never cut short. */
    int maximumLines = 2;
    static constexpr float minimumSqueeze = 0.7f;

    /** The font that fits text on one line of the given width, as described above. */
    static juce::Font fontForOneLine (juce::Font font, const juce::String& text, float width);

    bool restrictInput = false;
    int maximumInputLength = 10;
    juce::String allowedCharacters;

protected:
    juce::TextEditor* createEditorComponent() override;

private:
    KP_ResizableLabelLAF lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KP_ResizableLabel)
};

} // namespace orvalis
