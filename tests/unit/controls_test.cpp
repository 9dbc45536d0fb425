// The controls' one read a frame: keys and pads into the player's intents, and
// what the frames do with them: Select held a second, a pad that goes, the
// keys the game adds in every frame, and the names the choices file uses.
#include "platform/controls.h"

#include <allegro.h>

#include <cstdint>
#include <string>

#include "fixture.h"
#include "game/bindings.h"
#include "game/frame_loop.h"
#include "state/game_state.h"

namespace {
namespace QUASARKIN_TEST_FILE {

// Integer division: the milliseconds each pass moves the scripted clock on, rounded down where the
// frame rate does not divide 1000.
constexpr int kFrameMs = 1000 / kFramesPerSecond;

// Each test begins with a game already started by the shared fixture, so the frames run on a live
// state.
class ControlsTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        startGame();
    }

    // One pass of the loop, the clock a frame on.
    static FrameKind pass() {
        // The clock moves before the tick is set, so any timing the pass reads from the clock sees
        // one whole frame gone.
        headless::script.clockMs += kFrameMs;
        game.tick.store(true);
        return runFramePass();
    }

    // Starts a game with the pad's button 0 and runs the frames between lives.
    static void playWithFirstJoystick() {
        // Axis 0, which steers nothing, with button 0 held for one pass; this starts a game.
        headless::holdFirstJoystick(0, false, false, true);
        pass();
        // The button is let go before the frames between lives, so the press that started the game
        // is not still held when play begins.
        headless::holdFirstJoystick(0, false, false, false);
        // Loops until the first play frame; it never ends if no play frame comes.
        while (pass() != FrameKind::play) {
        }
    }
};

