#include "TempHome.h"

#include "shell/HollowtideAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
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
    TempHome home;
    HollowtideAudioProcessor processor;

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
    ASSERT_EQ (parameters.size(), 16);

    for (int i = 0; i < 16; ++i)
    {
        const auto& expected = expectedParameters[i];
        auto* p = dynamic_cast<orvalis::KP_NewFloatParameter*> (parameters[i]);
        ASSERT_NE (p, nullptr);
        SCOPED_TRACE (expected.id);

        EXPECT_EQ (p->getParameterID(), expected.id);
        EXPECT_EQ (p->getName (256), expected.name);
        EXPECT_EQ (p->getName (2), expected.name) << "the length limit is ignored";
        EXPECT_EQ (p->getLabel(), "");
        EXPECT_EQ (p->getRange().start, expected.start);
        EXPECT_EQ (p->getRange().end, expected.end);
        EXPECT_EQ (p->getRange().interval, 0.0f);
        EXPECT_EQ (p->getRange().skew, 1.0f);
        EXPECT_FLOAT_EQ (p->getDefaultValue(), expected.defaultNormalised);
        EXPECT_FLOAT_EQ (p->getValue(), expected.defaultNormalised);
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

        if (expected.textAtDefault != nullptr)
            EXPECT_EQ (p->getCurrentValueAsText(), expected.textAtDefault);
    }
}

TEST_F (ParameterTest, TextsAtThresholds)
{
    struct Case { const char* id; float value; const char* text; };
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

TEST_F (ParameterTest, ValueForText)
{
    struct Case { const char* id; const char* text; float expected; };
    const Case cases[] = {
        { "POWER",  "On",      0.0f },
        { "MIX",    "75 %",    0.75f },
        { "EBLEND", "50.0 %",  0.5f },
        { "OGAIN",  "30 dB",   1.0f },
        { "IGAIN",  "-6 dB",   0.375f },
        { "IGAIN",  "Off",     0.5f },
        { "ETIME",  "250 ms",  1.0f },
        { "ETIME",  "1/4",     0.01f },
        { "ETIME",  "32x",     0.32f },
        { "EFBK",   "  12.5",  0.125f },
        { "EFBK",   "-5",      0.0f },
        { "EMODE",  "Chorus",  0.0f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (parameter (c.id).getValueForText (c.text), c.expected) << c.id << " \"" << c.text << "\"";
}

TEST_F (ParameterTest, ScaledValuesAndAllValueStrings)
{
    auto& inputGain = parameter ("IGAIN");
    inputGain.setValue (0.25f);
    EXPECT_FLOAT_EQ (inputGain.getScaledValue(), -12.0f);
    EXPECT_EQ (inputGain.getScaledValueRounded(), -12);
    EXPECT_FLOAT_EQ (inputGain.scaleValue (2.0f), 24.0f);

    EXPECT_EQ (parameter ("HQ").getAllValueStrings(), juce::StringArray ({ "Off", "On" }));
    EXPECT_TRUE (parameter ("ESYNC").getAllValueStrings().isEmpty());
    EXPECT_TRUE (parameter ("EFBK").getAllValueStrings().isEmpty());
}

TEST (Parameter, SetValueStoresUnchangedAndTellsItsOwnerOnEveryChange)
{
    struct Owner final : orvalis::ParameterOwner
    {
        int changes = 0;
        void parameterValueChanged() noexcept override { ++changes; }
        juce::String getDelayInUseText() const override { return "120 ms"; }
    } owner;

    const auto& row = orvalis::parameterCatalogue[5];
    ASSERT_STREQ (row.id, "EFBK");
    orvalis::KP_NewFloatParameter feedback (row, owner);

    feedback.setValue (1.75f);
    EXPECT_EQ (feedback.getValue(), 1.75f) << "no clamping";
    EXPECT_EQ (owner.changes, 1);

    feedback.setValueNotifyingHost (0.25f);
    EXPECT_EQ (feedback.getValue(), 0.25f);
    EXPECT_EQ (owner.changes, 2);

    const auto& time = orvalis::parameterCatalogue[6];
    ASSERT_STREQ (time.id, "ETIME");
    EXPECT_EQ (orvalis::KP_NewFloatParameter (time, owner).getText (0.3f, 100), "120 ms") << "the owner's delay text";
}

TEST_F (ParameterTest, DelayTextIgnoresTheAskedValue)
{
    auto& delay = parameter ("ETIME");
    const auto text = delay.getText (0.0f, 10);
    EXPECT_TRUE (text.endsWith (" ms")) << text;
    EXPECT_EQ (delay.getText (0.3f, 10), text);
    EXPECT_EQ (delay.getText (1.0f, 10), text);
}

TEST (ParameterCatalogue, EveryRowFeedsItsOwnEngineField)
{
    const auto& rows = orvalis::parameterCatalogue;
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
