// Writes the factory bank as VST3 preset files (.vstpreset), one per .ovp, for the preset
// browsers of VST3 hosts. The files are written with the VST3 SDK's own preset file code.
//
// Each file holds one chunk, the component state, exactly as the VST3 bundle's
// IComponent::setState reads it: the plug-in's state block ("VC2!", the document's length,
// the document on one line, a terminating zero), then the trailer the VST3 wrapper puts
// after it (eight zero bytes, the wrapper's private data, its size as eight bytes, the text
// "JUCEPrivateData"). The private data is left empty, so applying a preset leaves the host's
// bypass switch as it is. The file's class ID is the one the wrapper gives the component.
//   usage: hollowtide_vst3_presets FACTORY_FOLDER OUTPUT_FOLDER MANUFACTURER_CODE PLUGIN_CODE
#include "../common/PluginStateBlock.h"

#include <juce_core/juce_core.h>

#include <pluginterfaces/base/funknown.h>
#include <public.sdk/source/common/memorystream.h>
#include <public.sdk/source/vst/vstpresetfile.h>

#include <iostream>

namespace
{
/** The component state: the state block and the wrapper's trailer with no private data. */
juce::MemoryBlock componentStateFor (const juce::XmlElement& document)
{
    auto state = pluginStateBlockFor (document);
    {
        juce::MemoryOutputStream out (state, true);
        out.writeInt64 (0);
        out.writeInt64 (0); // the size of the private data between the two: none
        out << "JUCEPrivateData";
    }
    return state;
}

/** A four-character code as the 32-bit number the wrapper builds the class ID from. */
bool fourCharCode (const juce::String& text, Steinberg::uint32& code)
{
    if (text.length() != 4 || ! text.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"))
        return false;

    code = 0;
    for (auto c : text)
        code = (code << 8) | (Steinberg::uint32) c;
    return true;
}

/** The preset's file name: its name as the preset bar shows it, safe on any file system. */
juce::String fileNameFor (const juce::String& presetName)
{
    auto name = juce::File::createLegalFileName (presetName).trim();
    return (name.isEmpty() ? juce::String ("Preset") : name) + ".vstpreset";
}

bool writePreset (const juce::File& target, const Steinberg::FUID& classId, juce::MemoryBlock componentState)
{
    auto* output = Steinberg::Vst::FileStream::open (target.getFullPathName().toRawUTF8(), "wb");
    if (output == nullptr)
        return false;

    // Read from its start by the preset file code; it does not own the bytes.
    auto* component = new Steinberg::MemoryStream (componentState.getData(), (Steinberg::TSize) componentState.getSize());
    const auto ok = Steinberg::Vst::PresetFile::savePreset (output, classId, component);

    component->release();
    output->release(); // closes the file
    return ok;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 5)
    {
        std::cerr << "usage: hollowtide_vst3_presets FACTORY_FOLDER OUTPUT_FOLDER MANUFACTURER_CODE PLUGIN_CODE\n";
        return 2;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto factory = cwd.getChildFile (argv[1]);
    const auto output = cwd.getChildFile (argv[2]);

    Steinberg::uint32 manufacturer = 0, plugin = 0;
    if (! fourCharCode (argv[3], manufacturer) || ! fourCharCode (argv[4], plugin))
    {
        std::cerr << "hollowtide_vst3_presets: the codes must be four letters or digits\n";
        return 2;
    }

    // The VST3 wrapper's component class: two fixed words, then the two codes.
    const Steinberg::FUID classId (0xABCDEF01, 0x9182FAEB, manufacturer, plugin);

    auto files = factory.findChildFiles (juce::File::findFiles, false, "*.ovp");
    files.sort();
    if (files.isEmpty())
    {
        std::cerr << "hollowtide_vst3_presets: no presets in " << factory.getFullPathName() << "\n";
        return 1;
    }

    if (! output.createDirectory())
    {
        std::cerr << "hollowtide_vst3_presets: cannot make " << output.getFullPathName() << "\n";
        return 1;
    }

    // A preset renamed or removed from the bank leaves no file of its old name behind.
    for (const auto& old : output.findChildFiles (juce::File::findFiles, false, "*.vstpreset"))
        old.deleteFile();

    juce::StringArray written;
    for (const auto& file : files)
    {
        const auto document = juce::parseXML (file);
        if (document == nullptr || ! document->hasTagName ("Hollowtide_Preset"))
        {
            std::cerr << "hollowtide_vst3_presets: not a preset: " << file.getFullPathName() << "\n";
            return 1;
        }

        const auto name = fileNameFor (file.getFileNameWithoutExtension());
        if (written.contains (name))
        {
            std::cerr << "hollowtide_vst3_presets: two presets give the file name " << name << "\n";
            return 1;
        }

        const auto target = output.getChildFile (name);
        if (! writePreset (target, classId, componentStateFor (*document)))
        {
            std::cerr << "hollowtide_vst3_presets: cannot write " << target.getFullPathName() << "\n";
            target.deleteFile();
            return 1;
        }
        written.add (name);
    }

    char classIdText[33] = {};
    classId.toString (classIdText);
    std::cout << "VST3 presets: " << written.size() << " factory presets for class " << classIdText
              << " in " << output.getFullPathName() << "\n";
    return 0;
}
