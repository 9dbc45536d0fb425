// The player's choices file: what the reader takes and refuses, where the file
// lives, that a bad value or an unreadable file never stops the game, that a
// rewrite keeps every line it does not change, and the writer's hand-off.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fixture.h"
#include "store/choices.h"
#include "store/choices_writer.h"

namespace fs = std::filesystem;

namespace {
namespace QUASARKIN_TEST_FILE {

// Sets the four plain values and leaves every key and button binding at its default.
Choices made(ShowMode show, int scale, int volume, bool muted) {
    Choices choices;
    choices.show = show;
    choices.scale = scale;
    choices.volume = volume;
    choices.muted = muted;
    return choices;
}

// The pointer to member picks which binding to set. The line is the 1-based file line the binding
// was read from.
Choices bound(Binding Choices::*field, std::vector<std::string> names, int line) {
    Choices choices;
    choices.*field = Binding{std::move(names), line};
    return choices;
}

// gtest evaluates a streamed message only when its check fails, so problems.front() is read only
// when problems is not empty.
TEST(ChoicesText, TheReaderTakesWhatTheGameWritesAndEveryDefaultForWhatIsMissing) {
    struct Case {
        const char* what;
        const char* text;
        Choices expected;
    };
    // Scale 0 is what largest reads as, since the largest case expects the defaults. Keys are
    // matched exactly: Fire with a capital letter, and fire with two spaces before button, are
    // both ignored as unknown.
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
        {"keys, several, between spaces and tabs", "\nfire = LeftControl \t Space  F1\n",
         bound(&Choices::fireKeys, {"LeftControl", "Space", "F1"}, 2)},
        {"pad buttons", "pause button=Start Select",
         bound(&Choices::pauseButtons, {"Start", "Select"}, 1)},
        // The store knows no key: the controls say which names are none.
        {"names of any letters and digits", "left = Ctrl 7z",
         bound(&Choices::leftKeys, {"Ctrl", "7z"}, 1)},
        // A later version's lines, and lines of no form the game knows, are
        // ignored without a word.
        {"lines the game does not know",
         "loud = yes\nvolume 3\n[pad]\n\xff\xfe\nFire = A\n"
         "fire  button = East\nvolume = 7\n",
         made(ShowMode::fullScreen, 0, 7, false)},
    };
    for (const Case& c : cases) {
        std::vector<std::string> problems;
        Choices choices = parseChoices(c.text, problems);
        EXPECT_TRUE(choices == c.expected) << c.what << ":\n" << choicesText(choices);
        EXPECT_TRUE(problems.empty()) << c.what << ": " << problems.front();
    }
    std::vector<std::string> problems;
    EXPECT_EQ(parseChoices("\nright = D\n", problems).rightKeys.line, 2);
    EXPECT_EQ(Choices{}.pauseKeys.names, (std::vector<std::string>{"P", "Pause"}));
}

TEST(ChoicesText, AKnownChoiceWithABadValueIsNamedWithItsLineAndKeepsItsDefault) {
    // Each bad line comes second, between two good ones.
    struct Case {
        const char* line;
        const char* problem;
    };
    const Case cases[] = {
        {"volume = 101\n", "line 2: \"101\" is not 0 to 100; volume keeps 100"},
        {"volume = -1\n", "line 2: \"-1\" is not 0 to 100; volume keeps 100"},
        {"volume = 5x\n", "line 2: \"5x\""},
        {"volume =\n", "line 2: \"\" is not 0 to 100"},
        {"volume = 99999999999999999999\n", "line 2: \"99999999999999999999\""},
        {"scale = 0\n", "line 2: \"0\" is not largest or 1 to 16; scale keeps largest"},
        {"scale = 17\n", "line 2: \"17\""},
        {"mute = true\n", "line 2: \"true\" is not yes or no; mute keeps no"},
        {"display = big\n",
         "line 2: \"big\" is not fullscreen or window; display keeps "
         "fullscreen"},
        {"fire = Left-Control\n",
         "line 2: \"Left-Control\" is not key names; fire keeps "
         "LeftControl"},
        {"pause = P,Pause\n", "line 2: \"P,Pause\" is not key names; pause keeps P Pause"},
        {"left =\n", "line 2: \"\" is not key names; left keeps Left"},
        {"right = \xc3\x84\n", "line 2: \"\xc3\x84\" is not key names; right keeps D"},
        {"fire button = South+East\n",
         "line 2: \"South+East\" is not pad button names; "
         "fire button keeps South"},
    };
    // The good lines before and after the bad one still take effect, so one bad value does not
    // stop the parse.
    Choices expected;
    expected.rightKeys.names = {"D"};
    expected.pauseButtons.names = {"Select"};
    for (const Case& c : cases) {
        std::string text = std::string("right = D\n") + c.line + "pause button = Select\n";
        std::vector<std::string> problems;
        Choices choices = parseChoices(text, problems);
        EXPECT_TRUE(choices == expected) << c.line << choicesText(choices);
        ASSERT_EQ(problems.size(), 1u) << c.line;
        EXPECT_EQ(problems[0].rfind(c.problem, 0), 0u) << c.line << " gave: " << problems[0];
    }
}

// 2 × 4 × 3 × 2 = 48 combinations, each with non-default bindings, written by choicesText and read
// back without a problem.
TEST(ChoicesText, WhatTheGameWritesReadsBackTheSame) {
    for (ShowMode show : {ShowMode::fullScreen, ShowMode::window}) {
        for (int scale : {0, 1, 2, kLargestScale}) {
            for (int volume : {0, 55, kLoudestVolume}) {
                for (bool muted : {false, true}) {
                    Choices choices = made(show, scale, volume, muted);
                    choices.leftKeys.names = {"A", "Left", "Keypad4"};
                    choices.pauseButtons.names = {"Select"};
                    std::vector<std::string> problems;
                    Choices back = parseChoices(choicesText(choices), problems);
                    EXPECT_TRUE(problems.empty());
                    EXPECT_TRUE(back == choices) << choicesText(choices);
                }
            }
        }
    }
    // The default file: two comment lines, then each choice in this fixed order, written with its
    // default value.
    EXPECT_EQ(choicesText(Choices{}),
              "# Quasarkin's choices (quasarkin --help lists them). The game rewrites a value\n"
              "# when a key changes it, and leaves every other line as it stands.\n"
              "display = fullscreen\nscale = largest\nvolume = 100\nmute = no\n"
              "fire = LeftControl\nleft = Left\nright = Right\npause = P Pause\n"
              "fire button = South\npause button = Start\n");
}

// A file as a player or a later version may leave it: unknown lines, a bad
// value, comments, bindings, CR line ends, a choice given twice.
constexpr const char* kLivedInFile =
    "# my choices\n"
    "vsync = on\n"
    "fire = LeftControl Space\n"
    "volume = 80\r\n"
    "scale = auto\n"
    "\n"
    "mute=no\n"
    "[pad 2]\n"
    "display = window\n"
    "mute = no   \n"
    "aim button = East";

// Checks the lived-in text first: its one problem is the scale = auto line, so every other line is
// read as shown.
TEST(ChoicesText, ARewriteChangesOnlyTheValuesThatChangedAndKeepsEveryOtherLine) {
    std::vector<std::string> problems;
    parseChoices(kLivedInFile, problems);
    ASSERT_EQ(problems.size(), 1u) << "scale = auto";
    struct Case {
        const char* what;
        const char* old;
        // Each case's change is a lambda that captures nothing, so it converts to this plain
        // function pointer.
        void (*change)(Choices&);
        std::string expected;
    };
    const std::string lived = kLivedInFile;
    // As the cases show, a choice given twice is rewritten on its last line. A CR at a line's end
    // is kept, but trailing spaces on a rewritten line are not. A missing choice is added at the
    // end, with a newline added first when the old text lacks a final one.
    const Case cases[] = {
        {"nothing changed", kLivedInFile, [](Choices&) {}, lived},
        {"muted: the last mute line", kLivedInFile, [](Choices& c) { c.muted = true; },
         "# my choices\nvsync = on\nfire = LeftControl Space\nvolume = 80\r\nscale = auto\n\n"
         "mute=no\n[pad 2]\ndisplay = window\nmute = yes\naim button = East"},
        {"the display and the volume, its CR kept", kLivedInFile,
         [](Choices& c) {
             c.show = ShowMode::fullScreen;
             c.volume = 5;
         },
         "# my choices\nvsync = on\nfire = LeftControl Space\nvolume = 5\r\nscale = auto\n\n"
         "mute=no\n[pad 2]\ndisplay = fullscreen\nmute = no   \naim button = East"},
        {"a changed choice over its bad line", kLivedInFile, [](Choices& c) { c.scale = 3; },
         "# my choices\nvsync = on\nfire = LeftControl Space\nvolume = 80\r\nscale = 3\n\n"
         "mute=no\n[pad 2]\ndisplay = window\nmute = no   \naim button = East"},
        {"a missing line added after the last", "volume = 80", [](Choices& c) { c.muted = true; },
         "volume = 80\nmute = yes\n"},
        {"a missing line added", "volume = 80\n", [](Choices& c) { c.muted = true; },
         "volume = 80\nmute = yes\n"},
        {"a comment alone", "# mine\n", [](Choices& c) { c.muted = true; }, "# mine\nmute = yes\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> ignored;
        Choices kept = parseChoices(c.old, ignored);
        c.change(kept);
        const std::string text = rewrittenChoicesText(c.old, kept);
        EXPECT_EQ(text, c.expected) << c.what;
        // Parsing the rewritten text must give back kept, so a rewrite never loses a value it was
        // asked to keep.
        EXPECT_TRUE(parseChoices(text, ignored) == kept) << c.what;
    }
    // Nothing to keep but what the game writes: a new file.
    for (const char* nothing : {"", "\n\n", " \r\n"}) {
        Choices kept = made(ShowMode::window, 2, 30, true);
        EXPECT_EQ(rewrittenChoicesText(nothing, kept), choicesText(kept));
    }
}

// An absolute configuration folder is used as given. An unset, empty or relative one falls back to
// home plus .config. An unset or relative home gives an empty path.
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
        // The path where readChoices and keepChoices are expected to find the file, under the
        // fixture's configHome.
        file = configHome + "/quasarkin/choices";
    }

