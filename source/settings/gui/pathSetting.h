#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace orvalis
{

/** One folder row of the settings window: a caption, the folder shown in a text box, and
    "..." to choose another folder. The text box is read-only: the value saved changes
    only through "...". */
class pathSetting final : public juce::Component, public juce::Button::Listener
{
public:
    explicit pathSetting (const juce::String& caption);
    ~pathSetting() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    /** Sets the folder and shows it, without notification. */
    void setPath (const juce::String& newPath);
    const juce::String& getPath() const noexcept { return path; }

    /** Asks for a folder; an invalid file means cancelled. Tests replace it. */
    std::function<juce::File()> chooseFolder;

    juce::Label label;
    juce::TextEditor pathBox;
    juce::TextButton browseButton { "..." };

private:
    juce::String path;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (pathSetting)
};

} // namespace orvalis
