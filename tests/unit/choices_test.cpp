// The player's choices file: what the reader takes and refuses, where the file
// lives, and that a damaged or unreadable one never stops the game nor is lost
// before the player changes a choice.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "fixture.h"
#include "store/choices.h"

namespace fs = std::filesystem;

namespace {
namespace QUASARKIN_TEST_FILE {

Choices made(ShowMode show, int scale, int volume, bool muted) {
    Choices choices;
    choices.show = show;
    choices.scale = scale;
    choices.volume = volume;
    choices.muted = muted;
    return choices;
}

TEST(ChoicesText, TheReaderTakesWhatTheGameWritesAndEveryDefaultForWhatIsMissing) {
    struct Case {
        const char* what;
        const char* text;
        Choices expected;
    };
    const Case cases[] = {
        {"an empty file", "", Choices{}},
        {"comments, blank lines, spaces and CR", "# mine\n\n  volume=40 \r\n\tmute = yes\n",
         made(ShowMode::fullScreen, 0, 40, true)},
        {"every choice", "display = window\nscale = 3\nvolume = 0\nmute = no",
         made(ShowMode::window, 3, 0, false)},
        {"the largest scale by name", "scale = largest\ndisplay = fullscreen\n", Choices{}},
        {"the bounds", "scale = 16\nvolume = 100\n", made(ShowMode::fullScreen, 16, 100, false)},
        {"the last of a choice given twice", "volume = 10\nvolume = 20\n",
         made(ShowMode::fullScreen, 0, 20, false)},
    };
    for (const Case& c : cases) {
        std::string problem;
        std::optional<Choices> choices = parseChoices(c.text, problem);
        ASSERT_TRUE(choices.has_value()) << c.what << ": " << problem;
        EXPECT_TRUE(*choices == c.expected) << c.what;
    }
}

TEST(ChoicesText, ALineTheGameDoesNotKnowDamagesTheFileAndIsNamed) {
    struct Case {
        const char* text;
        const char* line;
    };
    const Case cases[] = {
        {"volume = 101\n", "line 1"},    {"volume = -1\n", "line 1"},
        {"volume = 5x\n", "line 1"},     {"volume =\n", "line 1"},
        {"scale = 0\n", "line 1"},       {"scale = 17\n", "line 1"},
        {"mute = true\n", "line 1"},     {"display = big\n", "line 1"},
        {"# ok\nvolum = 3\n", "line 2"}, {"volume 3\n", "line 1"},
        {"\n\n\xff\xfe\n", "line 3"},    {"volume = 99999999999999999999\n", "line 1"},
    };
    for (const Case& c : cases) {
        std::string problem;
        EXPECT_FALSE(parseChoices(c.text, problem).has_value()) << c.text;
        EXPECT_NE(problem.find(c.line), std::string::npos) << c.text << " gave: " << problem;
    }
}

TEST(ChoicesText, WhatTheGameWritesReadsBackTheSame) {
    for (ShowMode show : {ShowMode::fullScreen, ShowMode::window}) {
        for (int scale : {0, 1, 2, kLargestScale}) {
            for (int volume : {0, 55, kLoudestVolume}) {
                for (bool muted : {false, true}) {
                    Choices choices = made(show, scale, volume, muted);
                    std::string problem;
                    std::optional<Choices> back = parseChoices(choicesText(choices), problem);
                    ASSERT_TRUE(back.has_value()) << problem;
                    EXPECT_TRUE(*back == choices) << choicesText(choices);
                }
            }
        }
    }
}

TEST(ChoicesPath, TheConfigurationFolderFromTheEnvironment) {
    struct Case {
        const char* configHome;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/x/conf", "/home/p", "/x/conf/quasarkin/choices"},
        {nullptr, "/home/p", "/home/p/.config/quasarkin/choices"},
        {"", "/home/p", "/home/p/.config/quasarkin/choices"},
        {"relative/conf", "/home/p", "/home/p/.config/quasarkin/choices"},  // to be ignored
        {nullptr, nullptr, ""},
        {nullptr, "relative", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(choicesPath(c.configHome, c.home), c.expected)
            << (c.configHome ? c.configHome : "(unset)") << ", " << (c.home ? c.home : "(unset)");
    }
}

// The file itself, under XDG_CONFIG_HOME pointed into the scratch directory.
class ChoicesFileTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        file = configHome + "/quasarkin/choices";
    }

  public:
    void writeFile(const std::string& text) {
        fs::create_directories(configHome + "/quasarkin");
        std::ofstream(file, std::ios::binary) << text;
    }

    std::string file;
};

TEST_F(ChoicesFileTest, KeptChoicesAreReadBackAndTheFoldersAreMadePrivate) {
    EXPECT_TRUE(readChoices() == Choices{});
    EXPECT_FALSE(fs::exists(configHome)) << "reading makes nothing";

    Choices kept = made(ShowMode::window, 2, 30, true);
    keepChoices(kept);
    EXPECT_TRUE(readChoices() == kept);
    for (const std::string& folder : {configHome, configHome + "/quasarkin"}) {
        struct stat info {};
        ASSERT_EQ(stat(folder.c_str(), &info), 0) << folder;
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
    }
    EXPECT_FALSE(fs::exists(file + ".new"));
}

TEST_F(ChoicesFileTest, ADamagedOrUnreadableFileGivesTheDefaultsWithALineAndStaysAsItIs) {
    struct Case {
        const char* what;
        void (*make)(ChoicesFileTest&);
        const char* said;
    };
    const Case cases[] = {
        {"damaged", [](ChoicesFileTest& t) { t.writeFile("volume = 50\nloud = yes\n"); },
         "is damaged (line 2"},
        {"a folder under its name", [](ChoicesFileTest& t) { fs::create_directories(t.file); },
         "cannot read"},
        {"far too big", [](ChoicesFileTest& t) { t.writeFile(std::string(100 * 1024, '#')); },
         "cannot read"},
    };
    for (const Case& c : cases) {
        fs::remove_all(configHome);
        c.make(*this);
        std::string before = fs::is_regular_file(file) ? fileText(file) : "";
        testing::internal::CaptureStderr();
        Choices read = readChoices();
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(read == Choices{}) << c.what;
        EXPECT_NE(said.find(c.said), std::string::npos) << c.what << " said: " << said;
        EXPECT_NE(said.find(file), std::string::npos) << c.what << " said: " << said;
        if (fs::is_regular_file(file)) {
            EXPECT_EQ(fileText(file), before) << c.what;
        }
    }
}

TEST_F(ChoicesFileTest, AChoiceThatCannotBeKeptIsReportedAndTheGameGoesOn) {
    std::ofstream(configHome) << "a file where the folder should be";
    testing::internal::CaptureStderr();
    keepChoices(made(ShowMode::window, 1, 10, false));
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("cannot write " + file), std::string::npos) << said;
    EXPECT_EQ(fileText(configHome), "a file where the folder should be");
}

}  // namespace QUASARKIN_TEST_FILE
}  // namespace
