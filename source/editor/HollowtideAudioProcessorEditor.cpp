#include "editor/HollowtideAudioProcessorEditor.h"

#include "editor/lookandfeel/PanelAssets.h"
#include "editor/lookandfeel/PanelColours.h"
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
    // The ground a host's window shows where it is wider or taller than the panel's
    // proportions allow.
    setColour (juce::ResizableWindow::backgroundColourId, orvalis::panelColours::dark);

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

    // A remembered size opens inside the limits and at the panel's proportions, whatever a
    // project, the app's state or the settings file holds (a size a host once forced on the
    // window, or one no screen could show: the window's image would not fit in memory).
    const auto& settings = processor.getSettings();
    const auto remembered = settings.guiSizeSaved ? juce::Point<int> (settings.savedWidth, settings.savedHeight)
                                                  : juce::Point<int> (processor.getEditorSize().width,
                                                                      processor.getEditorSize().height);
    const auto opening = fitsThePanel (remembered.x, remembered.y) ? remembered : sizeForHost (remembered.x, remembered.y);
    setSize (opening.x, opening.y);

    constrainer.setSizeLimits (minWidth, minHeight, maxWidth, maxHeight);
    constrainer.setFixedAspectRatio ((double) ((float) defaultWidth / (float) defaultHeight));
    setConstrainer (&constrainer);

    followingHostSizes = true;
    addMouseListener (&mouseActivity, true);
    startTimer (refreshIntervalMs);
}

bool HollowtideAudioProcessorEditor::fitsThePanel (int width, int height)
{
    return orvalis::DocumentValues::fitsThePanel (width, height);
}

juce::Point<int> HollowtideAudioProcessorEditor::sizeForHost (int width, int height)
{
    const auto size = orvalis::DocumentValues::fitToPanel (width, height);
    return { size.width, size.height };
}

HollowtideAudioProcessorEditor::~HollowtideAudioProcessorEditor()
{
    stopTimer();
    removeMouseListener (&mouseActivity);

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

    if (! followingHostSizes)
        return;

    // A size the host gave without asking. Put right later, outside the host's own resize
    // call, so that the plug-in's window reports the new size to the host.
    const juce::Point<int> size (getWidth(), getHeight());
    if (fitsThePanel (size.x, size.y))
    {
        if (size != correctedToSize)
            correctedHostSize = correctedToSize = {};
    }
    else if (size != correctedHostSize)
    {
        triggerAsyncUpdate();
    }
}

void HollowtideAudioProcessorEditor::handleAsyncUpdate()
{
    const juce::Point<int> size (getWidth(), getHeight());
    if (fitsThePanel (size.x, size.y))
        return;

    const auto wanted = sizeForHost (size.x, size.y);
    correctedHostSize = size;
    correctedToSize = wanted;
    setSize (wanted.x, wanted.y);
}

void HollowtideAudioProcessorEditor::refreshFromProcessor()
{
    // Polling costs little, but each tick wakes the process: a still panel is polled less
    // often.
    if (window->refreshFromProcessor())
        wakeUp();
    else if (++stillRefreshes >= stillRefreshesBeforeResting && getTimerInterval() != restingIntervalMs)
        startTimer (restingIntervalMs);
}

void HollowtideAudioProcessorEditor::wakeUp()
{
    stillRefreshes = 0;
    if (getTimerInterval() != refreshIntervalMs)
        startTimer (refreshIntervalMs);
}

void HollowtideAudioProcessorEditor::timerCallback()
{
    refreshFromProcessor();
}
