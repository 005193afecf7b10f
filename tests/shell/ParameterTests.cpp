/*
 * Checks the 16 host parameters of HollowtideAudioProcessor: their catalogue order and flags, the
 * text shown for values, the reading of typed text back into values, and the round trip between
 * the two. The Delay text depends on the Tempo Sync and Delay Extension switches, so the cases set
 * ESYNC and EEXT before reading or typing ETIME. The ParameterTest fixture builds a fresh
 * temporary home and processor for each test and looks parameters up by ID. The last two tests use
 * the parameter class and its catalogue directly, with a small ParameterOwner in place of the
 * processor.
 */
#include "TempHome.h"

#include "shell/HollowtideAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
// One expected row per parameter, in host index order. start and end are the range in display
// units, defaultNormalised is in 0..1, and twoSteps means the parameter reports 2 steps and is
// discrete.
struct ExpectedParameter
{
    const char* id;
    const char* name;
    float start, end, defaultNormalised;
    bool twoSteps;
    const char* textAtDefault; // nullptr: the delay in use
};

const ExpectedParameter expectedParameters[] = {
    { "HQ",      "HQ",                0,   1,   0,    true,  "Off" },
    { "POWER",   "Power",             0,   1,   1,    true,  "On" },
    { "EBOOST",  "Boost",             0,   1,   0,    false, "Off" },
    { "EMODE",   "Echo Mode",         0,   1,   0,    false, "Echo" },
    { "EBLEND",  "Blend",             0,   100, 0.5f, false, "50.0 %" },
    { "EFBK",    "Feedback",          0,   100, 0,    false, "0.0 %" },
    { "ETIME",   "Delay",             0,   100, 0.5f, false, nullptr },
    { "EMOD",    "Modulation Amount", 0,   100, 0,    false, "0.0 %" },
    { "ESYNC",   "Tempo Sync",        0,   1,   0,    false, "Off" },
    { "ESTEREO", "Stereo Mode",       0,   1,   0,    false, "Off" },
    { "ESPREAD", "Stereo Spread",     0,   100, 0,    false, "0.0 %" },
    { "DUCK",    "Ducking",           0,   100, 0,    false, "0.0 %" },
    { "EEXT",    "Delay Extension",   0,   1,   0,    false, "Off" },
    { "IGAIN",   "Input Gain",        -24, 24,  0.5f, false, "0.0 dB" },
    { "OGAIN",   "Output Gain",       -24, 24,  0.5f, false, "0.0 dB" },
    { "MIX",     "Mix",               0,   100, 1,    false, "100.0 %" },
};

class ParameterTest : public ::testing::Test
{
protected:
    // Declared before the processor, so it is constructed first and destroyed last.
    TempHome home;
    HollowtideAudioProcessor processor;

    // Looks up by ID and reports the ID when no parameter has it.
    orvalis::KP_NewFloatParameter& parameter (const char* id)
    {
        auto* p = processor.getParameterByID (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }
};
} // namespace

TEST_F (ParameterTest, CatalogueByHostIndex)
{
    const auto& parameters = processor.getParameters();
    // Stops before indexing the expected table if the count differs.
    ASSERT_EQ (parameters.size(), 16);

    for (int i = 0; i < 16; ++i)
    {
        const auto& expected = expectedParameters[i];
        // Gives null, and so fails, if a host parameter is of another class.
        auto* p = dynamic_cast<orvalis::KP_NewFloatParameter*> (parameters[i]);
        ASSERT_NE (p, nullptr);
        SCOPED_TRACE (expected.id);

        EXPECT_EQ (p->getParameterID(), expected.id);
        EXPECT_EQ (p->getName (256), expected.name);
        // The length argument has no effect: even a limit of 2 returns the full name.
        EXPECT_EQ (p->getName (2), expected.name) << "the length limit is ignored";
        EXPECT_EQ (p->getLabel(), "");
        EXPECT_EQ (p->getRange().start, expected.start);
        EXPECT_EQ (p->getRange().end, expected.end);
        EXPECT_EQ (p->getRange().interval, 0.0f);
        EXPECT_EQ (p->getRange().skew, 1.0f);
        EXPECT_FLOAT_EQ (p->getDefaultValue(), expected.defaultNormalised);
        EXPECT_FLOAT_EQ (p->getValue(), expected.defaultNormalised);
        // Two-step parameters report 2 steps; all others report the host's default count.
        EXPECT_EQ (p->getNumSteps(), expected.twoSteps ? 2 : juce::AudioProcessor::getDefaultNumParameterSteps());
        EXPECT_EQ (p->isDiscrete(), expected.twoSteps);
        EXPECT_FALSE (p->isBoolean());
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_FALSE (p->isOrientationInverted());
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_FALSE (p->isLocked());
        EXPECT_FALSE (p->isUnlockAllRequested());
        EXPECT_TRUE (p->isRandomisable());

        // ETIME has no fixed text here because its text depends on the delay the switches select.
        if (expected.textAtDefault != nullptr)
            EXPECT_EQ (p->getCurrentValueAsText(), expected.textAtDefault);
    }
}

