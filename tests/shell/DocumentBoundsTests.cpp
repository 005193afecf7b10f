// The gate in front of the XML and JSON parsers: our own documents pass, the bounds sit
// where they say, and whatever the XML scan lets through parses to the structure it saw.
#include "TempHome.h"

#include "shell/documents/DocumentBounds.h"
#include "shell/HollowtideAudioProcessor.h"

#include <gtest/gtest.h>

namespace bounds = orvalis::DocumentBounds;

namespace
{
// Counts element levels: a leaf counts as 1, and each level of element children adds one, so
// "<r><a/></r>" gives 2. Text nodes are skipped so that character data never adds a level.
int depthOf (const juce::XmlElement& element)
{
    int deepest = 0;
    for (auto* child : element.getChildIterator())
        if (! child->isTextElement())
            deepest = juce::jmax (deepest, depthOf (*child));
    return deepest + 1;
}

// Builds a chain nested exactly `levels` deep, for example 3 gives "<a><a><a></a></a></a>", so the
// limit can be probed from both sides.
juce::String nestedXml (int levels)
{
    return juce::String::repeatedString ("<a>", levels) + juce::String::repeatedString ("</a>", levels);
}

// The JSON counterpart: 2 gives "[[]]", one array per level.
juce::String nestedJson (int levels)
{
    return juce::String::repeatedString ("[", levels) + juce::String::repeatedString ("]", levels);
}
} // namespace

TEST (DocumentBounds, OurOwnDocumentsPass)
{
    // Created before the processor, so the settings it saves below land in home.settingsFile(),
    // which is then read back.
    TempHome home;

    // Every factory preset, and the host state of a plug-in that has loaded one.
    HollowtideAudioProcessor processor;
    // Searches only the top of the factory preset folder (not recursive). Each preset must pass
    // the scan, parse from its file and, once loaded, give the session its file name.
    for (const auto& file : juce::File (HOLLOWTIDE_FACTORY_PRESETS).findChildFiles (juce::File::findFiles, false, "*.ovp"))
    {
        SCOPED_TRACE (file.getFileName());
        EXPECT_TRUE (bounds::isAcceptableXml (file.loadFileAsString()));
        EXPECT_NE (bounds::parseXml (file), nullptr);
        // Loading each preset in turn leaves the last one in the processor, so the state saved
        // below is that of a plug-in with a preset loaded.
        processor.loadPresetFile (file);
        EXPECT_EQ (processor.getPresetSession().getName(), file.getFileNameWithoutExtension());
    }

    juce::MemoryBlock state;
    // The name holds every character XML must escape, plus a line break, so the saved state is
    // checked with escaped text in it.
    processor.getPresetSession().setName ("Quotes \" & <angles> and 'apostrophes'\nover two lines");
    processor.getStateInformation (state);
    // The scan takes a pointer and a byte count here, covering the block without its first 8 bytes
    // and its last byte.
    EXPECT_TRUE (bounds::isAcceptableXml (static_cast<const char*> (state.getData()) + 8, state.getSize() - 9));

    // The settings file with custom entries (two levels, our deepest XML).
    processor.getSettings().customSettings.push_back ({ "a", 1.5, 0 });
    // Spaces and an ampersand in an attribute value must come out escaped so the saved file still
    // parses.
    processor.getSettings().presetsPath = "/path with spaces & an ampersand/";
    processor.getSettings().saveSettings();
    const auto settings = bounds::parseXml (home.settingsFile());
    ASSERT_NE (settings, nullptr);
    // The root plus one level of entries gives 2, far below maximumDepth.
    EXPECT_EQ (depthOf (*settings), 2);

    // The news read list, grown large, and the news service's answer.
    juce::XmlElement newsfeed ("NEWSFEED");
    // 5000 items with three attributes each stand in for a long read list.
    for (int i = 0; i < 5000; ++i)
    {
        auto* item = newsfeed.createNewChildElement ("NEWS_ITEM");
        item->setAttribute ("newsID", i);
        item->setAttribute ("newsRead", 1);
        item->setAttribute ("isForThisPlugin", 0);
    }
    const auto newsfeedText = newsfeed.toString();
    // Staying under half the byte limit means twice as many items would still fit.
    EXPECT_LT (newsfeedText.getNumBytesAsUTF8(), (size_t) bounds::maximumXmlBytes / 2) << "room for 10,000 items";
    EXPECT_NE (bounds::parseXml (newsfeedText), nullptr);

    juce::var news;
    // The quotes, brackets and braces inside the title string must not count as nesting; the
    // result is an array holding one object.
    EXPECT_TRUE (bounds::parseJson (R"([ { "id": 7, "title": "A \"quoted\" [title] {with} brackets", "url": "u", "tags": "news" } ])", news));
    EXPECT_EQ (news.size(), 1);
}

