#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

namespace orvalis
{

/** The one gate every text from outside passes before a parser sees it: preset files,
    the host's state block, the settings files and the news service's answer.

    JUCE's XML and JSON parsers descend recursively, one call level per nesting level, so a
    document built as thousands of nested elements or arrays runs the calling thread out
    of stack and takes the whole host down. A cheap linear scan measures the nesting first
    and refuses anything deeper than our own documents could ever be, or larger than a
    generous size. A refused document is treated exactly like a malformed one.

    The XML scan is deliberately strict: it accepts the plain subset our files use
    (declaration, comments, elements with quoted attributes, text, CDATA, the five named
    entities and numeric character references) and refuses everything else, such as DOCTYPE
    declarations, entities of a document's own and processing instructions inside elements
    (followed by text, one sends JUCE's parser into an endless loop). Within that subset JUCE's parser sees
    exactly the structure the scan sees, so the depth measured is the depth parsed.
    A document that stops before its outermost element is closed is refused too. */
namespace DocumentBounds
{
    /** Our deepest document nests two levels (the settings file's "CUSTOM_SETTINGS", the
        news list's items); the parsers cope with thousands. */
    constexpr int maximumDepth = 32;
    /** Our largest XML files are about a kilobyte; the news read list grows by about
        80 bytes per item. */
    constexpr int64_t maximumXmlBytes = 1024 * 1024;
    /** A news list is a few kilobytes. */
    constexpr int64_t maximumJsonBytes = 4 * 1024 * 1024;

    /** True when the UTF-8 text is a whole XML document within the bounds. */
    bool isAcceptableXml (const char* utf8, size_t numBytes);
    bool isAcceptableXml (const juce::String& text);

    /** True when the UTF-8 text stays within the bounds for JSON. The parser itself judges
        the syntax; the scan only makes sure it can do so without running out of stack. */
    bool isAcceptableJson (const char* utf8, size_t numBytes);
    bool isAcceptableJson (const juce::String& text);

    /** The file's text, or nothing when it cannot be read or is larger than maximumBytes
        (checked before anything is read). */
    std::optional<juce::String> readTextFile (const juce::File& file, int64_t maximumBytes = maximumXmlBytes);

    /** juce::parseXML behind the gate: nullptr for a refused document. */
    std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text);
    std::unique_ptr<juce::XmlElement> parseXml (const juce::File& file);

    /** juce::JSON::parse behind the gate: false (and a void result) for a refused text. */
    bool parseJson (const juce::String& text, juce::var& result);
}

} // namespace orvalis
