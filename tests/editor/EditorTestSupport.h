#pragma once

#include "TempHome.h"

#include "editor/HollowtideAudioProcessorEditor.h"
#include "shell/HollowtideAudioProcessor.h"

#include <gtest/gtest.h>

#include <memory>

namespace editortest
{

/** The first component called name below root, depth first, of type T. */
template <typename T = juce::Component>
T* find (juce::Component& root, const juce::String& name)
{
    for (auto* child : root.getChildren())
    {
        if (child->getName() == name)
            if (auto* typed = dynamic_cast<T*> (child))
                return typed;

        if (auto* found = find<T> (*child, name))
            return found;
    }
    return nullptr;
}

/** An open popup menu below root, or nullptr: the panel's look and feel opens menus
    inside the plug-in window rather than as windows of their own. */
inline juce::Component* findOpenMenu (juce::Component& root)
{
    for (auto* child : root.getChildren())
    {
        if (child->isVisible() && juce::String (typeid (*child).name()).contains ("MenuWindow"))
            return child;
        if (auto* found = findOpenMenu (*child))
            return found;
    }
    return nullptr;
}

/** Pumps the message loop (timers, async updates, posted clicks) for a while. */
inline void runMessageLoop (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** The message box on screen (JUCE's alert window, which NativeMessageBox uses on Linux),
    or nullptr. Its name is the title; its description is "title. message". */
inline juce::AlertWindow* findMessageBox()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* box = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)); box != nullptr && box->isVisible())
            return box;
    return nullptr;
}

/** Presses a button of the message box on screen and lets the answer arrive. */
inline bool answerMessageBox (const juce::String& buttonText)
{
    auto* box = findMessageBox();
    if (box == nullptr)
        return false;
    box->triggerButtonClick (buttonText);
    runMessageLoop (120);
    return true;
}

/** A mouse event at a point of component c, as the framework would deliver it. */
inline juce::MouseEvent mouseEventAt (juce::Component& c, juce::Point<float> position, juce::ModifierKeys mods,
                                      juce::Point<float> downPosition, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, downPosition, now, clicks, position != downPosition);
}

/** Presses the left button in the middle of a slider, drags it dy pixels and releases. */
inline void dragVertically (juce::Component& c, float dy)
{
    const auto centre = c.getLocalBounds().getCentre().toFloat();
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    c.mouseDown (mouseEventAt (c, centre, left, centre));
    for (int step = 1; step <= 4; ++step)
        c.mouseDrag (mouseEventAt (c, centre.translated (0.0f, dy * (float) step / 4.0f), left, centre));
    c.mouseUp (mouseEventAt (c, centre.translated (0.0f, dy), juce::ModifierKeys(), centre));
}

/** Records what the editor tells the host: gestures and value changes, per parameter index. */
struct HostRecorder : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        changes.add ({ index, value });
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { begun.add (index); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ended.add (index); }

    void clear() { changes.clear(); begun.clear(); ended.clear(); }

    struct Change { int index; float value; };
    juce::Array<Change> changes;
    juce::Array<int> begun, ended;
};

/** A processor in a temporary HOME with its editor open, as a host would hold them. */
class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override { openEditor(); }
    void TearDown() override { closeEditor(); }

    void openEditor()
    {
        editor.reset (dynamic_cast<HollowtideAudioProcessorEditor*> (processor->createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
    }

    void closeEditor()
    {
        if (editor != nullptr)
            editor->removeFromDesktop();
        editor = nullptr;
    }

    orvalis::KP_Plugin_Window& window() { return editor->getWindow(); }

    template <typename T = juce::Component>
    T& control (const juce::String& name)
    {
        auto* c = find<T> (window(), name);
        if (c == nullptr)
            throw std::runtime_error (("no control " + name).toStdString());
        return *c;
    }

    juce::AudioProcessorParameter& parameter (const juce::String& id) { return *processor->getParameterByID (id); }

    TempHome home;
    std::unique_ptr<HollowtideAudioProcessor> processor = std::make_unique<HollowtideAudioProcessor>();
    std::unique_ptr<HollowtideAudioProcessorEditor> editor;
};

} // namespace editortest
