#pragma once

#include "editor/widgets/KP_TextButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace orvalis
{

/** The about box: the maker's logo, the product, its version and build identifiers, a
    short description and the maker's notice. Only its "x" closes it. */
class KP_AboutGUI final : public juce::Component, public juce::Button::Listener
{
public:
    KP_AboutGUI();
    ~KP_AboutGUI() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void buttonStateChanged (juce::Button*) override {}

    /** "v1.1.1", the product's build identifier in parentheses and the framework's
        version, one per line. */
    static juce::String longVersionText();
    /** The description, the credits line and where to find the licence and support. */
    static juce::String contentText();

    juce::Label contentBox, title, versionLabel, footer;
    /** Space between the box's outline and the description, left and right. */
    static constexpr int contentMargin = 30;
    std::unique_ptr<KP_TextButton> closeButton;
    const juce::Time buildTime;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KP_AboutGUI)
};

} // namespace orvalis