  public:
    void writeFile(const std::string& text) {
        // Makes the folders first, and writes in binary mode so the text's bytes, CRs included,
        // reach the disk as given.
        fs::create_directories(configHome + "/quasarkin");
        std::ofstream(file, std::ios::binary) << text;
    }

    std::string file;
};

TEST_F(ChoicesFileTest, KeptChoicesAreReadBackAndTheFoldersAreMadePrivate) {
    // A missing file gives the defaults, and reading must not create the configuration folder.
    EXPECT_TRUE(readChoices() == Choices{});
    EXPECT_FALSE(fs::exists(configHome)) << "reading makes nothing";

    Choices kept = made(ShowMode::window, 2, 30, true);
    keepChoices(kept);
    EXPECT_TRUE(readChoices() == kept);
    for (const std::string& folder : {configHome, configHome + "/quasarkin"}) {
        struct stat info {};
        ASSERT_EQ(stat(folder.c_str(), &info), 0) << folder;
        // The 0777 mask drops the file-type bits, leaving only the permission bits, which must be
        // owner-only.
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
    }
    // No file named with .new after the path may be left behind once a choice is kept.
    EXPECT_FALSE(fs::exists(file + ".new"));
}

// The message is prefixed with the program name and the file's path. Reading leaves the file byte
// for byte as it was.
TEST_F(ChoicesFileTest, ABadValueIsReportedWithItsLineAndTheRestOfTheFileCounts) {
    writeFile("volume = 50\nmute = maybe\nloud = yes\n");
    testing::internal::CaptureStderr();
    Choices read = readChoices();
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(read == made(ShowMode::fullScreen, 0, 50, false));
    EXPECT_EQ(said, "quasarkin: " + file + " line 2: \"maybe\" is not yes or no; mute keeps no\n");
    EXPECT_EQ(fileText(file), "volume = 50\nmute = maybe\nloud = yes\n");
}

