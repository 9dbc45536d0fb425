// The command line: each option as it is read, the choices for the run it
// makes of the kept ones, and the answers given without starting the game.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/options.h"

namespace {
namespace QUASARKIN_TEST_FILE {

// The vector becomes argc and argv with no program name in front, so element 0 is already read as
// an option.
Options parsed(const std::vector<const char*>& arguments) {
    return parseOptions(static_cast<int>(arguments.size()), arguments.data());
}

// An option that is not given stays nullopt or false. Of --window and --fullscreen the later one
// wins. Both "--scale 3" and "--scale=1" are accepted, and a good line leaves error empty.
TEST(Options, EachOptionAsItIsRead) {
    struct Case {
        std::vector<const char*> arguments;
        std::optional<ShowMode> show;
        std::optional<int> scale;
        std::optional<int> volume;
        bool mute;
        bool noSound;
    };
    const Case cases[] = {
        {{}, std::nullopt, std::nullopt, std::nullopt, false, false},
        {{"--window"}, ShowMode::window, std::nullopt, std::nullopt, false, false},
        {{"--window", "--fullscreen"},
         ShowMode::fullScreen,
         std::nullopt,
         std::nullopt,
         false,
         false},
        {{"--scale", "3"}, std::nullopt, 3, std::nullopt, false, false},
        {{"--scale=1", "--volume=0"}, std::nullopt, 1, 0, false, false},
        {{"--volume", "100", "--mute", "--nosound"}, std::nullopt, std::nullopt, 100, true, true},
    };
    for (const Case& c : cases) {
        Options options = parsed(c.arguments);
        std::string line;
        // Joins the arguments into one line so that a failure message shows which command line it
        // came from.
        for (const char* argument : c.arguments) {
            line += std::string(argument) + " ";
        }
        EXPECT_EQ(options.error, "") << line;
        EXPECT_EQ(options.show, c.show) << line;
        EXPECT_EQ(options.scale, c.scale) << line;
        EXPECT_EQ(options.volume, c.volume) << line;
        EXPECT_EQ(options.mute, c.mute) << line;
        EXPECT_EQ(options.noSound, c.noSound) << line;
    }
}

TEST(Options, ABadCommandLineIsOneLineAndStatusTwo) {
    struct Case {
        std::vector<const char*> arguments;
        const char* said;
    };
    // The cases cover a misspelt option, a bare word, a missing value, values out of range (scale
    // 1 to 16, volume 0 to 100), a value that is not a whole number, and an empty value after "=".
    // The empty value is reported even though --help follows it. --mute takes no value.
    const Case cases[] = {
        {{"--fullscren"}, "unknown option \"--fullscren\""},
        {{"game.cfg"}, "unknown option \"game.cfg\""},
        {{"--scale"}, "--scale needs a number"},
        {{"--scale", "0"}, "--scale takes a whole number from 1 to 16, not \"0\""},
        {{"--scale=17"}, "not \"17\""},
        {{"--volume", "-5"}, "--volume takes a whole number from 0 to 100, not \"-5\""},
        {{"--volume", "50%"}, "not \"50%\""},
        {{"--volume=", "--help"}, "not \"\""},
        {{"--mute=yes"}, "unknown option \"--mute=yes\""},
    };
    for (const Case& c : cases) {
        Options options = parsed(c.arguments);
        EXPECT_NE(options.error.find(c.said), std::string::npos)
            << c.arguments[0] << " gave: " << options.error;
        // Both streams are captured before the call: a bad line must print nothing on stdout and
        // exactly one line on stderr, prefixed with the program name and ending with the --help
        // hint.
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        EXPECT_EQ(answerWithoutPlaying(options), std::optional<int>(2)) << c.arguments[0];
        std::string out = testing::internal::GetCapturedStdout();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(out, "") << c.arguments[0];
        EXPECT_EQ(err, "quasarkin: " + options.error + "; try \"quasarkin --help\"\n");
    }
}

// --help and -h print usageText() and --version prints versionText(), each returning 0; -h wins
// even with another option beside it. A line without them gives nullopt, so the game starts.
TEST(Options, HelpAndVersionAreAnsweredWithoutPlaying) {
    struct Case {
        std::vector<const char*> arguments;
        std::string expected;
    };
    const Case cases[] = {
        {{"--help"}, usageText()},
        {{"-h", "--window"}, usageText()},
        {{"--version"}, versionText()},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(answerWithoutPlaying(parsed(c.arguments)), std::optional<int>(0));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expected);
    }
    EXPECT_EQ(answerWithoutPlaying(parsed({"--window", "--mute"})), std::nullopt);
    // The usage must name every option and the main keys, including the pause and fullscreen keys
    // and the M mute key.
    for (const char* named : {"--window", "--fullscreen", "--scale N", "--volume N", "--mute",
                              "--nosound", "--version", "Pause", "Alt+Enter", "M mutes"}) {
        EXPECT_NE(std::string(usageText()).find(named), std::string::npos) << named;
    }
    // The ranges and the kept choices, each with its usual value, as the file reads them.
    const std::string usage = usageText();
    EXPECT_NE(usage.find("(1 to " + std::to_string(kLargestScale) + ")"), std::string::npos);
    EXPECT_NE(usage.find("(0 to " + std::to_string(kLoudestVolume) + ")"), std::string::npos);
    // Each kept choice appears as "  name = values", and the first parenthesis after it must hold
    // the value that a default Choices gives that line.
    for (const ChoiceLine& line : kChoiceLines) {
        const std::string shown = std::string("  ") + line.name + " = " + choiceValues(line);
        const std::size_t at = usage.find(shown + " ");
        ASSERT_NE(at, std::string::npos) << shown;
        const std::string usual = "(" + choiceValue(line, Choices{}) + ")\n";
        EXPECT_EQ(usage.find(usual, at), usage.find('(', at + shown.size())) << shown;
    }
    for (const char* named : {"fire = LeftControl Space", "Keypad0", "AltGr", "LeftShoulder"}) {
        EXPECT_NE(usage.find(named), std::string::npos) << named;
    }
    // rfind at position 0 tests only for a prefix: the version text must begin with "quasarkin
    // 1.".
    EXPECT_EQ(versionText().rfind("quasarkin 1.", 0), 0u) << versionText();
}

TEST(Options, TheCommandLineOverridesTheKeptChoicesForTheRun) {
    Choices kept;
    kept.show = ShowMode::fullScreen;
    kept.scale = 0;
    kept.volume = 60;
    kept.muted = true;
    struct Case {
        std::vector<const char*> arguments;
        ShowMode show;
        int scale;
        int volume;
        bool muted;
    };
    // Options that are not given keep the kept values. A scale given on its own switches to a
    // window, while a later --fullscreen keeps full screen. No option turns a kept mute off.
    const Case cases[] = {
        {{}, ShowMode::fullScreen, 0, 60, true},
        {{"--window"}, ShowMode::window, 0, 60, true},
        {{"--scale", "1"}, ShowMode::window, 1, 60, true},  // a scale asks for a window
        {{"--scale", "2", "--fullscreen"}, ShowMode::fullScreen, 2, 60, true},
        {{"--volume", "25"}, ShowMode::fullScreen, 0, 25, true},
    };
    for (const Case& c : cases) {
        Choices run = choicesForRun(kept, parsed(c.arguments));
        const char* first = c.arguments.empty() ? "(none)" : c.arguments[0];
        EXPECT_EQ(run.show, c.show) << first;
        EXPECT_EQ(run.scale, c.scale) << first;
        EXPECT_EQ(run.volume, c.volume) << first;
        EXPECT_EQ(run.muted, c.muted) << first;
    }
    Choices loud;
    // On default Choices, --mute sets muted for the run.
    EXPECT_TRUE(choicesForRun(loud, parsed({"--mute"})).muted);
}

}  // namespace QUASARKIN_TEST_FILE
}  // namespace
