/*
 * Collects the download thread's news list on the message thread, merges it with the read flags
 * kept in the local XML file and derives the unread count. start records the path and service,
 * launches the thread and starts a 500 ms timer; timerCallback polls until the thread reports
 * done, copies its items, creates the file if it is absent, rereads it and counts unread items,
 * then stops the timer. markAllNewsRead rewrites the file with every item read and recounts. The
 * critical section guards file access and readStates; it is re-entered when reloadReadStates runs
 * under an already held lock.
 */
#include "newsfeed/KP_NewsfeedProcessor.h"

#include "shell/documents/DocumentBounds.h"

namespace orvalis
{

KP_NewsfeedProcessor::KP_NewsfeedProcessor() = default;

KP_NewsfeedProcessor::~KP_NewsfeedProcessor()
{
    // The timer fires on the message thread, which inside a plug-in may be a thread of the
    // wrapper's own, while the host destroys the plug-in on another. Stopping it under the
    // message manager's lock waits for a running callback to end and keeps the next one
    // from starting, so none can reach members that are going away.
    const juce::MessageManagerLock messageManagerLock;
    stopTimer();
}

void KP_NewsfeedProcessor::start (const juce::File& localFile, std::optional<NewsServiceConfig> service)
{
    newsFile = localFile.getFullPathName();
    // Without a service the tag is empty; the thread's copy is set before startThread so its parse
    // sees it.
    tag = service.has_value() ? service->tag : juce::String();
    thread.newsTag = tag;
    thread.setService (std::move (service));
    thread.startThread (juce::Thread::Priority::normal);
    startTimer (500);
}

bool KP_NewsfeedProcessor::localFileExists() const
{
    // An empty or relative path counts as no file, so nothing is then read or written.
    return juce::File::isAbsolutePath (newsFile) && juce::File (newsFile).existsAsFile();
}

void KP_NewsfeedProcessor::reloadReadStates()
{
    const juce::ScopedLock sl (lock);

    if (! localFileExists())
        return;

    // Cleared only once the file exists; an unreadable file leaves readStates empty.
    readStates.clear();
    lastDocument = DocumentBounds::parseXml (juce::File (newsFile));

    // A damaged file holds no entries; the next write replaces it.
    if (lastDocument == nullptr || ! lastDocument->hasTagName ("NEWSFEED"))
        return;

    for (auto* child : lastDocument->getChildIterator())
    {
        if (! child->hasTagName ("NEWS_ITEM"))
            continue;

        // A missing or non-numeric newsID becomes 0 through atoi.
        readStates.push_back ({ std::atoi (child->getStringAttribute ("newsID").toRawUTF8()),
                                child->getBoolAttribute ("newsRead"),
                                child->getBoolAttribute ("isForThisPlugin") });
    }
}

void KP_NewsfeedProcessor::writeLocalFile (bool markRead)
{
    juce::XmlElement root ("NEWSFEED");
    for (const auto& item : newsItems)
    {
        auto* element = root.createNewChildElement ("NEWS_ITEM");
        element->setAttribute ("newsID", item.id);
        // markRead marks each item read whatever its flag; entries of the old file that are not in
        // the download are dropped.
        if (markRead)
            element->setAttribute ("newsRead", "1");
        else
            element->setAttribute ("newsRead", item.read ? 1 : 0);
        element->setAttribute ("isForThisPlugin", item.isForThisPlugin ? 1 : 0);
    }

    if (juce::File::isAbsolutePath (newsFile))
        root.writeTo (juce::File (newsFile), {});
}

void KP_NewsfeedProcessor::timerCallback()
{
    // The acquire load pairs with the thread's release store, so the newsItems copied next are
    // complete; until then the timer polls every 500 ms.
    if (! thread.downloadDone.load (std::memory_order_acquire))
        return;

    newsItems = thread.newsItems;

    bool changed = false;
    // First run: downloaded items are written unread, reread, and changed stays false, so every
    // item counts as unread.
    if (! localFileExists())
    {
        {
            const juce::ScopedLock sl (lock);
            writeLocalFile (false);
        }
        reloadReadStates();
    }
    else
    {
        reloadReadStates();
        const auto firstItemId = newsItems.empty() ? 0 : newsItems.front().id;
        const auto firstEntryId = readStates.empty() ? 0 : readStates.front().id;
        // Example: download ids [7, 5], file ids [5]: first ids differ, so changed; only 7 is
        // unknown, giving an unread count of 1.
        changed = firstItemId != firstEntryId || newsItems.size() != readStates.size();
    }

    if (localFileExists())
    {
        unreadCount = 0;

        if (changed)
        {
            for (const auto& item : newsItems)
            {
                const auto known = std::any_of (readStates.begin(), readStates.end(),
                                                [&item] (const NewsReadState& s) { return s.id == item.id; });
                if (! known)
                    ++unreadCount;
            }
        }
        else
        {
            unreadCount = (int) std::count_if (readStates.begin(), readStates.end(),
                                               [] (const NewsReadState& s) { return ! s.read; });
        }

        hasUnread = unreadCount > 0;
    }

    // The download is collected once per start.
    newDataReady = true;
    stopTimer();
}

void KP_NewsfeedProcessor::markAllNewsRead()
{
    // Skips the rewrite when nothing is unread.
    if (! hasUnread)
        return;

    const juce::ScopedLock sl (lock);
    writeLocalFile (true);
    hasUnread = false;
    reloadReadStates();

    if (localFileExists())
    {
        unreadCount = (int) std::count_if (readStates.begin(), readStates.end(),
                                           [] (const NewsReadState& s) { return ! s.read; });
        hasUnread = unreadCount > 0;
    }
}

bool KP_NewsfeedProcessor::openLink (const juce::String& url)
{
    // A rejected link returns false without launching anything.
    if (! isOpenableNewsLink (url))
        return false;

    return juce::URL (url.trim()).launchInDefaultBrowser();
}

} // namespace orvalis