TEST_F(ChoicesFileTest, AnUnreadableFileGivesTheDefaultsWithALineAndStaysAsItIs) {
    struct Case {
        const char* what;
        void (*make)(ChoicesFileTest&);
    };
    const Case cases[] = {
        {"a folder under its name", [](ChoicesFileTest& t) { fs::create_directories(t.file); }},
        {"far too big", [](ChoicesFileTest& t) { t.writeFile(std::string(100 * 1024, '#')); }},
    };
    for (const Case& c : cases) {
        // Each case starts with no configuration folder, so the folder made by the first case
        // cannot leak into the second.
        fs::remove_all(configHome);
        c.make(*this);
        // When a folder stands at the path, there is no file text to compare, so before is left
        // empty.
        std::string before = fs::is_regular_file(file) ? fileText(file) : "";
        testing::internal::CaptureStderr();
        Choices read = readChoices();
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(read == Choices{}) << c.what;
        EXPECT_EQ(said, "quasarkin: cannot read " + file + "; playing with the usual choices\n")
            << c.what;
        if (fs::is_regular_file(file)) {
            EXPECT_EQ(fileText(file), before) << c.what;
        }
    }
}

TEST_F(ChoicesFileTest, AKeptChoiceLeavesTheLinesOfALaterVersionAndThePlayersAsTheyStand) {
    writeFile(kLivedInFile);
    // Owner read and write only, set before the rewrite. The test expects these permissions to
    // survive it.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    testing::internal::CaptureStderr();
    Choices kept = readChoices();
    // Reading reports the scale = auto line. Capturing it only keeps stderr quiet, since its text
    // is checked elsewhere.
    testing::internal::GetCapturedStderr();  // "scale = auto", as the text test says
    kept.show = ShowMode::fullScreen;
    keepChoices(kept);
    kept.muted = true;
    keepChoices(kept);
    // The file is read only after finishKeepingChoices, and both kept changes must be in it: the
    // display and the last mute line.
    finishKeepingChoices();
    EXPECT_EQ(fileText(file),
              "# my choices\nvsync = on\nfire = LeftControl Space\nvolume = 80\r\nscale = auto\n\n"
              "mute=no\n[pad 2]\ndisplay = fullscreen\nmute = yes\naim button = East");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ChoicesFileTest, AChoiceThatCannotBeKeptIsReportedAndTheGameGoesOn) {
    // A regular file where the configuration folder should be makes the folder impossible to
    // create.
    std::ofstream(configHome) << "a file where the folder should be";
    testing::internal::CaptureStderr();
    keepChoices(made(ShowMode::window, 1, 10, false));
    // Waiting for the writer makes sure its message lands before the capture ends. The blocking
    // file must stay untouched.
    waitForKeptChoices();
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("cannot write " + file), std::string::npos) << said;
    EXPECT_EQ(fileText(configHome), "a file where the folder should be");
}

