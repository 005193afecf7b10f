#include "shell/documents/DocumentBounds.h"

#include <cstring>

namespace orvalis::DocumentBounds
{

namespace
{
    bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    bool isNameByte (char c)
    {
        const auto u = (unsigned char) c;
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
            || u == '_' || u == '-' || u == ':' || u == '.' || u >= 0x80;
    }

    bool isHexDigit (char c)
    {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }

    bool startsWith (const char* p, const char* end, const char* literal)
    {
        const auto length = std::strlen (literal);
        return (size_t) (end - p) >= length && std::memcmp (p, literal, length) == 0;
    }

    /** Position just past the first occurrence of the literal at or after p, or nullptr. */
    const char* skipPast (const char* p, const char* end, const char* literal)
    {
        const auto length = std::strlen (literal);
        for (; (size_t) (end - p) >= length; ++p)
            if (std::memcmp (p, literal, length) == 0)
                return p + length;
        return nullptr;
    }

    /** p points at '&'. Position just past a well-formed reference the parser reads as
        exactly one character, or nullptr. Other references (a document's own entities, or
        malformed ones that would make the parser read on past quotes and tags) are refused. */
    const char* skipReference (const char* p, const char* end)
    {
        for (auto* named : { "&amp;", "&quot;", "&apos;", "&lt;", "&gt;" })
            if (startsWith (p, end, named))
                return p + std::strlen (named);

        if (! startsWith (p, end, "&#"))
            return nullptr;

        p += 2;
        const bool hex = p < end && (*p == 'x' || *p == 'X');
        if (hex)
            ++p;

        int digits = 0;
        for (; p < end && *p != ';'; ++p, ++digits)
            if (! (hex ? isHexDigit (*p) : (*p >= '0' && *p <= '9')) || digits >= (hex ? 8 : 12))
                return nullptr;

        return (digits > 0 && p < end) ? p + 1 : nullptr;
    }
}

bool isAcceptableXml (const char* text, size_t numBytes)
{
    if (text == nullptr || (int64_t) numBytes > maximumXmlBytes)
        return false;

    // The parser stops at a zero character; so does the scan.
    const auto* end = text + ::strnlen (text, numBytes);
    const auto* p = text;
    int depth = 0;
    bool rootSeen = false;

    while (p < end)
    {
        // The parser reads nothing after the outermost element has closed.
        if (rootSeen && depth == 0)
            return true;

        const auto c = *p;

        if (c == '&')
        {
            if (depth == 0 || (p = skipReference (p, end)) == nullptr)
                return false;
            continue;
        }

        if (c != '<')
        {
            // Only white space around the outermost element; any text inside it.
            if (depth == 0 && ! isSpace (c))
                return false;
            ++p;
            continue;
        }

        // Processing instructions only outside the outermost element (the declaration):
        // inside, one followed by text sends the parser round in an endless loop.
        if (startsWith (p, end, "<?"))
        {
            if (depth > 0 || (p = skipPast (p + 2, end, "?>")) == nullptr)
                return false;
            continue;
        }

        if (startsWith (p, end, "<!--"))
        {
            if ((p = skipPast (p + 4, end, "-->")) == nullptr)
                return false;
            continue;
        }

        if (startsWith (p, end, "<![CDATA["))
        {
            if (depth == 0 || (p = skipPast (p + 9, end, "]]>")) == nullptr)
                return false;
            continue;
        }

        if (startsWith (p, end, "</"))
        {
            p += 2;
            while (p < end && isNameByte (*p))
                ++p;
            while (p < end && isSpace (*p))
                ++p;
            if (p == end || *p != '>' || depth == 0)
                return false;
            ++p;
            --depth;
            continue;
        }

        // An element: a name straight after '<', then attributes with quoted values.
        ++p;
        if (p == end || ! isNameByte (*p))
            return false;
        while (p < end && isNameByte (*p))
            ++p;

        if (++depth > maximumDepth)
            return false;
        rootSeen = true;

        for (;;)
        {
            while (p < end && isSpace (*p))
                ++p;
            if (p == end)
                return false;

            if (*p == '>')
            {
                ++p;
                break;
            }

            if (*p == '/')
            {
                if (p + 1 == end || p[1] != '>')
                    return false;
                p += 2;
                --depth;
                break;
            }

            if (! isNameByte (*p))
                return false;
            while (p < end && isNameByte (*p))
                ++p;
            while (p < end && isSpace (*p))
                ++p;
            if (p == end || *p != '=')
                return false;
            ++p;
            while (p < end && isSpace (*p))
                ++p;
            if (p == end || (*p != '"' && *p != '\''))
                return false;

            const auto quote = *p++;
            while (p < end && *p != quote)
            {
                if (*p == '<')
                    return false;
                if (*p == '&')
                {
                    if ((p = skipReference (p, end)) == nullptr)
                        return false;
                    continue;
                }
                ++p;
            }
            if (p == end)
                return false;
            ++p;
        }
    }

    return rootSeen && depth == 0;
}

bool isAcceptableJson (const char* text, size_t numBytes)
{
    if (text == nullptr || (int64_t) numBytes > maximumJsonBytes)
        return false;

    const auto* end = text + ::strnlen (text, numBytes);
    int depth = 0;

    for (const auto* p = text; p < end; ++p)
    {
        const auto c = *p;

        if (c == '[' || c == '{')
        {
            if (++depth > maximumDepth)
                return false;
        }
        else if (c == ']' || c == '}')
        {
            --depth;
        }
        else if (c == '"' || c == '\'')
        {
            // The parser takes strings in either quote, a backslash escaping the next character.
            for (++p; p < end && *p != c; ++p)
                if (*p == '\\' && p + 1 < end)
                    ++p;
            if (p == end)
                return false;
        }
    }

    return true;
}

bool isAcceptableXml (const juce::String& text)
{
    return isAcceptableXml (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

bool isAcceptableJson (const juce::String& text)
{
    return isAcceptableJson (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

std::optional<juce::String> readTextFile (const juce::File& file, int64_t maximumBytes)
{
    if (! file.existsAsFile() || file.getSize() > maximumBytes)
        return std::nullopt;

    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        return std::nullopt;

    // Read at most one byte more than allowed, in case the file grew after the size check.
    juce::MemoryBlock data;
    stream.readIntoMemoryBlock (data, (juce::int64) maximumBytes + 1);
    if ((int64_t) data.getSize() > maximumBytes)
        return std::nullopt;

    juce::MemoryInputStream text (data, false);
    return text.readEntireStreamAsString();
}

std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text)
{
    if (! isAcceptableXml (text))
        return {};

    return juce::parseXML (text);
}

std::unique_ptr<juce::XmlElement> parseXml (const juce::File& file)
{
    if (const auto text = readTextFile (file))
        return parseXml (*text);

    return {};
}

bool parseJson (const juce::String& text, juce::var& result)
{
    result = juce::var();

    if (! isAcceptableJson (text))
        return false;

    return juce::JSON::parse (text, result).wasOk();
}

} // namespace orvalis::DocumentBounds
