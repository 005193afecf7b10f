#pragma once

#include "newsfeed/KP_NewsfeedThread.h"

#include <juce_events/juce_events.h>

namespace orvalis
{

/** The news store: owns the download thread, collects its result on the message thread
    and remembers in "newsfeed.xml" (in the settings folder) which items were read, from
    which it computes the unread count the editor's bell shows.

    Every instance has its own store and shares the one file with the others; each write
    replaces the whole file (through a temporary file), so the last writer wins and the
    file is always a whole document. */
class KP_NewsfeedProcessor final : public juce::Timer
{
public:
    KP_NewsfeedProcessor();
    ~KP_NewsfeedProcessor() override;

    /** Sets the local file and the service, starts the download and the 500 ms timer.
        Message thread. */
    void start (const juce::File& localFile, std::optional<NewsServiceConfig> service);

    void timerCallback() override;
    /** Rereads the local file into readStates. */
    void reloadReadStates();
    /** Marks every downloaded item read in the local file (the editor, once the user has
        seen the news menu). Message thread. */
    void markAllNewsRead();

    /** Opens an item's link in the browser; only http and https links are ever opened.
        Returns whether it was opened. */
    static bool openLink (const juce::String& url);

    KP_NewsfeedThread thread;
    std::vector<NewsItem> newsItems;
    std::vector<NewsReadState> readStates;
    juce::String newsFile;
    juce::String tag;
    int unreadCount = 0;
    bool hasUnread = false;
    bool newDataReady = false;

private:
    bool localFileExists() const;
    void writeLocalFile (bool markRead);

    juce::CriticalSection lock;
    std::unique_ptr<juce::XmlElement> lastDocument;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KP_NewsfeedProcessor)
};

} // namespace orvalis