TEST (DocumentBounds, DepthAndSizeLimitsSitWhereTheySay)
{
    const auto limit = bounds::maximumDepth;

    // Exactly maximumDepth levels pass and one more fails, for both formats.
    EXPECT_TRUE (bounds::isAcceptableXml (nestedXml (limit)));
    EXPECT_FALSE (bounds::isAcceptableXml (nestedXml (limit + 1)));
    EXPECT_TRUE (bounds::isAcceptableJson (nestedJson (limit)));
    EXPECT_FALSE (bounds::isAcceptableJson (nestedJson (limit + 1)));

    // Siblings are not nesting: a long flat document is fine.
    EXPECT_TRUE (bounds::isAcceptableXml ("<r>" + juce::String::repeatedString ("<a><b/></a>", 20000) + "</r>"));
    // Twenty thousand "[[]]" siblings reach only depth 3, so the document is long but shallow.
    EXPECT_TRUE (bounds::isAcceptableJson ("[" + juce::String::repeatedString ("[[]],", 20000) + "[]]"));

    // The size, counted in UTF-8 bytes.
    const auto xmlOfSize = [] (int64_t bytes) { return "<r>" + juce::String::repeatedString ("x", (int) bytes - 7) + "</r>"; };
    // "<r>" and "</r>" take 7 bytes, so n - 7 ASCII characters make exactly n UTF-8 bytes, for
    // example n = 10 gives "<r>xxx</r>".
    EXPECT_TRUE (bounds::isAcceptableXml (xmlOfSize (bounds::maximumXmlBytes)));
    EXPECT_FALSE (bounds::isAcceptableXml (xmlOfSize (bounds::maximumXmlBytes + 1)));
    // "[" and "]" take 2 bytes, and the rest is spaces, so n = 5 gives "[   ]".
    const auto jsonOfSize = [] (int64_t bytes) { return "[" + juce::String::repeatedString (" ", (int) bytes - 2) + "]"; };
    EXPECT_TRUE (bounds::isAcceptableJson (jsonOfSize (bounds::maximumJsonBytes)));
    EXPECT_FALSE (bounds::isAcceptableJson (jsonOfSize (bounds::maximumJsonBytes + 1)));

    // A file is measured before it is read.
    TempHome home;
    const auto big = home.folder().getChildFile ("big.ovp");
    big.replaceWithText (xmlOfSize (bounds::maximumXmlBytes + 1));
    // A file one byte over the default limit is refused and gives an empty optional. Passing a
    // limit one byte higher lets the same file be read.
    EXPECT_FALSE (bounds::readTextFile (big).has_value());
    EXPECT_TRUE (bounds::readTextFile (big, bounds::maximumXmlBytes + 1).has_value());
}

