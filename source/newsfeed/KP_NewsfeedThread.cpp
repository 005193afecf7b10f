/*
 * Background thread that fetches the news list once from the configured service and parses it into
 * NewsItem entries. run calls download, then publishes downloadDone with release order so the
 * processor's timer can take newsItems; a failed or skipped download still sets it, with no items.
 * download opens its WebInputStream under streamLock so the destructor can cancel a hanging
 * request, reads in 8 KB chunks up to a size cap, and parseResponse keeps only items tagged for
 * this plug-in or "news".
 */
#include "newsfeed/KP_NewsfeedThread.h"

#include "shell/documents/DocumentBounds.h"

namespace orvalis
{

namespace
{
    // A news list is a few kilobytes; a server that sends more is not a news service.
    constexpr auto maximumResponseBytes = (size_t) DocumentBounds::maximumJsonBytes;
}

KP_NewsfeedThread::KP_NewsfeedThread() : juce::Thread ("Newsfeed Thread") {}

KP_NewsfeedThread::~KP_NewsfeedThread()
{
    // A server that accepted the connection but never answers would otherwise hold the
    // host's message thread here: cancel the stream, then wait for the thread.
    signalThreadShouldExit();
    {
        const juce::ScopedLock lock (streamLock);
        if (stream != nullptr)
            stream->cancel();
    }
    // Waits up to 14 s for run to return.
    stopThread (14000);
}

void KP_NewsfeedThread::setService (std::optional<NewsServiceConfig> serviceToUse)
{
    service = std::move (serviceToUse);
}

void KP_NewsfeedThread::run()
{
    // Setting downloadDone ends the loop after a single pass.
    while (! threadShouldExit() && ! downloadDone.load (std::memory_order_acquire))
    {
        download();
        downloadDone.store (true, std::memory_order_release);
        wait (500);
    }
}

void KP_NewsfeedThread::download()
{
    // Without a complete service on a permitted transport, newsItems stays empty.
    if (! service.has_value() || ! service->isComplete() || ! service->isTransportSafe())
        return;

    const juce::URL url (service->requestAddress());
    juce::WebInputStream* request = nullptr;
    {
        const juce::ScopedLock lock (streamLock);
        // Checked under the destructor's lock: either the destructor finds the stream and cancels
        // it, or no stream is opened.
        if (threadShouldExit())
            return;

        stream = std::make_unique<juce::WebInputStream> (url, false);
        request = stream.get();
    }

    // No redirects: the credentials go to the configured address and nowhere else.
    request->withExtraHeaders (service->requestHeaders())
           .withConnectionTimeout (5000)
           .withNumRedirectsToFollow (0);

    juce::String body;
    int status = 0;

    if (request->connect (nullptr) && ! threadShouldExit())
    {
        status = request->getStatusCode();
        juce::MemoryOutputStream data;
        char buffer[8192];

        // The loop may pass the cap by one chunk; the check below then drops the whole body, so
        // parsing yields no items.
        while (! request->isExhausted() && ! threadShouldExit() && data.getDataSize() <= maximumResponseBytes)
        {
            const auto read = request->read (buffer, (int) sizeof (buffer));
            if (read <= 0)
                break;
            data.write (buffer, (size_t) read);
        }

        if (data.getDataSize() <= maximumResponseBytes)
            body = data.toUTF8();
    }

    {
        const juce::ScopedLock lock (streamLock);
        // Reset under the lock so the destructor never cancels a freed stream.
        stream.reset();
    }

    if (! threadShouldExit())
        newsItems = parseResponse (status, body, newsTag);
}

std::vector<NewsItem> KP_NewsfeedThread::parseResponse (int statusCode, const juce::String& body, const juce::String& newsTag)
{
    std::vector<NewsItem> items;
    const auto trimmed = body.trimStart();

    // A body that is not JSON, such as an HTML error page, is rejected before parsing.
    if (! (trimmed.startsWithChar ('{') || trimmed.startsWithChar ('[')))
        return items;

    juce::var parsed;
    if (! DocumentBounds::parseJson (trimmed, parsed))
        return items;

    // A non-200 status or a non-array document yields no items even if it parsed.
    if (statusCode != 200 || ! parsed.isArray())
        return items;

    for (const auto& element : *parsed.getArray())
    {
        NewsItem item;
        item.id = (int) element["id"];
        item.title = element["title"].toString();
        item.url = element["url"].toString()
                 + "?utm_source=" + newsTag + "&utm_medium=newsfeed&utm_campaign=plugin_newsfeed";
        item.tags = element["tags"].toString();

        if (item.tags != newsTag && item.tags != "news")
            continue;

        item.read = false;
        // Items tagged "news" are kept as general news, not for this plug-in.
        item.isForThisPlugin = item.tags == newsTag;
        items.push_back (std::move (item));
    }

    return items;
}

} // namespace orvalis
