/*
 * Draws the bell glyph and its unread badge, and drives one shared timer for two one-shot jobs
 * that timerPurpose tells apart: a 500 ms hover delay that shows the help bubble, and a 2 s
 * countdown, started when the menu opens, that sets menuSeen. The panel's periodic updateFromStore
 * copies the store's items in once and, after menuSeen, has the store mark everything read. A
 * chosen menu result comes back through menuItemChosen, which hands the item's url to openLink.
 */
#include "newsfeed/gui/KP_NewsFeedComponent.h"

#include "editor/lookandfeel/PanelAssets.h"
#include "newsfeed/KP_NewsfeedProcessor.h"

namespace orvalis
{

//==============================================================================
notificationIcon::notificationIcon()
{
    // Clicks pass through the badge, so a click on it reaches the bell and opens the menu.
    setInterceptsMouseClicks (false, false);
}

void notificationIcon::paint (juce::Graphics& g)
{
    if (count <= 0)
        return;

    const auto w = getWidth(), h = getHeight();
    g.setColour (juce::Colour (0xffb22c2c));
    // The 1 px inset leaves a margin and jmax prevents negative sizes; a 16 x 16 badge fills 1, 1,
    // 14, 14.
    g.fillRoundedRectangle (1.0f, 1.0f, (float) (juce::jmax (w, 2) - 2), (float) (juce::jmax (h, 2) - 2), 4.0f);
    g.setColour (juce::Colours::white);
    g.drawFittedText (juce::String (count), 3, 3, juce::jmax (w - 6, 0), juce::jmax (h - 6, 0),
                      juce::Justification::centred, 1);
}

//==============================================================================
KP_NewsFeedComponent::KP_NewsFeedComponent()
    : openLink ([] (const juce::String& url) { return KP_NewsfeedProcessor::openLink (url); })
{
    addAndMakeVisible (badge);
    setWantsKeyboardFocus (false);
}

KP_NewsFeedComponent::~KP_NewsFeedComponent()
{
    // The timer is stopped first so no callback can run while the component is being destroyed.
    stopTimer();
    helpBubble.reset();
}

void KP_NewsFeedComponent::paint (juce::Graphics& g)
{
    if (hideGlyph)
        return;

    g.setColour (glyphColour);
    g.setFont (panel::iconFont ((float) glyphHeight * iconScale));
    g.drawFittedText (juce::String::charToString ((juce::juce_wchar) 0xf0a2), getLocalBounds(),
                      juce::Justification::centred, 1);
}

void KP_NewsFeedComponent::resized()
{
    const auto w = getWidth();
    // The badge is a square a third of the width wide, starting at the middle and 4 px down: a
    // width of 30 gives 15, 4, 10, 10.
    badge.setBounds (w / 2, 4, w / 3, w / 3);
}

void KP_NewsFeedComponent::mouseEnter (const juce::MouseEvent&)
{
    if (! helpEnabled)
        return;

    timerPurpose = TimerPurpose::hover;
    // Starting the one timer here replaces any countdown that was already running.
    startTimer (500);
}

void KP_NewsFeedComponent::mouseExit (const juce::MouseEvent&)
{
    if (! helpEnabled)
        return;

    // Leaving also cancels a running "seen" countdown.
    helpBubble.reset();
    stopTimer();
}

void KP_NewsFeedComponent::mouseDown (const juce::MouseEvent&)
{
    showNewsMenu();
}

juce::PopupMenu KP_NewsFeedComponent::createNewsMenu() const
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());

    // An empty list still shows one entry with id 1; choosing it does nothing, since
    // menuItemChosen returns early on an empty list.
    if (newsItems.empty())
    {
        menu.addItem (1, "No news to display");
        return menu;
    }

    const auto iconSize = juce::roundToInt (15.0f * iconScale);

    for (size_t p = 0; p < newsItems.size(); ++p)
    {
        const auto& item = newsItems[p];
        // Ids start at 1 because a menu result of 0 means nothing was chosen; menuItemChosen maps
        // result r back to index r - 1.
        const auto id = (int) p + 1;
        const auto state = std::find_if (readStates.begin(), readStates.end(),
                                         [&item] (const NewsReadState& s) { return s.id == item.id; });

        // Items with no stored read state count as unread. A read item is greyed and gets no icon,
        // except an item for this plugin, which keeps its star.
        if (state != readStates.end() && state->read && ! item.isForThisPlugin)
        {
            juce::PopupMenu::Item entry (item.title);
            entry.itemID = id;
            entry.colour = juce::Colour (0xffacacac);
            menu.addItem (entry);
            continue;
        }

        std::unique_ptr<juce::Drawable> icon;
        if (item.isForThisPlugin)
        {
            // A yellow five-pointed star, first point straight up.
            const auto size = (float) iconSize;
            juce::Image image (juce::Image::ARGB, iconSize, iconSize, true);
            juce::Graphics g (image);
            juce::Path star;
            star.addStar ({ size * 0.5f, size * 0.5f }, 5, 0.2f * size, 0.45f * size);
            g.setColour (juce::Colour (0xffc8c842));
            g.fillPath (star);
            icon = std::make_unique<juce::DrawableImage> (image);
        }
        else
        {
            // The dot for other unread items stays 8 px; only the star scales with iconScale.
            juce::Image image (juce::Image::ARGB, 8, 8, true);
            juce::Graphics g (image);
            g.setColour (juce::Colour (0xff42a2c8));
            g.fillEllipse (0.0f, 0.0f, 8.0f, 8.0f);
            icon = std::make_unique<juce::DrawableImage> (image);
        }

        menu.addItem (id, item.title, true, false, std::move (icon));
    }

    return menu;
}

