// The attract sequence as the replay tool shows it: the real start-up, assets
// and frame loop for a whole pass of 1000 frames, the wrap, and half a pass more
// until Enter starts a game. Replay frame F draws with the counter at F mod 1000
// (the counter steps after drawing); the snapshots are taken at the frames where
// a page or a step begins or ends.
#include <allegro.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/asset_manifest.h"
#include "attract_pages.h"
#include "fixture.h"

namespace fs = std::filesystem;

namespace {
namespace QUASARKIN_TEST_FILE {

using namespace attract;

constexpr long kPassFrames = 1000;
// Enter is held in this frame only: the second pass's steady title page at t = 450.
constexpr long kStartFrame = kPassFrames + 450;
constexpr long kReplayFrames = kStartFrame + 2;  // and the game's first frame

const char* const kSheetPaths[kSheetCount] = {
    asset::kFontFont,    asset::kFontredFont, asset::kFontblueFont,
    asset::kFontgrnFont, asset::kFontyelFont, asset::kFontothFont,
};

struct Snapshot {
    long frame;
    Picture picture;
};

// The first counter value of each typing step, and how many characters it shows.
constexpr std::pair<int, int> kTypingSteps[] = {
    {0, 1},   {5, 2},   {10, 3},  {15, 5},  {20, 6},  {25, 7},  {30, 8},  {35, 9},  {40, 10},
    {45, 11}, {50, 13}, {55, 14}, {60, 15}, {65, 16}, {70, 17}, {75, 18}, {80, 19}, {85, 20},
};
constexpr int kExpectedTypingStepFrames = 5;

std::vector<Snapshot> typingSnapshots() {
    std::vector<Snapshot> snapshots;
    for (auto [first, characters] : kTypingSteps) {
        snapshots.push_back({first, typingPage(characters)});
        snapshots.push_back({first + kExpectedTypingStepFrames - 1, typingPage(characters)});
    }
    return snapshots;
}

std::vector<Snapshot> logoSnapshots() {
    return {
        {90, logoPage(0, kExpectedLogoWidth)},     // the slide's first frame
        {115, logoPage(200, kExpectedLogoWidth)},  // passing its final place
        {169, logoPage(632, kExpectedLogoWidth)},  // the slide's last frame: 8 pixels on the screen
        {170, logoPage(200, 0)},                   // the unroll's first frame: no column yet
        {196, logoPage(200, 104)},                 // the unroll's last frame
    };
}

// The blink's first and last cycles around each change, and the steady prompt.
std::vector<Snapshot> titleSnapshots() {
    Picture shown = titlePage(true, red);
    Picture hidden = titlePage(false, plain);
    Picture steady = titlePage(true, plain);
    return {
        {197, hidden}, {199, hidden}, {200, shown},  {203, shown},  {204, hidden},
        {207, hidden}, {208, shown},  {392, shown},  {395, shown},  {396, hidden},
        {399, hidden}, {400, steady}, {403, steady}, {404, steady}, {699, steady},
    };
}

std::vector<Snapshot> creditsSnapshots() {
    return {{700, kCreditsPage}, {999, kCreditsPage}};
}

std::vector<Snapshot> wrapSnapshots() {
    return {
        {kPassFrames, typingPage(1)},
        {kPassFrames + 4, typingPage(1)},
        {kPassFrames + 5, typingPage(2)},
    };
}

std::vector<Snapshot> newGameSnapshots() {
    return {{kStartFrame - 1, titlePage(true, plain)}, {kStartFrame, typingPage(1)}};
}

using Snapshots = std::vector<Snapshot> (*)();

// The snapshots each case looks at: a run of some of the cases (ctest runs each
// alone) writes only theirs, as saving a frame costs more than drawing it.
const std::pair<std::string_view, Snapshots> kSnapshotsOfCases[] = {
    {"PresentsLineIsTypedStepByStepWithoutItsFourthAndTwelfthPrefix", typingSnapshots},
    {"LogoSlidesEightPixelsAFrameThenUnrollsFourColumnsAFrame", logoSnapshots},
    {"TitlePromptBlinksRedWithThePresentsLineUntil399ThenStaysAlone", titleSnapshots},
    {"CreditsPageRunsFrom700To999", creditsSnapshots},
    {"AfterTheLastCreditsFrameTheTypingStartsAgain", wrapSnapshots},
    {"TheFrameThatStartsAGameShowsTheFirstTypingStep", newGameSnapshots},
};

// The --snap option for the cases of the suite that this run runs, or nothing.
std::string snapOption() {
    const ::testing::TestSuite* suite = ::testing::UnitTest::GetInstance()->current_test_suite();
    std::set<long> frames;
    for (int i = 0; i < suite->total_test_count(); ++i) {
        const ::testing::TestInfo* test = suite->GetTestInfo(i);
        for (auto [name, snapshots] : kSnapshotsOfCases) {
            if (test->should_run() && name == test->name()) {
                for (const Snapshot& snapshot : snapshots()) {
                    frames.insert(snapshot.frame);
                }
            }
        }
    }
    std::string list;
    for (long frame : frames) {
        list += (list.empty() ? "" : ",") + std::to_string(frame);
    }
    return list.empty() ? "" : " --snap " + list + " --snap-dir .";
}

// The text of one field's value in a line of the log: a number, a quoted word
// or a whole list.
std::string field(const std::string& line, const std::string& name) {
    std::string key = "\"" + name + "\":";
    std::size_t at = line.find(key);
    if (at == std::string::npos) {
        return "(no " + name + ")";
    }
    at += key.size();
    std::size_t end = line[at] == '[' ? line.find(']', at) + 1 : line.find_first_of(",}", at);
    return line.substr(at, end - at);
}

class AttractReplayTest : public GameTest {
  protected:
    // One replay serves every case.
    static void SetUpTestSuite() {
        fs::path previous = fs::current_path();
        directory = enterScratchDirectory();
        std::ofstream("input.txt") << kStartFrame << " ENTER\n" << kStartFrame + 1 << "\n";
        std::string command = std::string(QUASARKIN_REPLAY) + " --frames " +
                              std::to_string(kReplayFrames) + " --input input.txt --log log.jsonl" +
                              snapOption() + " 2>stderr.txt";
        int status = std::system(command.c_str());
        exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        errors = fileText("stderr.txt");
        std::stringstream log(fileText("log.jsonl"));
        for (std::string line; std::getline(log, line);) {
            frames.push_back(line);
        }
        fs::current_path(previous);
    }