Choices withVolume(int volume) {
    return made(ShowMode::fullScreen, 0, volume, false);
}

// Of the six hand-overs, takeLatest returns only the last one, "b" with volume 3. writing stays
// true from the take until doneWriting. These calls take no lock because this test runs on one
// thread.
TEST(ChoicesHandOff, TheWriterTakesTheLatestChoicesAndEndsOnceNothingIsLeft) {
    ChoicesHandOff handOff;
    for (int volume : {1, 2, 3}) {
        handOver(handOff, {"a", withVolume(1)});
        handOver(handOff, {"b", withVolume(volume)});
    }
    std::optional<ChoicesToKeep> taken = takeLatest(handOff);
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->path, "b");
    EXPECT_EQ(taken->choices.volume, 3);
    EXPECT_TRUE(handOff.writing) << "taken is not yet written";
    handOver(handOff, {"b", withVolume(4)});
    doneWriting(handOff);
    // Even with closing set, a pending hand-over is still returned. Only once nothing is pending
    // does takeLatest return empty, which is the writer loop's way out.
    handOff.closing = true;
    taken = takeLatest(handOff);
    ASSERT_TRUE(taken.has_value()) << "closing, the writer still writes what is left";
    EXPECT_EQ(taken->choices.volume, 4);
    doneWriting(handOff);
    EXPECT_FALSE(takeLatest(handOff).has_value());
    waitUntilWritten(handOff);  // returns: nothing is left
}

TEST(ChoicesHandOff, WaitingForTheWriterWaitsForTheLastChoicesHandedOver) {
    ChoicesHandOff handOff;
    std::vector<int> written;
    // The writer loop ends only when takeLatest returns empty, which needs closing to be set.
    std::thread writer([&] {
        while (std::optional<ChoicesToKeep> kept = takeLatest(handOff)) {
            // Writing is slower than the twenty hand-overs, so some volumes are replaced before
            // they are taken and are never written.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));  // a slow disk
            written.push_back(kept->choices.volume);
            doneWriting(handOff);
        }
    });
    for (int volume = 1; volume <= 20; ++volume) {
        handOver(handOff, {"f", withVolume(volume)});
    }
    // This must not return until the last hand-over, volume 20, has been written.
    waitUntilWritten(handOff);
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.back(), 20);
    // Non-decreasing order: an older value is never written after a newer one.
    EXPECT_TRUE(std::is_sorted(written.begin(), written.end()));
    {
        // closing is set under the mutex, and then every waiter on changed is woken, so the writer
        // does not keep sleeping and join can return.
        std::lock_guard<std::mutex> lock(handOff.mutex);
        handOff.closing = true;
    }
    handOff.changed.notify_all();
    writer.join();
}

// Each entry of /proc/self/task is one thread of this process, a Linux interface.
int threadsOfThisProcess() {
    return static_cast<int>(
        std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

TEST_F(ChoicesFileTest, TheLastChoiceKeptIsOnTheDiskAtTheEndAndNoThreadIsLeft) {
    const int threads = threadsOfThisProcess();
    for (int volume = 0; volume < 20; ++volume) {
        keepChoices(withVolume(volume));
    }
    finishKeepingChoices();
    // finishKeepingChoices must leave no writer thread running, and the file must hold 19, the
    // last of the twenty volumes kept.
    EXPECT_EQ(threadsOfThisProcess(), threads);
    std::vector<std::string> problems;
    EXPECT_EQ(parseChoices(fileText(file), problems).volume, 19);

    keepChoices(withVolume(33));  // a writer again, for a later change
    // A keep after finishing starts a writer again, and this finish must end that one too.
    finishKeepingChoices();
    EXPECT_EQ(parseChoices(fileText(file), problems).volume, 33);
    EXPECT_EQ(threadsOfThisProcess(), threads);
}

}  // namespace QUASARKIN_TEST_FILE
}  // namespace