bool KP_NewsFeedComponent::menuItemChosen (int result)
{
    if (result <= 0 || newsItems.empty())
        return false;

    // A result past the end of the list gives an empty url, which is still passed to openLink.
    const auto url = result <= (int) newsItems.size() ? newsItems[(size_t) result - 1].url : juce::String();
    return openLink != nullptr && openLink (url);
}

void KP_NewsFeedComponent::showNewsMenu()
{
    helpBubble.reset();

    const auto itemHeight = juce::roundToInt (itemScale * (smallText ? 30.0f : 40.0f));
    // The menu is asynchronous, so its callback may arrive after this component is gone; the
    // SafePointer checks for that.
    juce::Component::SafePointer<KP_NewsFeedComponent> safeThis (this);

    createNewsMenu().showMenuAsync (juce::PopupMenu::Options()
                                        .withTargetComponent (this)
                                        .withStandardItemHeight (itemHeight),
                                    [safeThis] (int result)
                                    {
                                        if (safeThis != nullptr)
                                            safeThis->menuItemChosen (result);
                                    });

    timerPurpose = TimerPurpose::seen;
    startTimer (2000);
}

void KP_NewsFeedComponent::timerCallback()
{
    // helpEnabled is checked again because it may have been turned off during the 500 ms wait.
    if (timerPurpose == TimerPurpose::hover && helpEnabled)
    {
        helpBubble = KP_PopupBubble::showHelpBelow (*this, helpText, smallText, helpParent);
    }
    else if (timerPurpose == TimerPurpose::seen)
    {
        menuSeen = true;
    }

    timerPurpose = TimerPurpose::none;
    stopTimer();
}

void KP_NewsFeedComponent::updateFromStore (KP_NewsfeedProcessor& store)
{
    // filled makes this a one-time copy; store data that arrives later is not taken in.
    if (store.newDataReady && ! filled)
    {
        newsItems = store.newsItems;
        badge.count = store.unreadCount;
        badge.repaint();
        readStates = store.readStates;
        filled = true;
    }

    // marked limits marking to once; the badge takes the store's new unread count right after.
    if (menuSeen && ! marked)
    {
        store.markAllNewsRead();
        badge.count = store.unreadCount;
        badge.repaint();
        marked = true;
        readStates = store.readStates;
        if (auto* parent = getParentComponent())
            parent->repaint();
    }
}

} // namespace orvalis