// The quit threshold is inclusive: held kSelectQuitMs - 1 ms gives no quit, held exactly
// kSelectQuitMs gives quit.
TEST_F(ControlsTest, SelectHeldASecondQuitsAShorterPressDoesNot) {
    struct Case {
        const char* what;
        int heldMs;
        bool quits;
    };
    const Case cases[] = {
        {"a tap", 0, false},
        {"just short of a second", platform::kSelectQuitMs - 1, false},
        {"a second", platform::kSelectQuitMs, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        headless::ScriptedPad pad;
        pad.id = 7;
        // Two axes, both at rest, so the pad steers nothing and only Select is pressed.
        pad.axisCodes = {0 /* across */, 1};
        pad.buttonCodes = {0x130 /* south */, 0x13a /* select */};
        pad.axes = {0, 0};
        pad.buttons = {false, true};
        headless::script.pads = {pad};
        // The first read sees Select go down at the current clock; the second, heldMs later,
        // measures how long it has been held.
        platform::readControls(game.controls);
        headless::script.clockMs += c.heldMs;
        platform::readControls(game.controls);
        EXPECT_EQ(game.controls.quit, c.quits);
        // Letting go must clear quit again, so a held Select does not latch a quit.
        headless::script.pads[0].buttons[1] = false;
        platform::readControls(game.controls);
        EXPECT_FALSE(game.controls.quit) << "Select let go";
    }
}

TEST_F(ControlsTest, APadUnpluggedWhileHeldLetsGoOfEverythingAndPausesPlay) {
    playWithFirstJoystick();
    // Axis at -128 steers left and button 0 fires, so the pad holds both a steer and the fire
    // latch when it is pulled.
    headless::holdFirstJoystick(-128, false, false, true);
    pass();
    ASSERT_TRUE(game.controls.steerLeft);
    ASSERT_TRUE(game.fireLatch);
    // An empty pad list is an unplugged pad; that frame must release every control the pad held
    // and pause.
    headless::script.pads.clear();
    EXPECT_EQ(pass(), FrameKind::paused);
    EXPECT_TRUE(game.paused);
    EXPECT_FALSE(game.controls.steerLeft || game.controls.fireHeld || game.controls.start);
    // P resumes; the first frame of play lets go of the latch the pad held.
    key[KEY_P] = 1;
    pass();
    key[KEY_P] = 0;
    EXPECT_EQ(pass(), FrameKind::play);
    EXPECT_FALSE(game.fireLatch);
    // In the attract sequence a pad that goes pauses nothing.
    game.attractMode = true;
    headless::holdFirstJoystick(0, false, false, false);
    pass();
    headless::script.pads.clear();
    EXPECT_EQ(pass(), FrameKind::attract);
    EXPECT_FALSE(game.paused);
}

TEST_F(ControlsTest, APadPluggedInLaterPlaysAndADeviceThatCannotPlayIsIgnored) {
    // Six axes and no buttons: the code must not take it as a pad, though axis 0 sits at its far
    // left end.
    headless::ScriptedPad sensors;
    sensors.id = 3;
    sensors.axisCodes = {0, 1, 2, 3, 4, 5};
    sensors.axes = {-32767, 0, 32767, 0, 0, 0};
    headless::script.pads = {sensors};
    pass();
    EXPECT_TRUE(game.controls.pads.empty()) << "motion sensors taken for a pad";
    EXPECT_FALSE(game.controls.steerLeft);
    // Plugged in after the sensors, this pad is read on the next pass, and its button starts a
    // game.
    headless::holdFirstJoystick(0, false, false, true);
    pass();
    EXPECT_FALSE(game.attractMode) << "the pad plugged in later did not start a game";
}

// M, P and Alt+Enter act on each press in every frame, between lives too,
// however short the press: down and up again before the frame reads them.
TEST_F(ControlsTest, TheKeysTheGameAddsActOnEachPressInEveryFrame) {
    struct Case {
        const char* what;
        bool attract, betweenLives, paused;
    };
    const Case cases[] = {
        {"attract", true, false, false},
        {"between lives", false, true, false},
        {"play", false, false, false},
        {"paused", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game.attractMode = c.attract;
        game.paused = c.paused;
        // -1 selects the frames between lives and 0 the play frames, so each case runs through the
        // matching frame kind.
        game.starship.explosionTimer = c.betweenLives ? -1 : 0;
        game.messageCounter = 0;
        const bool muted = game.choices.muted;
        const ShowMode show = game.choices.show;
        // Down and up both arrive before the pass, so the key array never shows M; only the queued
        // press can toggle it.
        headless::script.keysArriving = {{KEY_M, true}, {KEY_M, false}};
        pass();
        EXPECT_NE(game.choices.muted, muted) << "M";
        headless::script.keysArriving = {
            {KEY_ALT, true}, {KEY_ENTER, true}, {KEY_ENTER, false}, {KEY_ALT, false}};
        pass();
        EXPECT_NE(game.choices.show, show) << "Alt+Enter";
        // In the attract case this fails if the Enter of Alt+Enter is also read as a start.
        EXPECT_EQ(game.attractMode, c.attract) << "Alt+Enter's Enter started a game";
        headless::script.keysArriving = {{KEY_P, true}, {KEY_P, false}};
        pass();
        // P pauses only in play and resumes when already paused, so the expected state is paused
        // exactly when the case is neither attract nor paused.
        EXPECT_EQ(game.paused, !c.attract && !c.paused) << "P";
        game.paused = false;
    }
}

// Names must match in case and spelling, and keyName must give back the same name the lookup took.
TEST_F(ControlsTest, KeyNamesAreTheChoicesFilesAndExact) {
    struct Case {
        const char* name;
        int code;
    };
    const Case cases[] = {
        {"A", KEY_A},
        {"Z", KEY_Z},
        {"0", KEY_0},
        {"9", KEY_9},
        {"F1", KEY_F1},
        {"F9", KEY_F9},
        {"F10", KEY_F10},
        {"F12", KEY_F12},
        {"Keypad0", KEY_0_PAD},
        {"Keypad9", KEY_9_PAD},
        {"Space", KEY_SPACE},
        {"LeftControl", KEY_LCONTROL},
        {"RightControl", KEY_RCONTROL},
        {"AltGr", KEY_ALTGR},
        {"Pause", KEY_PAUSE},
        {"PageDown", KEY_PGDN},
        {"Delete", KEY_DEL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::keyNamed(c.name), c.code) << c.name;
        EXPECT_EQ(platform::keyName(c.code), c.name);
    }
    for (const char* unknown :
         {"Ctrl", "a", "F13", "F0", "F01", "Keypad", "Keypad10", "", "Space ", "AA"}) {
        EXPECT_FALSE(platform::keyNamed(unknown).has_value()) << '"' << unknown << '"';
    }
    // What the help lists is what a binding takes: each name, and both ends of each run.
    for (const std::string& listed : platform::keyNameList()) {
        // An entry such as "F1 to F12" is a run; it is split at " to ", four characters long, and
        // both ends must be names a binding accepts.
        const std::size_t to = listed.find(" to ");
        for (const std::string& name :
             to == std::string::npos
                 ? std::vector<std::string>{listed}
                 : std::vector<std::string>{listed.substr(0, to), listed.substr(to + 4)}) {
            const std::optional<int> code = platform::keyNamed(name);
            ASSERT_TRUE(code.has_value()) << name;
            EXPECT_EQ(platform::keyName(*code), name);
        }
    }
    for (const std::string& listed : platform::padButtonNameList()) {
        const std::optional<std::uint16_t> code = platform::padButtonNamed(listed);
        ASSERT_TRUE(code.has_value()) << listed;
        EXPECT_EQ(platform::padButtonName(*code), listed);
    }
}

TEST_F(ControlsTest, BindingsNameKeysAndButtonsAndAnUnknownNameKeepsTheDefaults) {
    struct Case {
        const char* what;
        // The binding that the case sets, picked through a pointer to a member of Choices.
        Binding Choices::*binding;
        // The names, then the line of the choices file they came from, which the message quotes.
        Binding value;
        const char* said;  // on standard error
    };
    const Case cases[] = {
        {"fire keys", &Choices::fireKeys, {{"Space", "RightControl"}, 3}, ""},
        {"left keys", &Choices::leftKeys, {{"A"}, 4}, ""},
        {"pause keys", &Choices::pauseKeys, {{"F1"}, 5}, ""},
        {"fire buttons", &Choices::fireButtons, {{"East", "West"}, 6}, ""},
        {"an unknown key",
         &Choices::fireKeys,
         {{"Space", "Ctrl"}, 7},
         "quasarkin: /c/choices line 7: no key is called \"Ctrl\"; fire keeps LeftControl\n"},
        {"an unknown button",
         &Choices::pauseButtons,
         {{"Options"}, 9},
         "quasarkin: /c/choices line 9: no pad button is called \"Options\"; pause button "
         "keeps Start\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Choices choices;
        choices.*c.binding = c.value;
        testing::internal::CaptureStderr();
        // The path is used only in the messages on standard error.
        const platform::ControlMap map = controlMapOf(choices, "/c/choices");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
        platform::ControlMap expected = platform::defaultControlMap();
        // Only the cases that print nothing change the expected map; the last branch covers the
        // fire buttons.
        if (std::string(c.said).empty()) {
            if (c.binding == &Choices::fireKeys) {
                expected.fireKeys = {KEY_SPACE, KEY_RCONTROL};
            } else if (c.binding == &Choices::leftKeys) {
                expected.leftKeys = {KEY_A};
            } else if (c.binding == &Choices::pauseKeys) {
                expected.pauseKeys = {KEY_F1};
            } else {
                expected.buttons.fire = {*platform::padButtonNamed("East"),
                                         *platform::padButtonNamed("West")};
            }
        }
        EXPECT_EQ(map.fireKeys, expected.fireKeys);
        EXPECT_EQ(map.leftKeys, expected.leftKeys);
        EXPECT_EQ(map.rightKeys, expected.rightKeys);
        EXPECT_EQ(map.pauseKeys, expected.pauseKeys);
        EXPECT_EQ(map.buttons.fire, expected.buttons.fire);
        EXPECT_EQ(map.buttons.pause, expected.buttons.pause);
    }
}

TEST_F(ControlsTest, ABoundKeyFiresInPlayAndTheDesignsKeyNoLonger) {
    // An immediately called lambda builds the choices, so the map is built from them in a single
    // expression.
    game.controls.map = controlMapOf(
        [] {
            Choices choices;
            choices.fireKeys = {{"Space"}, 1};
            return choices;
        }(),
        "/c/choices");
    playWithFirstJoystick();
    // Set in the key array and held through the pass; a default key no longer bound must not fire.
    key[KEY_LCONTROL] = 1;
    pass();
    EXPECT_FALSE(game.fireLatch) << "left Control still fires";
    key[KEY_LCONTROL] = 0;
    key[KEY_SPACE] = 1;
    pass();
    EXPECT_TRUE(game.fireLatch);
    // The first shot slot is used once Space has fired.
    EXPECT_TRUE(game.starship.shots[0].active);
    key[KEY_SPACE] = 0;
}

}  // namespace QUASARKIN_TEST_FILE
}  // namespace