    static void TearDownTestSuite() {
        std::error_code ignored;
        fs::remove_all(directory, ignored);
        frames.clear();
    }

    void SetUp() override {
        GameTest::SetUp();
        ASSERT_EQ(exitCode, 0) << errors;
        ASSERT_EQ(frames.size(), static_cast<std::size_t>(kReplayFrames)) << errors;
        installLibrary();
        for (int sheet = 0; sheet < kSheetCount; ++sheet) {
            sheets[sheet] = load_bitmap(kSheetPaths[sheet], nullptr);
            ASSERT_NE(sheets[sheet], nullptr) << kSheetPaths[sheet];
        }
        logo = load_bitmap(asset::kQuasarkinlogoPicture, nullptr);
        ASSERT_NE(logo, nullptr);
    }

    void TearDown() override {
        for (BITMAP*& sheet : sheets) {
            if (sheet != nullptr) {
                destroy_bitmap(sheet);
            }
        }
        if (logo != nullptr) {
            destroy_bitmap(logo);
        }
        GameTest::TearDown();
    }

    void expectSnapshots(const std::vector<Snapshot>& snapshots) {
        for (const Snapshot& snapshot : snapshots) {
            fs::path path = fs::path(directory) / (std::to_string(snapshot.frame) + ".bmp");
            BITMAP* shown = load_bitmap(path.c_str(), nullptr);
            if (shown == nullptr) {
                ADD_FAILURE() << "no snapshot of frame " << snapshot.frame;
                continue;
            }
            EXPECT_TRUE(showsPicture(shown, snapshot.picture, sheets, logo))
                << "frame " << snapshot.frame << ", t = " << snapshot.frame % kPassFrames;
            destroy_bitmap(shown);
        }
    }

    static inline std::string directory;
    static inline int exitCode = -1;
    static inline std::string errors;
    static inline std::vector<std::string> frames;  // the log, one line per frame

    BITMAP* sheets[kSheetCount] = {};
    BITMAP* logo = nullptr;
};

TEST_F(AttractReplayTest, PresentsLineIsTypedStepByStepWithoutItsFourthAndTwelfthPrefix) {
    expectSnapshots(typingSnapshots());
}

TEST_F(AttractReplayTest, LogoSlidesEightPixelsAFrameThenUnrollsFourColumnsAFrame) {
    expectSnapshots(logoSnapshots());
}

TEST_F(AttractReplayTest, TitlePromptBlinksRedWithThePresentsLineUntil399ThenStaysAlone) {
    expectSnapshots(titleSnapshots());
}

TEST_F(AttractReplayTest, CreditsPageRunsFrom700To999) {
    expectSnapshots(creditsSnapshots());
}

TEST_F(AttractReplayTest, AfterTheLastCreditsFrameTheTypingStartsAgain) {
    expectSnapshots(wrapSnapshots());
}

TEST_F(AttractReplayTest, EachAttractFrameStepsTheCounterOnceAndWrapsAfter999) {
    for (long frame = 0; frame < kStartFrame; ++frame) {
        const std::string& line = frames[static_cast<std::size_t>(frame)];
        ASSERT_EQ(field(line, "mode"), "\"attract\"") << "frame " << frame;
        // Logged after the step: the counter the next frame draws with.
        ASSERT_EQ(field(line, "attractCounter"), std::to_string((frame + 1) % kPassFrames))
            << "frame " << frame;
    }
}

TEST_F(AttractReplayTest, NoAttractFrameSoundsAndEachStopsTheBackgroundLoop) {
    for (long frame = 0; frame < kStartFrame; ++frame) {
        const std::string& line = frames[static_cast<std::size_t>(frame)];
        ASSERT_EQ(field(line, "sounds"), "[]") << "frame " << frame;
        ASSERT_EQ(field(line, "stopped"), "[\"background\"]") << "frame " << frame;
    }
}

TEST_F(AttractReplayTest, TheFrameThatStartsAGameShowsTheFirstTypingStep) {
    expectSnapshots(newGameSnapshots());

    const std::string& start = frames[static_cast<std::size_t>(kStartFrame)];
    EXPECT_EQ(field(start, "mode"), "\"attract\"");
    EXPECT_EQ(field(start, "attractMode"), "false");
    EXPECT_EQ(field(start, "attractCounter"), "1");
    EXPECT_EQ(field(start, "sounds"), "[\"gameStart\"]");
    // The start sample restarts before it plays; the background loop is stopped after it.
    EXPECT_EQ(field(start, "stopped"), "[\"gameStart\",\"background\"]");

    const std::string& next = frames[static_cast<std::size_t>(kStartFrame + 1)];
    EXPECT_EQ(field(next, "mode"), "\"betweenLives\"");
    EXPECT_EQ(field(next, "attractCounter"), "1");
}

}  // namespace QUASARKIN_TEST_FILE
}  // namespace
