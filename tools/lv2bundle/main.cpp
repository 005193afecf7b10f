// Writes the LV2 bundle's description next to the plug-in's binary: manifest.ttl, dsp.ttl
// (the plug-in, its ports in the editor's units), ui.ttl (the editor as an X11 UI) and
// presets.ttl (the factory bank, each preset with its port values and the plug-in's state
// exactly as the plug-in stores it for a host).
//   usage: hollowtide_lv2_bundle FACTORY_FOLDER LV2_BUNDLE PLUGIN_URI VERSION E-MAIL
#include "shell/lv2/Lv2Ports.h"

#include "../common/PluginStateBlock.h"

#include <juce_core/juce_core.h>

#include <cstdio>
#include <iostream>

namespace
{
using namespace orvalis;

// Lowercases the name and turns each character that is not a letter or digit into a dash: "Warm
// Tape (Slow)" gives "warm-tape--slow-", then "warm-tape-slow". Names that differ only in case or
// punctuation give the same slug, and so the same preset URI.
juce::String slugOf (const juce::String& name)
{
    juce::String slug;
    for (auto c : name.toLowerCase())
        slug << (juce::CharacterFunctions::isLetterOrDigit (c) ? juce::String::charToString (c) : "-");
    // One replace pass over "---" leaves "--", so the loop repeats until no pair is left.
    while (slug.contains ("--"))
        slug = slug.replace ("--", "-");
    return slug.trimCharactersAtStart ("-").trimCharactersAtEnd ("-");
}

juce::String turtleString (const juce::String& text)
{
    // Backslashes are doubled first; escaping the quotes first would double the backslashes put in
    // front of them.
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}

/** A float as Turtle reads it back to the same float. */
juce::String number (float value)
{
    char text[32];
    // Nine significant digits are enough for any float to read back exactly.
    std::snprintf (text, sizeof (text), "%.9g", (double) value);
    juce::String s (text);
    // Without a point or an exponent, Turtle would read the number as an integer, so 1.0f becomes
    // "1" and then "1.0".
    if (! s.containsAnyOf (".eE"))
        s << ".0";
    return s;
}

// Every generated file begins with these prefixes: manifest.ttl, dsp.ttl, ui.ttl and presets.ttl.
const char* prefixes =
    "@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
    "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .\n"
    "@prefix pprop: <http://lv2plug.in/ns/ext/port-props#> .\n"
    "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix time:  <http://lv2plug.in/ns/ext/time#> .\n"
    "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n\n";

// Builds one control port as a blank node with no trailing separator, since dspTtl joins the
// ports. Its default, minimum and maximum come from the lv2 helpers, in port units.
juce::String controlPort (const ParameterInfo& info, uint32_t index)
{
    juce::String port;
    port << "\t[\n"
         << "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
         << "\t\tlv2:index " << (int) index << " ;\n"
         << "\t\tlv2:symbol \"" << info.id << "\" ;\n"
         << "\t\tlv2:name " << turtleString (lv2::portNameOf (info)) << " ;\n"
         << "\t\tlv2:default " << number (lv2::portDefault (info)) << " ;\n"
         << "\t\tlv2:minimum " << number (lv2::portMinimum (info)) << " ;\n"
         << "\t\tlv2:maximum " << number (lv2::portMaximum (info)) << " ;\n";

    // No default case: a kind not listed here adds nothing beyond the common lines.
    switch (lv2::portKindOf (info))
    {
        case lv2::PortKind::toggle:
            port << "\t\tlv2:portProperty lv2:toggled ;\n"
                 << "\t\tlv2:scalePoint [ rdfs:label \"Off\" ; rdf:value 0.0 ] , [ rdfs:label \"On\" ; rdf:value 1.0 ] ;\n";
            break;
        case lv2::PortKind::choice:
            port << "\t\tlv2:portProperty lv2:integer , lv2:enumeration ;\n"
                 << "\t\tlv2:scalePoint [ rdfs:label \"Echo\" ; rdf:value 0.0 ] , [ rdfs:label \"Chorus\" ; rdf:value 1.0 ] ;\n";
            break;
        case lv2::PortKind::knob:
            port << "\t\trdfs:comment \"The Delay knob's position, from 0 (shortest) to 1 (longest). The time it "
                    "gives depends on Tempo Sync (a note division of the host's tempo) and Delay Extension "
                    "(the long line).\" ;\n";
            break;
        case lv2::PortKind::rangeUnits:
            // A unit label of exactly "dB" gives units:db; any other label gives units:pc.
            port << "\t\tunits:unit " << (juce::String (info.unitLabel) == "dB" ? "units:db" : "units:pc") << " ;\n";
            break;
    }
    port << "\t]";
    return port;
}

// lv2:minorVersion and lv2:microVersion come from the second and third dot-separated parts of the
// version: "1.4.2" gives 4 and 2. A missing part reads as an empty string and so gives 0, and the
// first part is not used.
juce::String dspTtl (const juce::String& uri, const juce::String& version, const juce::String& email)
{
    const auto pieces = juce::StringArray::fromTokens (version, ".", "");
    juce::String ttl (prefixes);
    // The audio ports below name these groups through pg:group.
    ttl << "<" << uri << "#in> a pg:StereoGroup , pg:InputGroup ; lv2:symbol \"in\" ; lv2:name \"Input\" .\n"
        << "<" << uri << "#out> a pg:StereoGroup , pg:OutputGroup ; lv2:symbol \"out\" ; lv2:name \"Output\" .\n\n"
        // The maintainer and the release belong to the project (hosts find the maker there
        // through lv2:project).
        << "<" << uri << "#project>\n"
        << "\ta doap:Project ;\n"
        << "\tdoap:name \"Hollowtide\" ;\n"
        << "\tdoap:homepage <" << uri << "> ;\n"
        << "\tdoap:maintainer [\n"
        << "\t\ta foaf:Person ;\n"
        << "\t\tfoaf:name \"Orvalis\" ;\n"
        << "\t\tfoaf:homepage <https://orvalis.com> ;\n"
        << "\t\tfoaf:mbox <mailto:" << email << ">\n"
        << "\t] ;\n"
        << "\tdoap:release [ a doap:Version ; doap:revision " << turtleString (version) << " ] .\n\n"
        // The key under which the state extension keeps the plug-in's state (presets and
        // hosts' projects alike).
        << "<" << uri << lv2::stateKeySuffix << ">\n"
        << "\ta rdf:Property ;\n"
        << "\trdfs:label \"Hollowtide state\" ;\n"
        << "\trdfs:comment \"The plug-in's state document behind a short header, base64-encoded.\" ;\n"
        << "\trdfs:range atom:String .\n\n"
        << "<" << uri << ">\n"
        << "\ta lv2:Plugin , lv2:DelayPlugin ;\n"
        << "\tlv2:project <" << uri << "#project> ;\n"
        << "\tdoap:name \"Hollowtide\" ;\n"
        << "\tdoap:description \"Analog modeled BBD delay and chorus.\" ;\n"
        << "\tlv2:minorVersion " << pieces[1].getIntValue() << " ;\n"
        << "\tlv2:microVersion " << pieces[2].getIntValue() << " ;\n"
        << "\tlv2:optionalFeature lv2:hardRTCapable , urid:map , opts:options , bufsz:boundedBlockLength ;\n"
        << "\topts:supportedOption bufsz:maxBlockLength , bufsz:nominalBlockLength ;\n"
        << "\tlv2:extensionData state:interface ;\n"
        << "\tui:ui <" << uri << ":UI> ;\n"
        << "\tpg:mainInput <" << uri << "#in> ;\n"
        << "\tpg:mainOutput <" << uri << "#out> ;\n"
        << "\tlv2:port\n";

    // Ports are gathered as separate texts and joined with " ,\n" at the end, so the last one
    // carries no separator.
    juce::StringArray ports;
    // Symbol and name pairs: port i takes entries 2i and 2i+1, so i = 3 gives audio_out_2 / "Audio
    // Out 2".
    const char* audioNames[] { "audio_in_1", "Audio In 1", "audio_in_2", "Audio In 2",
                               "audio_out_1", "Audio Out 1", "audio_out_2", "Audio Out 2" };
    // Indices 0 and 1 are inputs and 2 and 3 outputs; even indices are left, odd are right.
    for (int i = 0; i < 4; ++i)
    {
        const auto input = i < 2;
        juce::String port;
        port << "\t[\n"
             << "\t\ta " << (input ? "lv2:InputPort" : "lv2:OutputPort") << " , lv2:AudioPort ;\n"
             << "\t\tlv2:index " << i << " ;\n"
             << "\t\tlv2:symbol \"" << audioNames[2 * i] << "\" ;\n"
             << "\t\tlv2:name \"" << audioNames[2 * i + 1] << "\" ;\n"
             << "\t\tpg:group <" << uri << (input ? "#in" : "#out") << "> ;\n"
             << "\t\tlv2:designation " << (i % 2 == 0 ? "pg:left" : "pg:right") << "\n"
             << "\t]";
        ports.add (port);
    }

    ports.add ("\t[\n"
               "\t\ta lv2:InputPort , atom:AtomPort ;\n"
               "\t\tlv2:index " + juce::String ((int) lv2::timePosition) + " ;\n"
               "\t\tlv2:symbol \"time\" ;\n"
               "\t\tlv2:name \"Time Position\" ;\n"
               "\t\tatom:bufferType atom:Sequence ;\n"
               "\t\tatom:supports time:Position ;\n"
               "\t\tlv2:portProperty lv2:connectionOptional\n"
               "\t]");
    ports.add ("\t[\n"
               "\t\ta lv2:OutputPort , lv2:ControlPort ;\n"
               "\t\tlv2:index " + juce::String ((int) lv2::latency) + " ;\n"
               "\t\tlv2:symbol \"latency\" ;\n"
               "\t\tlv2:name \"Latency\" ;\n"
               "\t\tlv2:designation lv2:latency ;\n"
               "\t\tlv2:minimum 0 ;\n"
               "\t\tlv2:maximum 256 ;\n"
               "\t\tunits:unit units:frame ;\n"
               "\t\tlv2:portProperty lv2:reportsLatency , lv2:integer , lv2:connectionOptional , pprop:notOnGUI\n"
               "\t]");
    ports.add ("\t[\n"
               "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
               "\t\tlv2:index " + juce::String ((int) lv2::freeWheeling) + " ;\n"
               "\t\tlv2:symbol \"freeWheeling\" ;\n"
               "\t\tlv2:name \"Free Wheeling\" ;\n"
               "\t\tlv2:designation lv2:freeWheeling ;\n"
               "\t\tlv2:default 0.0 ;\n"
               "\t\tlv2:minimum 0.0 ;\n"
               "\t\tlv2:maximum 1.0 ;\n"
               "\t\tlv2:portProperty lv2:toggled , lv2:connectionOptional , pprop:notOnGUI\n"
               "\t]");
    ports.add ("\t[\n"
               "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
               "\t\tlv2:index " + juce::String ((int) lv2::enabled) + " ;\n"
               "\t\tlv2:symbol \"enabled\" ;\n"
               "\t\tlv2:name \"Enabled\" ;\n"
               "\t\tlv2:designation lv2:enabled ;\n"
               "\t\tlv2:default 1.0 ;\n"
               "\t\tlv2:minimum 0.0 ;\n"
               "\t\tlv2:maximum 1.0 ;\n"
               "\t\tlv2:portProperty lv2:toggled , lv2:connectionOptional , pprop:notOnGUI\n"
               "\t]");

    // Each index in [firstParameter, parametersEnd) must map to a parameter, since the result is
    // dereferenced without a check; passing the index keeps lv2:index equal to the port the
    // wrapper uses.
    for (uint32_t port = lv2::firstParameter; port < lv2::parametersEnd; ++port)
        ports.add (controlPort (*lv2::parameterOfPort (port), port));

    ports.add ("\t[\n"
               "\t\ta lv2:OutputPort , lv2:ControlPort ;\n"
               "\t\tlv2:index " + juce::String ((int) lv2::delayInUse) + " ;\n"
               "\t\tlv2:symbol \"delayMs\" ;\n"
               "\t\tlv2:name \"Delay Time\" ;\n"
               "\t\trdfs:comment \"The delay time the Delay knob gives with Tempo Sync (at the host's tempo) and "
               "Delay Extension as they stand.\" ;\n"
               "\t\tlv2:minimum " + number (lv2::delayInUseMinimum) + " ;\n"
               "\t\tlv2:maximum " + number (lv2::delayInUseMaximum) + " ;\n"
               "\t\tunits:unit units:ms ;\n"
               "\t\tlv2:portProperty lv2:connectionOptional\n"
               "\t]");

    // A single statement: all the ports are objects of one lv2:port, closed by the final " .".
    ttl << ports.joinIntoString (" ,\n") << " .\n";
    return ttl;
}

// The subject <uri:UI> must match the ui:ui in dspTtl and the UI entry in manifest.ttl.
juce::String uiTtl (const juce::String& uri)
{
    juce::String ttl (prefixes);
    ttl << "<" << uri << ":UI>\n"
        << "\ta ui:X11UI ;\n"
        << "\tlv2:requiredFeature ui:idleInterface , ui:parent , <http://lv2plug.in/ns/ext/instance-access> ;\n"
        << "\tlv2:optionalFeature ui:resize , urid:map , opts:options ;\n"
        << "\tlv2:extensionData ui:idleInterface , ui:resize ;\n"
        << "\topts:supportedOption ui:scaleFactor .\n";
    return ttl;
}
} // namespace

