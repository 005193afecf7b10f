#pragma once

#include "editor/KP_Plugin_Window.h"
#include "shell/documents/DocumentValues.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class HollowtideAudioProcessor;

namespace orvalis
{

/** The corner resizer: invisible until the mouse is over it; a double click returns the
    editor to its default size. */
class KP_ResizableCornerComponent : public juce::ResizableCornerComponent
{
public:
    KP_ResizableCornerComponent (juce::Component& editor, juce::ComponentBoundsConstrainer& sizeConstrainer);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    int resetWidth = 700, resetHeight = 600;

private:
    juce::Component& editor;
};

} // namespace orvalis

/** The plug-in window: the panel scaled as one picture to the window size, a corner
    resizer that keeps 7:6 between 466 x 400 and 1050 x 900, and a timer that puts each
    parameter's value into a control that does not show it: every 50 ms while anything
    changes or the mouse moves over the window, every 200 ms once all has been still for a
    second (the first change after a rest shows at most 200 ms late, and then every 50 ms
    again). Message thread only.

    A host may give the window any size without asking first (some resize the plug-in's
    window to their own frame). The editor then takes the nearest size at its proportions,
    a moment later, and so tells the host the size it really covers: the host's window and
    the pedal always agree, with no band left over. */
class HollowtideAudioProcessorEditor final : public juce::AudioProcessorEditor,
                                             private juce::Timer,
                                             private juce::AsyncUpdater
{
public:
    explicit HollowtideAudioProcessorEditor (HollowtideAudioProcessor&);
    ~HollowtideAudioProcessorEditor() override;

    void paint (juce::Graphics&) override {}
    void resized() override;

    /** One refresh of the panel from the processor, as the timer does; it also sets the
        timer's pace (see the class). */
    virtual void refreshFromProcessor();

    /** The timer's period now: refreshIntervalMs or restingIntervalMs. */
    int getRefreshInterval() const noexcept { return getTimerInterval(); }

    static constexpr int refreshIntervalMs = 50, restingIntervalMs = 200;
    /** Refreshes with nothing changed, and no mouse movement, before the timer rests. */
    static constexpr int stillRefreshesBeforeResting = 20;

    orvalis::KP_Plugin_Window& getWindow() noexcept { return *window; }
    orvalis::KP_ResizableCornerComponent& getCorner() noexcept { return *corner; }
    juce::ComponentBoundsConstrainer& getSizeConstrainer() noexcept { return constrainer; }

    static constexpr int cornerSize = 20;
    static constexpr int defaultWidth = orvalis::DocumentValues::defaultEditorSize.width;
    static constexpr int defaultHeight = orvalis::DocumentValues::defaultEditorSize.height;
    static constexpr int minWidth = orvalis::DocumentValues::smallestEditorSize.width;
    static constexpr int minHeight = orvalis::DocumentValues::smallestEditorSize.height;
    static constexpr int maxWidth = orvalis::DocumentValues::largestEditorSize.width;
    static constexpr int maxHeight = orvalis::DocumentValues::largestEditorSize.height;

    /** Whether a size shows the whole panel with no band: the width inside the limits and
        the height within a pixel of the panel's height at that width. */
    static bool fitsThePanel (int width, int height);
    /** The size the editor takes when a host offers width x height: inside the limits, at
        the panel's proportions. The same answer the VST3 view gives a host that asks first. */
    static juce::Point<int> sizeForHost (int width, int height);

private:
    void timerCallback() override;
    void handleAsyncUpdate() override;
    /** Back to the 50 ms pace, and a second more of it. */
    void wakeUp();

    /** Wakes the timer on any mouse movement over the window or its controls. */
    struct MouseActivity final : juce::MouseListener
    {
        explicit MouseActivity (HollowtideAudioProcessorEditor& e) : editor (e) {}
        void mouseEnter (const juce::MouseEvent&) override { editor.wakeUp(); }
        void mouseExit (const juce::MouseEvent&) override { editor.wakeUp(); }
        void mouseMove (const juce::MouseEvent&) override { editor.wakeUp(); }
        void mouseDown (const juce::MouseEvent&) override { editor.wakeUp(); }
        void mouseDrag (const juce::MouseEvent&) override { editor.wakeUp(); }
        void mouseUp (const juce::MouseEvent&) override { editor.wakeUp(); }
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { editor.wakeUp(); }
        HollowtideAudioProcessorEditor& editor;
    };
    MouseActivity mouseActivity { *this };
    int stillRefreshes = 0;

    /** False while the constructor applies the remembered size. */
    bool followingHostSizes = false;
    /** The last size a host gave that the editor put right, and the size it took instead.
        The host's size given again right after stays: a host that cannot take the editor's
        size gets no endless back and forth. */
    juce::Point<int> correctedHostSize, correctedToSize;

    HollowtideAudioProcessor& processor;
    std::unique_ptr<orvalis::KP_Plugin_Window> window;
    std::unique_ptr<orvalis::KP_ResizableCornerComponent> corner;
    juce::ComponentBoundsConstrainer constrainer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HollowtideAudioProcessorEditor)
};