TEST (DocumentBounds, XmlScanCases)
{
    struct Case { const char* description; const char* text; bool accepted; };
    // Comments, CDATA and quoted values may hold markup that is not structure, and content after
    // the root is accepted. A processing instruction inside the root, a DOCTYPE, custom entities
    // and anything cut short are refused.
    const Case cases[] = {
        { "plain element", "<a/>", true },
        { "declaration, comment and white space", "<?xml version=\"1.0\"?>\r\n<!-- c <b><b> -->\n<a x='1' y = \"2\"/>\n", true },
        { "entities and references", "<a x=\"&amp;&lt;&gt;&quot;&apos;&#10;&#x41;\">t &amp; &#65;</a>", true },
        { "angle and slash inside a value", "<a x=\"1 > 0 /> yes\"/>", true },
        { "CDATA holding markup", "<a><![CDATA[<b><b><b>]]></a>", true },
        { "processing instruction before the root", "<?p <b> ?><a/>", true },
        { "processing instruction inside", "<a><?p?></a>", false },
        { "processing instruction and text (the parser would never return)", "<a><?p?>t</a>", false },
        { "anything after the root is never read", "<a/><b><b><b>", true },
        { "text before the root", "x<a/>", false },
        { "DOCTYPE", "<!DOCTYPE a [<!ENTITY e \"<b><b>\">]><a>&e;</a>", false },
        { "own entity", "<a>&e;</a>", false },
        { "entity without its semicolon", "<a x=\"&amp\"/>", false },
        { "numeric reference running on", "<a x=\"&#12345678901234;\"/>", false },
        { "angle inside a value", "<a x=\"<b>\"/>", false },
        { "unquoted value", "<a x=1/>", false },
        { "comment inside a tag", "<a <!-- /> -->><b/></a>", false },
        { "space before the name", "< a/>", false },
        { "closing tag with more in it", "<a></a <b>>", false },
        { "closing tag at the top", "</a><a/>", false },
        { "CDATA at the top", "<![CDATA[x]]><a/>", false },
        { "cut inside a tag", "<a x=\"1\"", false },
        { "cut inside a value", "<a x=\"1", false },
        { "cut inside a comment", "<a><!-- ", false },
        { "cut inside the content", "<a><b></b>", false },
        { "empty", "", false },
        { "white space only", " \n ", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        EXPECT_EQ (bounds::isAcceptableXml (juce::String::fromUTF8 (c.text)), c.accepted);
        if (c.accepted)
        {
            // Every accepted document must also be read whole by JUCE's parser, so the scan never
            // lets through a document the parser would reject.
            EXPECT_NE (juce::parseXML (juce::String::fromUTF8 (c.text)), nullptr) << "the parser agrees it is whole";
        }
    }
}

TEST (DocumentBounds, JsonScanCases)
{
    struct Case { const char* description; juce::String text; bool accepted; };
    // In the escaped-backslash case the second quote closes the string, so the nested arrays that
    // follow sit inside the outer array and reach maximumDepth + 1, which is refused. Forty nested
    // objects are refused because braces count as levels just as brackets do.
    const Case cases[] = {
        { "brackets inside double-quoted strings", "[\"" + juce::String::repeatedString ("[", 100) + "\"]", true },
        { "brackets inside single-quoted strings", "['" + juce::String::repeatedString ("{", 100) + "']", true },
        { "escaped quote does not end the string", "[\"\\\"" + juce::String::repeatedString ("[", 100) + "\"]", true },
        { "an escaped backslash does", "[\"\\\\\"," + nestedJson (bounds::maximumDepth) + "]", false },
        { "unterminated string", "[\"abc", false },
        { "objects count as well", juce::String::repeatedString ("{\"a\":", 40) + "1" + juce::String::repeatedString ("}", 40), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        EXPECT_EQ (bounds::isAcceptableJson (c.text), c.accepted);
    }
}

TEST (DocumentBounds, WhatTheXmlScanAcceptsParsesToTheDepthItSaw)
{
    // Random documents from the pieces that matter to the structure, nested up to twice
    // the limit (a depth the parser survives): whatever the scan lets through, the parser
    // reads as a whole document no deeper than the limit.
    const char* const pieces[] = { "<a>", "</a>", "<a/>", "<a x='", "<a x=\"", "'", "\"", ">", "/>", "<!--", "-->",
                                   "<![CDATA[", "]]>", "<?", "?>", "&amp;", "&", ";", "&#x41;", "&#9", " ", "t", "=",
                                   "<", "</", "<!", "\n" };
    // A fixed seed makes every run generate the same documents, so any failing text can be
    // reproduced.
    juce::Random random (20240611);
    int accepted = 0;

    for (int round = 0; round < 200000; ++round)
    {
        juce::String text = "<r>";
        // Up to 3 * maximumDepth - 1 pieces. One draw in three is "<a>", to push the depth past
        // the limit, and the rest come from the fragment table, which includes unbalanced and
        // cut-off markup.
        const auto count = random.nextInt (3 * bounds::maximumDepth);
        for (int i = 0; i < count; ++i)
            text << (random.nextInt (3) == 0 ? "<a>" : pieces[random.nextInt ((int) std::size (pieces))]);
        // An independent random count of closing tags, so many documents are unbalanced one way or
        // the other.
        for (int i = random.nextInt (3 * bounds::maximumDepth); --i >= 0;)
            text << "</a>";
        text << "</r>";

        // Only documents the scan accepts are checked; refused ones are simply skipped.
        if (! bounds::isAcceptableXml (text))
            continue;

        ++accepted;
        const auto element = juce::parseXML (text);
        ASSERT_NE (element, nullptr) << text;
        // The parser must return an element, and that element must be no deeper than the limit.
        // The text is printed on failure.
        ASSERT_LE (depthOf (*element), bounds::maximumDepth) << text;
    }

    // This guards against a generator whose output the scan always refuses, which would leave
    // nothing checked.
    EXPECT_GT (accepted, 1000) << "the generator reaches accepted documents";
}
