/*
 * Tests how the processor's state is written and restored, both as host state blocks and as preset
 * files. A host block is the text "VC2!", a 4-byte little-endian byte count, the UTF-8 XML
 * document on one line and a closing zero byte; its document carries the preset name, three
 * version numbers, fifteen parameter attributes and a host part of editor width, height and isHQ.
 * Preset files carry everything except the host part, and loading one never changes HQ or the
 * editor size, while a host restore sets both. Malformed blocks and unreadable files are checked
 * to leave the saved state byte for byte unchanged.
 */
#include "TempHome.h"

#include "shell/HollowtideAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
// Attribute names of the fifteen parameters in the order the document writes them; HQ is not among
// them because it is written only as isHQ in the host part.
const char* const parameterAttributes[] = { "Power", "Boost", "EchoMode", "Blend", "Feedback", "Delay",
                                            "ModulationAmount", "TempoSync", "StereoMode", "StereoSpread",
                                            "Ducking", "DelayExtension", "InputGain", "OutputGain", "Mix" };

class StateTest : public ::testing::Test
{
protected:
    TempHome home;
    // Declared after home, so it is constructed while the temporary home already exists.
    std::unique_ptr<HollowtideAudioProcessor> processor = std::make_unique<HollowtideAudioProcessor>();

    // Several tests compare behaviour before and after this call, since hosts may save or restore
    // an instance that was never prepared.
    void prepare (HollowtideAudioProcessor& p) { p.prepareToPlay (48000.0, 512); }

    static juce::MemoryBlock stateOf (HollowtideAudioProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    // Skips the 8-byte header and drops the closing zero byte: a 109-byte block yields 100 bytes
    // of text. There is no size check; callers pass only blocks from getStateInformation.
    static std::unique_ptr<juce::XmlElement> documentOf (const juce::MemoryBlock& block)
    {
        const auto* bytes = static_cast<const char*> (block.getData());
        return juce::parseXML (juce::String::fromUTF8 (bytes + 8, (int) block.getSize() - 9));
    }

    // Names in document order, so comparing with expectedAttributes also checks the order.
    static juce::StringArray attributeNames (const juce::XmlElement& element)
    {
        juce::StringArray names;
        for (int i = 0; i < element.getNumAttributes(); ++i)
            names.add (element.getAttributeName (i));
        return names;
    }

    // Name, three version numbers, the fifteen parameters, then the host part when asked for.
    static juce::StringArray expectedAttributes (bool withHostPart)
    {
        juce::StringArray names { "presetName", "majorVersion", "minorVersion", "revisionVersion" };
        for (auto* name : parameterAttributes)
            names.add (name);
        if (withHostPart)
            names.addArray (juce::StringArray { "newCurrentWidth", "newCurrentHeight", "isHQ" });
        return names;
    }

    // Overwrites any file of the same name, so PresetLoadRules can reuse "preset.ovp" for each
    // case.
    juce::File writePreset (const juce::String& text, const juce::String& name = "preset.ovp")
    {
        auto file = home.folder().getChildFile (name);
        file.replaceWithText (text);
        return file;
    }

    float value (const char* id) { return processor->getParameterByID (id)->getValue(); }
    // Goes through setValueNotifyingHost, the same path host automation takes.
    void set (const char* id, float v) { processor->getParameterByID (id)->setValueNotifyingHost (v); }
};
} // namespace

