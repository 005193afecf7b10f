/*
 * Reads the news service setting from an XML file and answers what the request thread needs to
 * know. It checks that all four values are present and that Basic credentials may travel to the
 * address, and it builds the joined request address and the headers. Three small string helpers
 * parse addresses, and the link check for news items uses them too.
 */
#include "newsfeed/NewsServiceConfig.h"

#include "shell/documents/DocumentBounds.h"

namespace orvalis
{

namespace
{
    bool isLoopbackHost (juce::String host)
    {
        host = host.toLowerCase();
        if (host.startsWithChar ('[') && host.endsWithChar (']'))
            host = host.substring (1, host.length() - 1);

        if (host == "localhost" || host == "::1")
            return true;

        // 127.0.0.0/8, written as four decimal numbers.
        const auto parts = juce::StringArray::fromTokens (host, ".", "");
        if (parts.size() != 4 || parts[0] != "127")
            return false;
        for (const auto& part : parts)
            if (part.isEmpty() || ! part.containsOnly ("0123456789") || part.getIntValue() > 255)
                return false;
        return true;
    }

    juce::String schemeOf (const juce::String& address)
    {
        // With no "://" the whole address comes back, so "news.example.com" has no http or https
        // scheme and fails both checks.
        return address.upToFirstOccurrenceOf ("://", false, false).toLowerCase();
    }

    /** The host part of scheme://[user@]host[:port]/... */
    juce::String hostOf (const juce::String& address)
    {
        auto rest = address.fromFirstOccurrenceOf ("://", false, false).upToFirstOccurrenceOf ("/", false, false);
        // Drops any "user@" part; with no "@" the whole string is kept.
        rest = rest.fromLastOccurrenceOf ("@", false, false);
        if (rest.startsWithChar ('['))
            return rest.upToFirstOccurrenceOf ("]", true, false);
        return rest.upToFirstOccurrenceOf (":", false, false);
    }
}

std::optional<NewsServiceConfig> NewsServiceConfig::load (const juce::File& file)
{
    if (! file.existsAsFile())
        return std::nullopt;

    const auto root = DocumentBounds::parseXml (file);
    if (root == nullptr || ! root->hasTagName ("NEWS_SERVICE"))
        return std::nullopt;

    NewsServiceConfig config;
    config.address = root->getStringAttribute ("address").trim();
    config.path = root->getStringAttribute ("path").trim();
    // Credentials are kept exactly as written, untrimmed, unlike the other three values.
    config.credentials = root->getStringAttribute ("credentials");
    config.tag = root->getStringAttribute ("tag").trim();

    if (! config.isComplete())
        return std::nullopt;

    return config;
}

bool NewsServiceConfig::isComplete() const
{
    return address.isNotEmpty() && path.isNotEmpty() && credentials.isNotEmpty() && tag.isNotEmpty();
}

bool NewsServiceConfig::isTransportSafe() const
{
    const auto scheme = schemeOf (address);
    if (scheme == "https")
        return hostOf (address).isNotEmpty();
    return scheme == "http" && isLoopbackHost (hostOf (address));
}

juce::String NewsServiceConfig::requestAddress() const
{
    auto base = address;
    if (! base.endsWithChar ('/'))
        base << "/";

    auto relative = path;
    if (relative.startsWithChar ('/'))
        relative = relative.substring (1);

    return base + relative;
}

juce::String NewsServiceConfig::requestHeaders() const
{
    return "Content-Type: application/json\r\n"
           "User-Agent: " JucePlugin_Name "/" JucePlugin_VersionString "\r\n"
           "Authorization: Basic " + juce::Base64::toBase64 (credentials) + "\r\n";
}

bool isOpenableNewsLink (const juce::String& url)
{
    // The whitespace test runs on the untrimmed url, so a link with a leading or trailing space or
    // newline is refused.
    const auto scheme = schemeOf (url.trim());
    return (scheme == "http" || scheme == "https") && hostOf (url.trim()).isNotEmpty()
        && ! url.containsAnyOf ("\r\n\t ");
}

} // namespace orvalis