int main (int argc, char** argv)
{
    // Usage errors exit with 2; every other failure exits with 1.
    if (argc != 6)
    {
        std::cerr << "usage: hollowtide_lv2_bundle FACTORY_FOLDER LV2_BUNDLE PLUGIN_URI VERSION E-MAIL\n";
        return 2;
    }

    // Relative paths are taken from the working directory.
    const juce::File factory (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::File bundle (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    const juce::String uri (argv[3]), version (argv[4]), email (argv[5]);

    // Only the folder itself is searched, not subfolders. Sorting by path keeps the order of
    // presets.ttl and manifest.ttl the same from run to run, whatever order the folder lists.
    auto files = factory.findChildFiles (juce::File::findFiles, false, "*.ovp");
    files.sort();

    juce::String manifest, presets;
    // Both the plug-in and its UI point to the same shared library, with their details in dsp.ttl
    // and ui.ttl.
    manifest << prefixes
             << "<" << uri << ">\n\ta lv2:Plugin ;\n\tlv2:binary <libHollowtide.so> ;\n\trdfs:seeAlso <dsp.ttl> .\n\n"
             << "<" << uri << ":UI>\n\ta ui:X11UI ;\n\tlv2:binary <libHollowtide.so> ;\n\trdfs:seeAlso <ui.ttl> .\n\n";
    presets << prefixes;

    for (const auto& file : files)
    {
        const auto document = juce::parseXML (file);
        // One file that does not parse, or whose root is not Hollowtide_Preset, stops the run
        // before any file is written.
        if (document == nullptr || ! document->hasTagName ("Hollowtide_Preset"))
        {
            std::cerr << "hollowtide_lv2_bundle: not a preset: " << file.getFullPathName() << "\n";
            return 1;
        }

        const auto name = file.getFileNameWithoutExtension();
        // "Warm Tape" gives <PLUGIN_URI#factory-warm-tape>.
        const auto presetUri = "<" + uri + "#factory-" + slugOf (name) + ">";

        // The port values the preset gives; HQ belongs to the project, not to presets.
        juce::StringArray portValues;
        for (const auto& info : parameterCatalogue)
        {
            if (! info.savedInPresets)
                continue;
            // The preset's attribute is the parameter's name with its spaces removed, so "Mix
            // Level" is read from MixLevel.
            const auto attribute = juce::String (info.name).removeCharacters (" ");
            // Stored values are normalised from 0 to 1; a missing one falls back to the default
            // placed in its range: a default of 20 in 0 to 100 gives 0.2, which portValueFor then
            // turns into port units.
            const auto normalised = document->hasAttribute (attribute)
                                        ? (float) document->getDoubleAttribute (attribute)
                                        : (info.defaultValue - info.rangeStart) / (info.rangeEnd - info.rangeStart);
            portValues.add ("\t\t[ lv2:symbol \"" + juce::String (info.id) + "\" ; pset:value "
                            + number (lv2::portValueFor (info, normalised)) + " ]");
        }

        presets << presetUri << "\n"
                << "\ta pset:Preset ;\n"
                << "\tlv2:appliesTo <" << uri << "> ;\n"
                << "\trdfs:label " << turtleString (name) << " ;\n"
                << "\tlv2:port\n" << portValues.joinIntoString (" ,\n") << " ;\n"
                << "\tstate:state [\n"
                << "\t\t<" << uri << lv2::stateKeySuffix << "> " << turtleString (pluginStateBlockFor (*document).toBase64Encoding()) << "\n"
                << "\t] .\n\n";

        // The manifest lists each preset, so hosts can find it without reading presets.ttl first.
        manifest << presetUri << "\n"
                 << "\ta pset:Preset ;\n"
                 << "\tlv2:appliesTo <" << uri << "> ;\n"
                 << "\trdfs:seeAlso <presets.ttl> .\n\n";
    }

    // Written as plain text with "\n" line endings whatever the platform; a failure is reported
    // with the path.
    const auto write = [&bundle] (const char* name, const juce::String& text)
    {
        const auto file = bundle.getChildFile (name);
        if (file.replaceWithText (text, false, false, "\n"))
            return true;
        std::cerr << "hollowtide_lv2_bundle: cannot write " << file.getFullPathName() << "\n";
        return false;
    };

    // && stops at the first failure. manifest.ttl goes last, so it is only replaced once the three
    // files it points to have been written.
    if (! (bundle.createDirectory() && write ("dsp.ttl", dspTtl (uri, version, email)) && write ("ui.ttl", uiTtl (uri))
           && write ("presets.ttl", presets) && write ("manifest.ttl", manifest)))
        return 1;

    std::cout << "LV2 bundle: " << (int) orvalis::lv2::numPorts << " ports, " << files.size()
              << " factory presets, in " << bundle.getFullPathName() << "\n";
    return 0;
}