TEST_F (StateTest, HostBlockLayout)
{
    prepare (*processor);
    // Ampersand and quotes check that the name is escaped when written and read back intact.
    processor->getPresetSession().setName ("Tape & \"Room\"");
    const auto block = stateOf (*processor);
    const auto* bytes = static_cast<const unsigned char*> (block.getData());

    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    // The count covers only the text: block size minus the 8 header bytes and the final zero.
    const auto count = juce::ByteOrder::littleEndianInt (bytes + 4);
    EXPECT_EQ (count, block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    // Decodes exactly count bytes, so the closing zero is left out.
    const juce::String text (juce::CharPointer_UTF8 ((const char*) bytes + 8), (size_t) count);
    // The XML declaration and root tag sit on the same line, separated by one space.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Hollowtide_Preset "));
    EXPECT_FALSE (text.containsAnyOf ("\r\n")) << "single line";

    const auto document = documentOf (block);
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (attributeNames (*document), expectedAttributes (true));
    EXPECT_EQ (document->getStringAttribute ("presetName"), "Tape & \"Room\"");
    EXPECT_EQ (document->getStringAttribute ("majorVersion"), "1");
    EXPECT_EQ (document->getStringAttribute ("minorVersion"), "1");
    EXPECT_EQ (document->getStringAttribute ("revisionVersion"), "1");
    // 700 is the default editor width; the default height of 600 appears in later tests.
    EXPECT_EQ (document->getStringAttribute ("newCurrentWidth"), "700");
    // Mix at its default of 1 is written as "1.0".
    EXPECT_EQ (document->getStringAttribute ("Mix"), "1.0");
}

TEST_F (StateTest, SaveAndRestoreRoundTrip)
{
    prepare (*processor);
    // Sixteen values in getParameters order, none of them all defaults, so every parameter is
    // checked.
    const float values[] = { 1, 0, 1, 1, 0.25f, 0.6f, 0.125f, 0.3f, 1, 1, 0.8f, 0.4f, 1, 0.1f, 0.9f, 0.65f };
    int i = 0;
    for (auto* p : processor->getParameters())
        p->setValueNotifyingHost (values[i++]);
    // The editor size travels in the host part of the state.
    processor->setEditorSize (933, 800);
    processor->getPresetSession().setName ("Round trip");
    const auto block = stateOf (*processor);

    auto restored = std::make_unique<HollowtideAudioProcessor>();
    prepare (*restored);
    restored->setStateInformation (block.getData(), (int) block.getSize());

    i = 0;
    for (auto* p : restored->getParameters())
        EXPECT_FLOAT_EQ (p->getValue(), values[i++]) << p->getName (64);
    EXPECT_EQ (restored->getEditorSize().width, 933);
    EXPECT_EQ (restored->getEditorSize().height, 800);
    EXPECT_EQ (restored->getPresetSession().getName(), "Round trip");
}

TEST_F (StateTest, TheHostStateAlwaysCarriesHqAndTheEditorSizeTheInstanceHolds)
{
    // A host that restores its project and saves it again before preparing the plug-in
    // (JUCE's LV2 host does so whenever it prepares; any host may save right after opening).
    set ("HQ", 1.0f);
    // Set on an unprepared instance, whose saved state is then restored into another unprepared
    // one.
    processor->setEditorSize (910, 780);
    const auto saved = stateOf (*processor);
    auto fresh = std::make_unique<HollowtideAudioProcessor>();
    fresh->setStateInformation (saved.getData(), (int) saved.getSize());

    // Each step saves and checks; the first step then prepares the instance, and each later step
    // restores the saved block again before the next check.
    for (const auto* step : { "restored, not yet prepared", "prepared", "restored again while prepared" })
    {
        SCOPED_TRACE (step);
        const auto resaved = documentOf (stateOf (*fresh));
        ASSERT_NE (resaved, nullptr);
        EXPECT_EQ (attributeNames (*resaved), expectedAttributes (true));
        EXPECT_EQ (resaved->getStringAttribute ("isHQ"), "1.0");
        EXPECT_EQ (resaved->getStringAttribute ("newCurrentWidth"), "910");
        EXPECT_EQ (resaved->getStringAttribute ("newCurrentHeight"), "780");

        if (juce::String (step) == "restored, not yet prepared")
            prepare (*fresh);
        else
            fresh->setStateInformation (saved.getData(), (int) saved.getSize());
    }

    // A preset file loaded before preparation (the init preset, the renderer's --preset)
    // carries no host part and leaves the instance's own in the project.
    const auto preset = writePreset ("<Hollowtide_Preset presetName=\"Early\" Feedback=\"0.5\"/>");
    // HQ switched on before the preset load and before any preparation; the saved state must still
    // carry it.
    auto early = std::make_unique<HollowtideAudioProcessor>();
    early->getParameterByID ("HQ")->setValueNotifyingHost (1.0f);
    early->loadPresetFile (preset);
    const auto earlySaved = documentOf (stateOf (*early));
    ASSERT_NE (earlySaved, nullptr);
    EXPECT_EQ (attributeNames (*earlySaved), expectedAttributes (true));
    EXPECT_EQ (earlySaved->getStringAttribute ("isHQ"), "1.0");
}

TEST_F (StateTest, RestoreWithoutHostPartSwitchesHqOffAndKeepsTheSize)
{
    prepare (*processor);
    set ("HQ", 1.0f);
    // 800 differs from the default width of 700, so a reset would show.
    processor->setEditorSize (800, processor->getEditorSize().height);
    juce::MemoryBlock data;
    juce::XmlElement element ("Hollowtide_Preset");
    element.setAttribute ("presetName", "x");
    element.setAttribute ("Feedback", 0.5);
    // copyXmlToBinary builds the same header layout that getStateInformation produces, but this
    // document has no host part.
    juce::AudioProcessor::copyXmlToBinary (element, data);

    processor->setStateInformation (data.getData(), (int) data.getSize());
    // A host block without isHQ switches HQ off, unlike a preset file, which leaves it alone.
    EXPECT_EQ (value ("HQ"), 0.0f);
    EXPECT_EQ (processor->getEditorSize().width, 800);
    EXPECT_FLOAT_EQ (value ("EFBK"), 0.5f);
}

TEST_F (StateTest, PresetFileCarriesNoHostPart)
{
    prepare (*processor);
    set ("EFBK", 0.42f);
    processor->getPresetSession().setName ("Before");
    const auto file = home.folder().getChildFile ("My Preset.ovp");
    ASSERT_TRUE (processor->savePresetFile (file).wasOk());
    // The session takes the file name without its extension, replacing "Before".
    EXPECT_EQ (processor->getPresetSession().getName(), "My Preset") << "the sound takes the file's name";

    const auto element = juce::parseXML (file);
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (attributeNames (*element), expectedAttributes (false));

    const auto text = file.loadFileAsString();
    // Preset files put a line break after the declaration, unlike the single-line host block.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));

    set ("EFBK", 0.0f);
    processor->getPresetSession().setName ({});
    processor->loadPresetFile (file);
    EXPECT_FLOAT_EQ (value ("EFBK"), 0.42f);
    EXPECT_EQ (processor->getPresetSession().getName(), "My Preset");
}

TEST_F (StateTest, PresetLoadRules)
{
    prepare (*processor);

    struct Case
    {
        const char* description;
        const char* document;
        bool lockFeedback;
        float expectedFeedback;
        float expectedMix;
        const char* expectedName;
    };

    // Root tag matched regardless of case, attribute names matched exactly; a missing,
    // non-numeric, NaN or infinite value returns the parameter to its default (Feedback 0, Mix 1)
    // unless it is locked; out-of-range values are clamped, so 1.5 becomes 1 and -2 becomes 0.
    const Case cases[] = {
        { "plain preset", "<Hollowtide_Preset presetName=\"A\" Feedback=\"0.3\" Mix=\"0.5\"/>", false, 0.3f, 0.5f, "A" },
        { "root tag in lower case", "<hollowtide_preset presetName=\"B\" Feedback=\"0.3\"/>", false, 0.3f, 1.0f, "B" },
        { "missing attribute returns to default", "<Hollowtide_Preset presetName=\"C\" Mix=\"0.2\"/>", false, 0.0f, 0.2f, "C" },
        { "locked parameter keeps its value", "<Hollowtide_Preset presetName=\"D\" Mix=\"0.2\"/>", true, 0.77f, 0.2f, "D" },
        { "attribute names are case-sensitive", "<Hollowtide_Preset presetName=\"E\" feedback=\"0.9\"/>", false, 0.0f, 1.0f, "E" },
        { "text that is not a number gives the default", "<Hollowtide_Preset presetName=\"F\" Feedback=\"lots\" Mix=\"x\"/>", false, 0.0f, 1.0f, "F" },
        { "not-a-number and infinity give the default", "<Hollowtide_Preset Feedback=\"nan\" Mix=\"-inf\"/>", false, 0.0f, 1.0f, "" },
        { "missing name gives an empty name", "<Hollowtide_Preset Feedback=\"0.6\"/>", false, 0.6f, 1.0f, "" },
        { "out-of-range values are brought into range", "<Hollowtide_Preset Feedback=\"1.5\" Mix=\"-2\"/>", false, 1.0f, 0.0f, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        // Non-default starting values, so a return to the default is visible in every case.
        set ("EFBK", 0.77f);
        set ("MIX", 0.9f);
        // Only EFBK is locked, and only in the "locked parameter" case, where it keeps 0.77
        // although the file lacks Feedback.
        processor->getParameterByID ("EFBK")->setLocked (c.lockFeedback);

        processor->loadPresetFile (writePreset (c.document));

        EXPECT_FLOAT_EQ (value ("EFBK"), c.expectedFeedback);
        EXPECT_FLOAT_EQ (value ("MIX"), c.expectedMix);
        EXPECT_EQ (processor->getPresetSession().getName(), c.expectedName);
        // Unlocked again so the next case starts from the same position.
        processor->getParameterByID ("EFBK")->setLocked (false);
    }
}

TEST_F (StateTest, PresetFileNeverSetsHqOrTheEditorSize)
{
    prepare (*processor);
    processor->setEditorSize (700, processor->getEditorSize().height);
    processor->loadPresetFile (writePreset ("<Hollowtide_Preset isHQ=\"1\" newCurrentWidth=\"1000\" newCurrentHeight=\"857\"/>"));
    EXPECT_EQ (value ("HQ"), 0.0f);
    EXPECT_EQ (processor->getEditorSize().width, 700);
    // 600 is the default height, left as it was despite the file's 857.
    EXPECT_EQ (processor->getEditorSize().height, 600);
}

TEST_F (StateTest, APresetLoadedRightAfterAHostRestoreLeavesHqAndTheSizeAlone)
{
    // A host that restores its project and at once applies a preset (or a user who picks
    // one within moments): only the restore carries the host part.
    prepare (*processor);
    juce::XmlElement element ("Hollowtide_Preset");
    element.setAttribute ("isHQ", 1.0);
    element.setAttribute ("newCurrentWidth", 933);
    element.setAttribute ("newCurrentHeight", 800);
    juce::MemoryBlock data;
    juce::AudioProcessor::copyXmlToBinary (element, data);

    // The second preset carries a host part that contradicts the restore, to show it is ignored as
    // well.
    const auto plain = writePreset ("<Hollowtide_Preset presetName=\"Plain\" Feedback=\"0.5\"/>", "plain.ovp");
    const auto withHostPart = writePreset ("<Hollowtide_Preset presetName=\"Odd\" Feedback=\"0.25\" isHQ=\"0\""
                                           " newCurrentWidth=\"1000\" newCurrentHeight=\"857\"/>", "odd.ovp");
    for (const auto& preset : { plain, withHostPart })
    {
        SCOPED_TRACE (preset.getFileName());
        // Restored before each preset, so each starts from HQ on and 933 by 800.
        processor->setStateInformation (data.getData(), (int) data.getSize());
        ASSERT_EQ (value ("HQ"), 1.0f);
        processor->loadPresetFile (preset);

        EXPECT_EQ (value ("HQ"), 1.0f) << "the preset leaves HQ as the project has it";
        EXPECT_EQ (processor->getEditorSize().width, 933);
        EXPECT_EQ (processor->getEditorSize().height, 800);
        // Both files set Feedback to a non-zero value, so a non-zero EFBK shows the load happened.
        EXPECT_NE (value ("EFBK"), 0.0f) << "the preset's sound is loaded";
    }
}

TEST_F (StateTest, HostRestoreSetsHqEvenWhenLockedAndIgnoresBadSizes)
{
    prepare (*processor);
    // Locking HQ would stop a preset from changing it, but a host restore still sets it.
    processor->getParameterByID ("HQ")->setLocked (true);

    juce::XmlElement element ("Hollowtide_Preset");
    element.setAttribute ("isHQ", 1.0);
    // A zero width and a negative height are both rejected, and the size stays at the default 700
    // by 600.
    element.setAttribute ("newCurrentWidth", 0);
    element.setAttribute ("newCurrentHeight", "-5");
    juce::MemoryBlock data;
    juce::AudioProcessor::copyXmlToBinary (element, data);

    processor->setStateInformation (data.getData(), (int) data.getSize());
    EXPECT_EQ (value ("HQ"), 1.0f);
    EXPECT_EQ (processor->getEditorSize().width, 700);
    EXPECT_EQ (processor->getEditorSize().height, 600);
}

TEST_F (StateTest, MalformedHostBlocksChangeNothing)
{
    prepare (*processor);
    set ("EFBK", 0.33f);
    processor->getPresetSession().setName ("Keep");
    // Snapshot of the whole state; each case compares against it, so any change at all shows up.
    const auto before = stateOf (*processor);

    // Builds magic, count and body with no closing zero byte, so each case controls every header
    // field.
    const auto withHeader = [] (const char* magic, juce::int32 count, const std::string& body)
    {
        juce::MemoryBlock block;
        block.append (magic, 4);
        // swapIfBigEndian makes the stored bytes little-endian on any machine.
        const auto le = juce::ByteOrder::swapIfBigEndian ((juce::uint32) count);
        block.append (&le, 4);
        block.append (body.data(), body.size());
        return block;
    };

    const std::string good = "<Hollowtide_Preset presetName=\"Changed\" Feedback=\"0.9\"/>";
    // The first cases break the header: no data, a count larger than the zero body bytes present,
    // other magic, zero and negative counts, including the most negative int32, which has no
    // positive counterpart. The rest carry text that is not one complete document.
    const std::vector<std::pair<const char*, juce::MemoryBlock>> cases = {
        { "empty", juce::MemoryBlock() },
        { "eight bytes", withHeader ("VC2!", 5, "") },
        { "wrong magic", withHeader ("VC3!", (juce::int32) good.size(), good) },
        { "zero count", withHeader ("VC2!", 0, good) },
        { "negative count", withHeader ("VC2!", -1, good) },
        { "most negative count", withHeader ("VC2!", std::numeric_limits<juce::int32>::min(), good) },
        { "garbage text", withHeader ("VC2!", 20, "this is not xml at all") },
        { "truncated document", withHeader ("VC2!", 25, good.substr (0, 25)) },
        { "document cut after an attribute", withHeader ("VC2!", 44, good.substr (0, 44)) },
        { "document followed by junk", withHeader ("VC2!", (juce::int32) good.size() + 4, good + "junk") },
        { "binary bytes", withHeader ("VC2!", 8, std::string ("\xff\xfe\x00\x01\xc3\x28\xe2\x82", 8)) },
        { "dangling multi-byte sequence", withHeader ("VC2!", 3, "<\xf0\x9f") },
    };

    for (const auto& [description, block] : cases)
    {
        SCOPED_TRACE (description);
        processor->setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (stateOf (*processor), before);
    }

    // A null pointer with size zero is handled like the empty block.
    processor->setStateInformation (nullptr, 0);
    EXPECT_EQ (stateOf (*processor), before);

    // Another root tag only records when the load happened.
    juce::XmlElement other ("SomethingElse");
    // A Feedback value is present, so a load that used it would change the state.
    other.setAttribute ("Feedback", 0.9);
    juce::MemoryBlock otherBlock;
    juce::AudioProcessor::copyXmlToBinary (other, otherBlock);
    processor->setStateInformation (otherBlock.getData(), (int) otherBlock.getSize());
    EXPECT_EQ (stateOf (*processor), before);
}

// Unlike the "eight bytes" case, here a complete document follows the header, so the bytes present
// are used although the count claims 100000.
TEST_F (StateTest, CountLargerThanTheDataUsesTheBytesPresent)
{
    prepare (*processor);
    const std::string text = "<Hollowtide_Preset presetName=\"Short\" Feedback=\"0.25\"/>";
    juce::MemoryBlock block;
    block.append ("VC2!", 4);
    const auto count = juce::ByteOrder::swapIfBigEndian ((juce::uint32) 100000);
    block.append (&count, 4);
    block.append (text.data(), text.size());

    processor->setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FLOAT_EQ (value ("EFBK"), 0.25f);
    EXPECT_EQ (processor->getPresetSession().getName(), "Short");
}

TEST_F (StateTest, UnreadablePresetFilesChangeNothing)
{
    prepare (*processor);
    set ("EFBK", 0.5f);
    processor->getPresetSession().setName ("Keep");
    const auto before = stateOf (*processor);

    // Each load fails in its own way: a missing file, an empty file, a truncated document, another
    // root tag, and a folder instead of a file.
    processor->loadPresetFile (home.folder().getChildFile ("missing.ovp"));
    processor->loadPresetFile (writePreset ("", "empty.ovp"));
    processor->loadPresetFile (writePreset ("<Hollowtide_Preset Feedback=", "truncated.ovp"));
    processor->loadPresetFile (writePreset ("<Other Feedback=\"0.1\"/>", "other.ovp"));
    processor->loadPresetFile (home.folder());

    EXPECT_EQ (stateOf (*processor), before);
}

TEST_F (StateTest, TheModifiedMarkTravelsWithTheProjectAndAHostPresetIsUnmodified)
{
    prepare (*processor);
    processor->getPresetSession().setName ("07 Canyon");
    const auto unmodified = stateOf (*processor);
    // Without the mark, the document keeps exactly the attributes older versions wrote, with no
    // presetModified.
    EXPECT_EQ (attributeNames (*documentOf (unmodified)), expectedAttributes (true))
        << "an unmodified sound keeps the document older versions wrote";

    set ("EFBK", 0.8f);
    // The mark is set on the settings directly and written as presetModified="1".
    processor->getSettings().presetModified = true;
    const auto modified = stateOf (*processor);
    EXPECT_EQ (documentOf (modified)->getIntAttribute ("presetModified"), 1);

    // The project reopened (or the app started again): name and "*" come back.
    TempHome otherHome;
    HollowtideAudioProcessor reopened;
    // Restoring host state raises this counter, so comparing before and after shows the restore
    // was counted.
    const auto restoresBefore = reopened.getHostRestoreCount();
    reopened.setStateInformation (modified.getData(), (int) modified.getSize());
    EXPECT_EQ (reopened.getPresetSession().getName(), "07 Canyon");
    EXPECT_TRUE (reopened.getSettings().presetModified);
    EXPECT_GT (reopened.getHostRestoreCount(), restoresBefore) << "an open editor learns of it";

    // The host applies one of the plug-in's own presets (a document without the mark).
    reopened.setStateInformation (unmodified.getData(), (int) unmodified.getSize());
    // Restoring a document without the mark keeps the name and clears the mark.
    EXPECT_EQ (reopened.getPresetSession().getName(), "07 Canyon");
    EXPECT_FALSE (reopened.getSettings().presetModified);

    // A preset file never carries the mark, and loading one does not touch it.
    processor->getSettings().presetModified = true;
    // Saved while the mark is set, to show it is still left out of the file.
    const auto file = home.folder().getChildFile ("Saved.ovp");
    ASSERT_TRUE (processor->savePresetFile (file).wasOk());
    EXPECT_FALSE (juce::parseXML (file)->hasAttribute ("presetModified"));
}
