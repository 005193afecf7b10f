// The renderer as a tool for long recordings, whole folders and pipes.
#include "RenderToolTest.h"

// Files rendered before the renderer streamed, when it held the whole input and the whole
// result in memory: every option that shapes the output must still give the same bytes.
TEST_F (RenderToolTest, GivesTheSameFilesAsTheWholeBufferRenderer)
{
    const auto preset = juce::File (HOLLOWTIDE_FACTORY_PRESETS).getChildFile ("13 Sixteenth Ping Sync.ovp");
    ASSERT_TRUE (preset.existsAsFile());

    struct Case { const char* description; std::function<juce::StringArray()> args; const char* hash; };
    const Case cases[] = {
        { "demo phrase", [&] { return juce::StringArray { "--tail", "0.5" }; }, "b871c20453c24231" },
        { "stereo, HQ latency, odd block and tail", [&] {
              return juce::StringArray { writeSignal ("a.wav", 2, 44100.0, 22050).getFullPathName(), "--set", "HQ=1",
                                         "--value", "EFBK=70", "--block", "100", "--tail", "0.37" }; }, "d20d8470439db011" },
        { "mono 16-bit, input shorter than a block, no tail", [&] {
              return juce::StringArray { writeSignal ("b.wav", 1, 96000.0, 1920, 16).getFullPathName(), "--set", "HQ=1",
                                         "--block", "4096", "--tail", "0" }; }, "914905d28af6e05e" },
        { "float input, a synced preset at 97 bpm", [&] {
              return juce::StringArray { writeSignal ("c.wav", 2, 48000.0, 30000, 32).getFullPathName(), "--preset",
                                         preset.getFullPathName(), "--tempo", "97", "--block", "1", "--tail", "0.2" }; }, "a74232a37456829d" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        const auto output = home.folder().getChildFile ("out.wav");
        auto args = c.args();
        args.addArray ({ "-o", output.getFullPathName(), "--quiet" });
        const auto result = run (args);
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_EQ (fileHash (output), juce::String (c.hash));
    }
}
