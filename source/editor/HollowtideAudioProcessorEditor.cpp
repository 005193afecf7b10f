#include "editor/HollowtideAudioProcessorEditor.h"

#include "editor/PanelAssets.h"
#include "shell/HollowtideAudioProcessor.h"

namespace orvalis
{

KP_ResizableCornerComponent::KP_ResizableCornerComponent (juce::Component& editorToResize,
                                                          juce::ComponentBoundsConstrainer& sizeConstrainer)
    : juce::ResizableCornerComponent (&editorToResize, &sizeConstrainer), editor (editorToResize)
{
    setName ("corner");
    setWantsKeyboardFocus (false);
}

void KP_ResizableCornerComponent::mouseEnter (const juce::MouseEvent&) { setAlpha (1.0f); }
void KP_ResizableCornerComponent::mouseExit (const juce::MouseEvent&)  { setAlpha (0.0f); }

void KP_ResizableCornerComponent::mouseDoubleClick (const juce::MouseEvent&)
{
    editor.setSize (resetWidth, resetHeight);
}

} // namespace orvalis

//==============================================================================
HollowtideAudioProcessorEditor::HollowtideAudioProcessorEditor (HollowtideAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    // Typing in the host must keep working while the window is open.
    setWantsKeyboardFocus (false);

    window = std::make_unique<orvalis::KP_Plugin_Window> (processor);
    addAndMakeVisible (*window);
    window->setBounds (0, 0, orvalis::panel::designWidth, orvalis::panel::designHeight);

    window->getLogoMenu().hooks.setEditorSize = [this] (int w, int h) { setSize (w, h); };

    corner = std::make_unique<orvalis::KP_ResizableCornerComponent> (*this, constrainer);
    corner->resetWidth = defaultWidth;
    corner->resetHeight = defaultHeight;
    addAndMakeVisible (*corner);
    corner->setAlpha (0.0f);
    corner->setAlwaysOnTop (true);

    // The remembered size is applied as it is; only a later user resize snaps it into
    // the limits below.
    const auto& settings = processor.getSettings();
    if (settings.guiSizeSaved)
        setSize (settings.savedWidth, settings.savedHeight);
    else
        setSize (processor.getEditorSize().width, processor.getEditorSize().height);

    constrainer.setSizeLimits (minWidth, minHeight, maxWidth, maxHeight);
    constrainer.setFixedAspectRatio ((double) ((float) defaultWidth / (float) defaultHeight));
    setConstrainer (&constrainer);

    startTimer (50);
}

HollowtideAudioProcessorEditor::~HollowtideAudioProcessorEditor()
{
    stopTimer();

    auto& settings = processor.getSettings();
    if (settings.guiSizeSaved)
    {
        settings.savedWidth = getWidth();
        settings.savedHeight = getHeight();
        settings.saveSettings();
    }

    setConstrainer (nullptr);
    setLookAndFeel (nullptr);
    corner = nullptr;
    window = nullptr;
}

void HollowtideAudioProcessorEditor::resized()
{
    const auto scale = (float) getWidth() / (float) orvalis::panel::designWidth;
    window->setTransform (juce::AffineTransform::scale (scale));
    corner->setBounds (getWidth() - cornerSize, getHeight() - cornerSize, cornerSize, cornerSize);

    processor.setEditorSize (getWidth(), getHeight());
}

void HollowtideAudioProcessorEditor::refreshFromProcessor()
{
    window->refreshFromProcessor();
}

void HollowtideAudioProcessorEditor::timerCallback()
{
    refreshFromProcessor();
}
