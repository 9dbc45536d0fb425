// How a run ends besides Q and X: a signal to end it, during start-up or in any
// frame, and the X server that goes away.
#include <allegro.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "field/starship.h"
#include "fixture.h"
#include "game/frame_loop.h"
#include "game/program.h"
#include "half_built.h"
#include "platform/endings.h"
#include "platform/failure.h"
#include "state/game_state.h"
#include "store/choices.h"

// Last, and its macro None taken back: the test framework has a type of that name.
#include <X11/Xlib.h>
#undef None

namespace fs = std::filesystem;

namespace {
namespace QUASARKIN_TEST_FILE {

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

std::string fileText(const char* path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class EndingsTest : public GameTest {
  protected:
    void TearDown() override {
        // The game's handlers would outlive the test and swallow a Ctrl+C.
        for (int number : kEndingSignals) {
            std::signal(number, SIG_DFL);
        }
        GameTest::TearDown();
    }

    // A fresh run's script, raising `number` at the keyboard poll `poll`.
    void signalAtPoll(int number, int poll) {
        headless::reset();
        headless::script.echoMessages = false;
        headless::script.signal = number;
        headless::script.signalledPoll = poll;
    }
};

TEST_F(EndingsTest, ASignalInTheAttractFrameEndsTheLoopWhenThatFrameIsComplete) {
    startGame();
    signalAtPoll(SIGTERM, 3);
    runFrameLoop();
    EXPECT_EQ(platform::endingSignal(), SIGTERM);
    // The counter steps after the poll: the third frame ran to its end, and no
    // fourth one began.
    EXPECT_EQ(game.attractCounter, 3);
    EXPECT_EQ(headless::script.keyboardPolls, 3);
}

TEST_F(EndingsTest, ASignalInThePlayFrameEndsTheLoopWhenThatFrameIsComplete) {
    startGame();
    key[KEY_ENTER] = 1;
    runFramePass();
    key[KEY_ENTER] = 0;
    game.starship.explosionTimer = 0;  // past "READY!"
    game.starship.score = 2500;
    game.hiScore = 100;
    signalAtPoll(SIGINT, 1);
    runFrameLoop();
    EXPECT_EQ(platform::endingSignal(), SIGINT);
    EXPECT_EQ(game.hiScore, 2500);  // the common tail, after the poll, still ran
    EXPECT_EQ(headless::script.keyboardPolls, 1);
}

// The whole program as after Q: shutdown, then the best score written, with
// the game in play beating the stored one, and 128 plus the signal's number;
// M, pressed in the first frame, is in the choices file, and the writer's
// thread is gone.
TEST_F(EndingsTest, EverySignalToEndKeepsTheBestScoreAndGivesItsStatus) {
    key[KEY_ENTER] = 1;  // a game from the first frame on; its play frames poll from the second
    key[KEY_M] = 1;
    const std::string choices = configHome + "/quasarkin/choices";
    bool muted = false;
    for (int number : kEndingSignals) {
        SCOPED_TRACE(strsignal(number));
        std::ofstream("hi.dat") << "-50";  // below the new game's 0
        signalAtPoll(number, 2);
        resetGameState();
        const auto threads = std::distance(fs::directory_iterator("/proc/self/task"), {});

        EXPECT_EQ(runProgram(0, nullptr), 128 + number);
        muted = !muted;
        std::vector<std::string> problems;
        EXPECT_EQ(parseChoices(fileText(choices.c_str()), problems).muted, muted);
        EXPECT_EQ(std::distance(fs::directory_iterator("/proc/self/task"), {}), threads);
        EXPECT_EQ(fileText("hi.dat"), "0");
        EXPECT_FALSE(fs::exists("hi.dat.new"));
        EXPECT_EQ(game.backBuffer, nullptr);  // shut down in order
        EXPECT_TRUE(headless::script.messages.empty());
    }
}

// A signal at any start-up step, even while the library starts: start-up ends
// without a message once it is complete, and "hi.dat" keeps its content.
TEST_F(EndingsTest, ASignalDuringStartUpEndsItAndLeavesTheHiScoreFileAlone) {
    const headless::Step steps[] = {
        headless::Step::allegroInit,  headless::Step::installKeyboard, headless::Step::installTimer,
        headless::Step::setGfxMode,   headless::Step::createBitmap,    headless::Step::installSound,
        headless::Step::installIntEx,
    };
    for (headless::Step step : steps) {
        SCOPED_TRACE(static_cast<int>(step));
        std::ofstream("hi.dat") << "250";
        headless::reset();
        headless::script.echoMessages = false;
        headless::script.signal = SIGHUP;
        headless::script.signalledStep = step;
        resetGameState();

        EXPECT_EQ(failedStartUpCode(), platform::kSignalDuringStartUp);
        EXPECT_EQ(platform::endedRunStatus(), 128 + SIGHUP);
        EXPECT_TRUE(headless::script.messages.empty());
        EXPECT_EQ(fileText("hi.dat"), "250");
    }
}

// A shell leaves SIGINT and SIGQUIT ignored for a command it starts in the
// background; nohup leaves SIGHUP ignored.
TEST_F(EndingsTest, OnlyAHangUpIgnoredFromTheStartStaysIgnored) {
    struct Case {
        int number;
        bool ignoredBefore;
        bool ends;
    };
    const Case cases[] = {
        {SIGTERM, false, true}, {SIGINT, false, true}, {SIGINT, true, true},
        {SIGQUIT, true, true},  {SIGHUP, false, true}, {SIGHUP, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.number)) + (c.ignoredBefore ? ", ignored" : ""));
        std::signal(c.number, c.ignoredBefore ? SIG_IGN : SIG_DFL);
        platform::takeOverEndings();
        platform::endingSignalsAfterLibraryStart();
        std::raise(c.number);
        EXPECT_EQ(platform::endingSignal(), c.ends ? c.number : 0);
    }
}

// The handler Xlib calls when the connection breaks, as start-up installed it.
XIOErrorHandler installedDisplayLostHandler() {
    XIOErrorHandler handler = XSetIOErrorHandler(nullptr);
    XSetIOErrorHandler(handler);
    return handler;
}

TEST_F(EndingsTest, ALostXServerEndsTheGameAtOnceWithTheBestScoreAndTheChoicesKept) {
    std::ofstream("hi.dat") << "100";
    startGame();
    game.hiScore = 2500;
    game.keptChoices.muted = true;
    XIOErrorHandler handler = installedDisplayLostHandler();
    ASSERT_NE(handler, nullptr);
    // M pressed in the frame the server went away in: the writer's thread has
    // the choices, and the ending waits for it.
    EXPECT_EXIT(
        {
            keepChoices(game.keptChoices);
            handler(nullptr);
        },
        ::testing::ExitedWithCode(1), "X server was lost");
    EXPECT_EQ(fileText("hi.dat"), "2500");
    EXPECT_TRUE(readChoices().muted);
}

TEST_F(EndingsTest, ALostXServerDuringStartUpEndsItWithTheHiScoreFileAlone) {
    std::ofstream("hi.dat") << "100";
    platform::takeOverEndings();
    platform::endingSignalsAfterLibraryStart();
    game.hiScore = 2500;
    EXPECT_EXIT(installedDisplayLostHandler()(nullptr), ::testing::ExitedWithCode(1),
                "X server was lost");
    EXPECT_EQ(fileText("hi.dat"), "100");
}

}  // namespace QUASARKIN_TEST_FILE
}  // namespace