TEST_F (ParameterTest, TextsAtThresholds)
{
    struct Case { const char* id; float value; const char* text; };
    // A switch reads On only above 0.5: 0.5 gives Off and 0.500001 gives On. IGAIN at 0.25 is -24
    // + 0.25 * 48 = -12 dB. Values outside 0..1 are limited before formatting.
    const Case cases[] = {
        { "POWER",   0.5f,      "Off" },
        { "POWER",   0.500001f, "On" },
        { "HQ",      0.5f,      "Off" },
        { "ESYNC",   0.5f,      "Off" },
        { "ESYNC",   0.51f,     "On" },
        { "EBOOST",  1.0f,      "On" },
        { "ESTEREO", 0.9f,      "On" },
        { "EEXT",    0.51f,     "On" },
        { "EMODE",   0.5f,      "Echo" },
        { "EMODE",   0.51f,     "Chorus" },
        { "IGAIN",   0.25f,     "-12.0 dB" },
        { "OGAIN",   1.0f,      "24.0 dB" },
        { "EFBK",    0.333f,    "33.3 %" },
        { "MIX",     1.5f,      "100.0 %" }, // out-of-range values are limited for the text
        { "EBLEND",  -1.0f,     "0.0 %" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (parameter (c.id).getText (c.value, 3), c.text) << c.id << " at " << c.value;
}

TEST_F (ParameterTest, EveryTextReadsBackAsTheValueThatShowsItBeforeAndAfterPrepare)
{
    // The values crowd around 0.5, where the switches turn over, as well as the two ends.
    const float values[] = { 0.0f, 0.01f, 0.1f, 0.25f, 0.333f, 0.4995f, 0.5f, 0.51f, 0.6666f, 0.75f, 0.9f, 0.999f, 1.0f };

    // The Delay text follows Tempo Sync and Delay Extension: every combination of the two.
    const std::pair<float, float> delaySwitches[] = { { 0.0f, 0.0f }, { 0.0f, 1.0f }, { 1.0f, 0.0f }, { 1.0f, 1.0f } };

    // Runs through all four combinations of Tempo Sync and Delay Extension, then sets both back to
    // 0, so the second call starts in the same state.
    auto checkAll = [this, &values, &delaySwitches] (const char* when)
    {
        for (const auto [sync, extension] : delaySwitches)
        {
            parameter ("ESYNC").setValueNotifyingHost (sync);
            parameter ("EEXT").setValueNotifyingHost (extension);

            for (auto* p : processor.getParameters())
            {
                auto& typed = dynamic_cast<orvalis::KP_NewFloatParameter&> (*p);
                const auto id = typed.getParameterID();
                if ((id == "ESYNC" || id == "EEXT") && (sync != 0.0f || extension != 0.0f))
                    continue; // the switches themselves are covered in the first round

                for (const auto v : values)
                {
                    SCOPED_TRACE (juce::String (when) + ", sync " + juce::String (sync) + ", extension "
                                  + juce::String (extension) + ": " + id + " at " + juce::String (v));
                    // The text must survive a round trip: the value read from the text must show
                    // the same text again, although the two values need not be equal.
                    const auto text = typed.getText (v, 64);
                    ASSERT_TRUE (text.isNotEmpty());
                    EXPECT_NE (text, "0 ms") << "a real delay time";
                    EXPECT_EQ (typed.getText (typed.getValueForText (text), 64), text);
                }
            }
        }

        parameter ("ESYNC").setValueNotifyingHost (0.0f);
        parameter ("EEXT").setValueNotifyingHost (0.0f);
    };

    checkAll ("before prepare");

    // The same checks are repeated after prepareToPlay and one processed block at 48 kHz, so
    // preparing the audio path must not change any text or its reading.
    processor.setRateAndBufferSizeDetails (48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> block (2, 256);
    block.clear();
    juce::MidiBuffer midi;
    processor.processBlock (block, midi);

    checkAll ("after prepare");
}

TEST_F (ParameterTest, TheDelayTextIsTheDelayTheValueGives)
{
    auto& delay = parameter ("ETIME");
    // On the normal line the knob spans 17 to 310 ms, with 150 ms at the middle; Delay Extension
    // widens it to 2 to 4096 ms. Tempo Sync replaces the times with divisions from 1/32t to 1/1.
    EXPECT_EQ (delay.getText (0.5f, 10), "150 ms") << "the default, before the plug-in is prepared";
    EXPECT_EQ (delay.getText (0.0f, 10), "17 ms");
    EXPECT_EQ (delay.getText (1.0f, 10), "310 ms");
    EXPECT_NE (delay.getText (0.3f, 10), delay.getText (0.7f, 10)) << "each value its own time";

    parameter ("EEXT").setValueNotifyingHost (1.0f);
    EXPECT_EQ (delay.getText (1.0f, 10), "4096 ms");
    EXPECT_EQ (delay.getText (0.0f, 10), "2 ms");

    parameter ("ESYNC").setValueNotifyingHost (1.0f);
    EXPECT_EQ (delay.getText (1.0f, 10), "1/1");
    EXPECT_EQ (delay.getText (0.0f, 10), "1/32t");
    EXPECT_EQ (delay.getText (0.5f, 10), "1/4t");

    // For the current value, the text is the delay the audio path is using.
    processor.setRateAndBufferSizeDetails (48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;
    parameter ("ESYNC").setValueNotifyingHost (0.0f);
    for (const auto extension : { 0.0f, 1.0f })
    {
        parameter ("EEXT").setValueNotifyingHost (extension);
        for (const auto v : { 0.0f, 0.2f, 0.5f, 0.77f, 1.0f })
        {
            // A block is processed after each change, so the channel's nominalTime reflects the
            // new value before the text is compared.
            delay.setValueNotifyingHost (v);
            block.clear();
            processor.processBlock (block, midi);
            // The nominal time is rounded to whole milliseconds, for example 150.4 gives "150 ms".
            EXPECT_EQ (delay.getCurrentValueAsText(),
                       juce::String (juce::roundToInt (processor.getChannel (0).nominalTime)) + " ms")
                << "extension " << extension << ", value " << v;
        }
    }
}

TEST_F (ParameterTest, TypedValuesAreReadInTheirOwnUnitsWithOrWithoutThem)
{
    // sync and extension are set before typing. A value of -1 means only the shown text is
    // checked, not the normalised value. ".5" on OGAIN is (0.5 + 24) / 48 = 0.5104167.
    struct Case { const char* id; float sync, extension; const char* typed; float value; const char* shows; };
    const Case cases[] = {
        // percentages and gains: the number in range units
        { "EBLEND", 0, 0, "40",        0.4f,   "40.0 %" },
        { "EBLEND", 0, 0, "40 %",      0.4f,   "40.0 %" },
        { "EBLEND", 0, 0, " 40% ",     0.4f,   "40.0 %" },
        { "MIX",    0, 0, "75 %",      0.75f,  "75.0 %" },
        { "EFBK",   0, 0, "12,5",      0.125f, "12.5 %" },
        { "EFBK",   0, 0, "-5",        0.0f,   "0.0 %" },   // limited to the range
        { "DUCK",   0, 0, "250 %",     1.0f,   "100.0 %" },
        { "IGAIN",  0, 0, "-6",        0.375f, "-6.0 dB" },
        { "IGAIN",  0, 0, "-6 dB",     0.375f, "-6.0 dB" },
        { "IGAIN",  0, 0, "-6dB",      0.375f, "-6.0 dB" },
        { "OGAIN",  0, 0, "+6 DB",     0.625f, "6.0 dB" },
        { "OGAIN",  0, 0, "\xe2\x88\x92" "12 dB", 0.25f, "-12.0 dB" }, // the typographic minus
        { "OGAIN",  0, 0, "30 dB",     1.0f,   "24.0 dB" },
        { "OGAIN",  0, 0, ".5",        0.5104167f, "0.5 dB" },
        // switches: their words in any case, or 0 and 1
        { "POWER",  0, 0, "On",        1.0f,   "On" },
        { "POWER",  0, 0, "off",       0.0f,   "Off" },
        { "HQ",     0, 0, " ON ",      1.0f,   "On" },
        { "EBOOST", 0, 0, "On",        1.0f,   "On" },
        { "ESYNC",  0, 0, "On",        1.0f,   "On" },
        { "ESTEREO",0, 0, "On",        1.0f,   "On" },
        { "EEXT",   0, 0, "On",        1.0f,   "On" },
        { "EBOOST", 0, 0, "1",         1.0f,   "On" },
        { "EMODE",  0, 0, "Chorus",    1.0f,   "Chorus" },
        { "EMODE",  0, 0, "echo",      0.0f,   "Echo" },
        // Delay: milliseconds with or without the unit, or seconds
        { "ETIME",  0, 0, "250 ms",    -1.0f,  "250 ms" },
        { "ETIME",  0, 0, "250",       -1.0f,  "250 ms" },
        { "ETIME",  0, 0, "250ms",     -1.0f,  "250 ms" },
        { "ETIME",  0, 0, "0.25 s",    -1.0f,  "250 ms" },
        { "ETIME",  0, 0, "150 ms",    -1.0f,  "150 ms" },
        { "ETIME",  0, 0, "5 ms",      0.0f,   "17 ms" },    // the shortest the line reaches
        { "ETIME",  0, 0, "2 s",       1.0f,   "310 ms" },   // the longest
        { "ETIME",  0, 1, "2 s",       -1.0f,  "2000 ms" },  // the long line
        { "ETIME",  0, 1, "1000",      -1.0f,  "1000 ms" },
        // Delay in sync: the division names as shown, in any case and spacing
        { "ETIME",  1, 0, "1/4",       -1.0f,  "1/4" },
        { "ETIME",  1, 0, "1/8 D",     -1.0f,  "1/8d" },
        { "ETIME",  1, 0, "1/16T",     -1.0f,  "1/16t" },
        { "ETIME",  1, 0, "1/1",       -1.0f,  "1/1" },
        { "ETIME",  1, 1, "1/32t",     0.0f,   "1/32t" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " \"" + c.typed + "\"");
        parameter ("ESYNC").setValueNotifyingHost (c.sync);
        parameter ("EEXT").setValueNotifyingHost (c.extension);
        auto& p = parameter (c.id);
        // The value is first set to 0.3, which no case here expects, so a parse that kept the
        // current value would fail visibly.
        p.setValueNotifyingHost (0.3f);
        const auto value = p.getValueForText (juce::String::fromUTF8 (c.typed));
        // Cases with a negative expected value skip the numeric check.
        if (c.value >= 0.0f)
            EXPECT_FLOAT_EQ (value, c.value);
        EXPECT_EQ (p.getText (value, 64), c.shows);
    }
}

TEST_F (ParameterTest, TextThatHoldsNoValueLeavesTheValueAsItIs)
{
    struct Case { const char* id; float sync; const char* typed; };
    // Text without a value for this parameter includes: another unit, a switch word on a number, a
    // division while the delay runs free, a time while it follows the tempo, and a division
    // outside the knob's set.
    const Case cases[] = {
        { "EBLEND", 0, "loud" },
        { "EBLEND", 0, "" },
        { "EBLEND", 0, "On" },
        { "EBLEND", 0, "12 dB" },    // another parameter's unit
        { "EBLEND", 0, "%" },
        { "IGAIN",  0, "Off" },
        { "IGAIN",  0, "-6 %" },
        { "POWER",  0, "maybe" },
        { "POWER",  0, "1 dB" },
        { "EMODE",  0, "Flanger" },
        { "ETIME",  0, "long" },
        { "ETIME",  0, "1/4" },      // a division while the delay runs free
        { "ETIME",  0, "50 %" },
        { "ETIME",  1, "250 ms" },   // a time while the delay follows the tempo
        { "ETIME",  1, "2x" },       // a division the knob does not reach
        { "ETIME",  1, "1/5" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " \"" + c.typed + "\"");
        // EEXT stays at its default 0 because each test gets a fresh processor.
        parameter ("ESYNC").setValueNotifyingHost (c.sync);
        auto& p = parameter (c.id);
        p.setValueNotifyingHost (0.3f);
        // Unreadable text returns the current value, 0.3, and not a default or zero.
        EXPECT_EQ (p.getValueForText (c.typed), 0.3f) << "the current value";
    }
}

TEST_F (ParameterTest, ScaledValuesAndAllValueStrings)
{
    auto& inputGain = parameter ("IGAIN");
    inputGain.setValue (0.25f);
    EXPECT_FLOAT_EQ (inputGain.getScaledValue(), -12.0f);
    EXPECT_EQ (inputGain.getScaledValueRounded(), -12);
    // scaleValue limits its input: 2.0 gives the range end, 24, and not -24 + 2 * 48 = 72.
    EXPECT_FLOAT_EQ (inputGain.scaleValue (2.0f), 24.0f);

    // Only two-step parameters list their value strings; continuous ones and ESYNC give an empty
    // list.
    EXPECT_EQ (parameter ("HQ").getAllValueStrings(), juce::StringArray ({ "Off", "On" }));
    EXPECT_TRUE (parameter ("ESYNC").getAllValueStrings().isEmpty());
    EXPECT_TRUE (parameter ("EFBK").getAllValueStrings().isEmpty());
}

TEST (Parameter, SetValueStoresUnchangedAndTellsItsOwnerOnEveryChange)
{
    // Counts the change callbacks, records the last ID, and supplies the switches the Delay text
    // reads.
    struct Owner final : orvalis::ParameterOwner
    {
        int changes = 0;
        orvalis::ParamId changed = orvalis::ParamId::hq;
        void parameterValueChanged (orvalis::ParamId id) noexcept override { ++changes; changed = id; }
        DelaySwitches switches;
        DelaySwitches getDelaySwitches() const override { return switches; }
    } owner;

    // Index 5 is EFBK in catalogue order; the ASSERT stops the test if that order moves.
    const auto& row = orvalis::parameterCatalogue[5];
    ASSERT_STREQ (row.id, "EFBK");
    orvalis::KP_NewFloatParameter feedback (row, owner);

    // setValue stores 1.75 as given and calls the owner once.
    feedback.setValue (1.75f);
    EXPECT_EQ (feedback.getValue(), 1.75f) << "no clamping";
    EXPECT_EQ (owner.changes, 1);
    EXPECT_EQ (owner.changed, orvalis::ParamId::feedback) << "the owner learns which parameter changed";

    // setValueNotifyingHost also reaches the owner, raising the count to 2.
    feedback.setValueNotifyingHost (0.25f);
    EXPECT_EQ (feedback.getValue(), 0.25f);
    EXPECT_EQ (owner.changes, 2);

    const auto& time = orvalis::parameterCatalogue[6];
    ASSERT_STREQ (time.id, "ETIME");
    const orvalis::KP_NewFloatParameter delay (time, owner);
    // The switches are read from the owner at each call, so changing tempoSync between calls
    // changes the text from 310 ms to 1/1.
    EXPECT_EQ (delay.getText (1.0f, 100), "310 ms") << "the owner's switches decide the line...";
    owner.switches.tempoSync = true;
    EXPECT_EQ (delay.getText (1.0f, 100), "1/1") << "...or the division";
}

TEST (ParameterCatalogue, EveryRowFeedsItsOwnEngineField)
{
    const auto& rows = orvalis::parameterCatalogue;
    // Each row needs a non-null engineField, and no two rows may share one; every pair is
    // compared.
    for (size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_NE (rows[i].engineField, nullptr) << rows[i].id;
        for (size_t j = i + 1; j < rows.size(); ++j)
            EXPECT_NE (rows[i].engineField, rows[j].engineField) << rows[i].id << " and " << rows[j].id;
    }

    // Only the gains reach the engine in their own units (dB).
    for (const auto& row : rows)
        EXPECT_EQ (row.feedsRangeUnits, juce::String (row.unitLabel) == "dB") << row.id;
}
