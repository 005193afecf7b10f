#pragma once

#include "editor/widgets/KP_PopupBubble.h"
#include "newsfeed/NewsItem.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvalis
{

class KP_NewsfeedProcessor;

/** The red badge on the bell that counts unread news. */
class notificationIcon final : public juce::Component
{
public:
    notificationIcon();
    void paint (juce::Graphics&) override;
    void resized() override {}

    int count = 0;
};

/** The "News" help bubble that appears when the pointer rests on the bell: the panel's
    shared hover bubble. */
using newsHelpPopupDisplayComponent = KP_PopupBubble;

/** The bell in the panel's top right corner: a badge with the unread count, a "News"
    bubble on hover, and a menu of the news items whose links open in the browser (web
    links only). Once the menu has been open for 2 s it counts as seen, and the panel then
    marks every item read. Message thread only. */
class KP_NewsFeedComponent final : public juce::Component, private juce::Timer
{
public:
    KP_NewsFeedComponent();
    ~KP_NewsFeedComponent() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** Opens the menu of news items (the bell's click). */
    void showNewsMenu();

    /** The menu as it would be shown: the tests look at it without opening it. */
    juce::PopupMenu createNewsMenu() const;

    /** What choosing menu result r does: opens the link of item r - 1. Returns whether a
        browser was asked to open something. */
    bool menuItemChosen (int result);

    /** One step of the panel's 50 ms timer: copies the store's results in once they are
        ready, and marks everything read once the menu was seen. */
    void updateFromStore (KP_NewsfeedProcessor& store);

    std::vector<NewsItem> newsItems;
    std::vector<NewsReadState> readStates;
    juce::Colour glyphColour { 0xfff0e9de };
    int glyphHeight = 24;
    float iconScale = 1.0f, itemScale = 1.0f;
    bool smallText = false;
    bool hideGlyph = false;
    bool helpEnabled = true;
    juce::String helpText { "News" };
    juce::Component* helpParent = nullptr;
    std::unique_ptr<newsHelpPopupDisplayComponent> helpBubble;
    bool menuSeen = false;
    notificationIcon badge;

    /** Opens a link; tests replace it to see what would be opened. */
    std::function<bool (const juce::String&)> openLink;

private:
    void timerCallback() override;

    enum class TimerPurpose { none, seen, hover };
    TimerPurpose timerPurpose = TimerPurpose::none;
    bool filled = false, marked = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KP_NewsFeedComponent)
};

} // namespace orvalis
