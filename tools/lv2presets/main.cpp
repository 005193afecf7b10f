// Declares the factory bank as LV2 presets inside the built LV2 bundle, so hosts list them
// in their own preset menus. Each preset carries the plug-in's state exactly as the plug-in
// stores it for a host: the preset file's document, packed and base64-encoded by JUCE, under
// the state key the LV2 wrapper reads back.
//   usage: hollowtide_lv2_presets FACTORY_FOLDER LV2_BUNDLE PLUGIN_URI
#include <juce_core/juce_core.h>

#include <iostream>

namespace
{
const juce::String manifestMarker = "# The factory bank, written by hollowtide_lv2_presets.";

juce::String slugOf (const juce::String& name)
{
    juce::String slug;
    for (auto c : name.toLowerCase())
        slug << (juce::CharacterFunctions::isLetterOrDigit (c) ? juce::String::charToString (c) : "-");
    while (slug.contains ("--"))
        slug = slug.replace ("--", "-");
    return slug.trimCharactersAtStart ("-").trimCharactersAtEnd ("-");
}

/** The plug-in's state block for a document: the same bytes the plug-in itself stores
    ("VC2!", the text's length, the document on one line, a terminating zero). */
juce::MemoryBlock stateBlockFor (const juce::XmlElement& document)
{
    juce::MemoryBlock block;
    {
        juce::MemoryOutputStream out (block, false);
        out.writeInt (0x21324356);
        out.writeInt (0);
        document.writeTo (out, juce::XmlElement::TextFormat().singleLine());
        out.writeByte (0);
    }
    const auto length = (juce::uint32) block.getSize() - 9;
    block.copyFrom (&length, 4, 4);
    return block;
}

juce::String turtleString (const juce::String& text)
{
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::cerr << "usage: hollowtide_lv2_presets FACTORY_FOLDER LV2_BUNDLE PLUGIN_URI\n";
        return 2;
    }

    const juce::File factory (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::File bundle (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    const juce::String uri (argv[3]);
    const auto manifest = bundle.getChildFile ("manifest.ttl");

    if (! manifest.existsAsFile())
    {
        std::cerr << "hollowtide_lv2_presets: no manifest.ttl in " << bundle.getFullPathName() << "\n";
        return 1;
    }

    auto files = factory.findChildFiles (juce::File::findFiles, false, "*.ovp");
    files.sort();

    juce::String presets, entries;
    presets << "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
               "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
               "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
               "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n";

    for (const auto& file : files)
    {
        const auto document = juce::parseXML (file);
        if (document == nullptr || ! document->hasTagName ("Hollowtide_Preset"))
        {
            std::cerr << "hollowtide_lv2_presets: not a preset: " << file.getFullPathName() << "\n";
            return 1;
        }

        const auto state = stateBlockFor (*document);

        const auto name = file.getFileNameWithoutExtension();
        const auto presetUri = "<" + uri + "#factory-" + slugOf (name) + ">";

        presets << presetUri << "\n"
                << "\ta pset:Preset ;\n"
                << "\tlv2:appliesTo <" << uri << "> ;\n"
                << "\trdfs:label " << turtleString (name) << " ;\n"
                << "\tstate:state [\n"
                << "\t\t<" << uri << ":StateString> " << turtleString (state.toBase64Encoding()) << "\n"
                << "\t] .\n\n";

        entries << presetUri << "\n"
                << "\ta pset:Preset ;\n"
                << "\tlv2:appliesTo <" << uri << "> ;\n"
                << "\trdfs:seeAlso <presets.ttl> .\n\n";
    }

    // The wrapper's helper writes manifest.ttl afresh on each link; a rerun without a link
    // replaces our part instead of adding it twice.
    auto text = manifest.loadFileAsString();
    if (text.contains (manifestMarker))
        text = text.upToFirstOccurrenceOf (manifestMarker, false, false).trimEnd() + "\n";

    // The wrapper also declares one preset per program of the plug-in. The plug-in has a
    // single unnamed program, which hosts would list as an empty entry: leave it out.
    juce::StringArray blocks;
    blocks.addTokens (text.replace ("\r\n", "\n").replace ("\n\n", "\x01"), "\x01", "");
    juce::String kept;
    for (const auto& block : blocks)
        if (! (block.contains ("a pset:Preset") && block.contains (":Program>")) && block.trim().isNotEmpty())
            kept << block.trim() << "\n\n";
    text = kept;

    if (! bundle.getChildFile ("presets.ttl").replaceWithText (presets)
        || ! manifest.replaceWithText (text + "\n" + manifestMarker + "\n@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n\n" + entries))
    {
        std::cerr << "hollowtide_lv2_presets: cannot write into " << bundle.getFullPathName() << "\n";
        return 1;
    }

    std::cout << "LV2 presets: " << files.size() << " factory presets declared in " << bundle.getFullPathName() << "\n";
    return 0;
}
