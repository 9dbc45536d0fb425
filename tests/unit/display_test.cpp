// The screen start-up opens, from what the desktop reports, and how the frame
// end shows the 16-bit back buffer on it.
#include "platform/display.h"

#include <allegro.h>

#include <string>
#include <vector>

#include "assets/font_set.h"
#include "field/starship.h"
#include "fixture.h"
#include "game/frame_loop.h"
#include "platform/enlargement.h"
#include "state/game_state.h"
#include "store/choices.h"

namespace {
namespace QUASARKIN_TEST_FILE {

constexpr int kWindow = GFX_AUTODETECT_WINDOWED;

// Every screen opened, each with where its window went and how it was to be
// shown, then the plan of the last: "1920x1080x32 at 0,0 full; x2 at 320,60".
// Every one a window of the library's windowed driver ("not windowed" else).
std::string outcome() {
    const std::vector<headless::GfxModeCall>& calls = headless::script.gfxModeCalls;
    const std::vector<headless::WindowRequest>& windows = headless::script.windowRequests;
    if (calls.size() != windows.size()) {
        return "a window prepared for each screen opened, but " + std::to_string(calls.size()) +
               " opened and " + std::to_string(windows.size()) + " prepared";
    }
    std::string text;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        text += (calls[i].card == kWindow ? "" : "not windowed ") + std::to_string(calls[i].width) +
                "x" + std::to_string(calls[i].height) + "x" + std::to_string(calls[i].depth) +
                " at " + std::to_string(windows[i].x) + "," + std::to_string(windows[i].y) +
                (windows[i].fullScreen ? " full; " : " window; ");
    }
    return text + "x" + std::to_string(game.enlargement.scale) + " at " +
           std::to_string(game.enlargement.left) + "," + std::to_string(game.enlargement.top);
}

using DisplayTest = GameTest;

const platform::ScreenArea kLeft{0, 0, 1920, 1080};
const platform::ScreenArea kRight{1920, 0, 1920, 1080};

platform::Desktop unmanaged(std::vector<platform::ScreenArea> monitors, int primary = 0,
                            int pointerX = 0) {
    return platform::Desktop{std::move(monitors), primary, false, pointerX, 0, {}};
}

// Full screen is the library's windowed driver at one monitor's size, never
// its full-screen driver (which grabs the keyboard and the pointer and spans
// every monitor); a window is a whole-number enlargement on the work area.
TEST_F(DisplayTest, OpensOnOneMonitorFullScreenOrAsAWindow) {
    struct Case {
        const char* what;
        platform::Desktop desktop;
        int depth;
        bool fullScreen;
        int scale;
        const char* opened;
    };
    const platform::Desktop managed{{kLeft, kRight}, 0, true, 0, 0, {0, 0, 3840, 1050}};
    const platform::Desktop panelRight{{kLeft, kRight}, 1, true, 0, 0, {0, 24, 3840, 1056}};
    const Case cases[] = {
        {"one 1920 x 1080 monitor", unmanaged({kLeft}), 32, true, 0,
         "1920x1080x32 at 0,0 full; x2 at 320,60"},
        {"two monitors, the first under the pointer", unmanaged({kLeft, kRight}, -1, 100), 32, true,
         0, "1920x1080x32 at 0,0 full; x2 at 320,60"},
        {"two monitors, the right one primary", unmanaged({kLeft, kRight}, 1), 24, true, 0,
         "1920x1080x24 at 1920,0 full; x2 at 320,60"},
        {"two monitors, the pointer on the right one", unmanaged({kLeft, kRight}, -1, 2000), 32,
         true, 0, "1920x1080x32 at 1920,0 full; x2 at 320,60"},
        {"a 2560 x 1440 monitor", unmanaged({{0, 0, 2560, 1440}}), 24, true, 0,
         "2560x1440x24 at 0,0 full; x3 at 320,0"},
        {"a 1366 x 768 monitor", unmanaged({{0, 0, 1366, 768}}), 16, true, 0,
         "1366x768x16 at 0,0 full; x1 at 363,144"},
        {"a monitor of 640 x 480", unmanaged({{0, 0, 640, 480}}), 32, true, 0,
         "640x480x32 at 0,0 full; x1 at 0,0"},
        {"a monitor too low: a window", unmanaged({{0, 0, 1024, 400}}), 32, true, 0,
         "640x480x32 at 192,0 window; x1 at 0,0"},
        {"an 8-bit desktop", unmanaged({kLeft}), 8, true, 0,
         "1920x1080x16 at 0,0 full; x2 at 320,60"},
        {"no X display", platform::Desktop{}, 0, true, 0, "640x480x16 at 0,0 window; x1 at 0,0"},
        {"a window on the work area", managed, 32, false, 0,
         "1280x960x32 at 320,45 window; x2 at 0,0"},
        {"a window at scale 1", managed, 32, false, 1, "640x480x32 at 640,285 window; x1 at 0,0"},
        {"a window at a scale too big", managed, 32, false, 3,
         "1280x960x32 at 320,45 window; x2 at 0,0"},
        {"a window under a panel on the right monitor", panelRight, 32, false, 0,
         "1280x960x32 at 2240,72 window; x2 at 0,0"},
        {"a window with no window manager", unmanaged({kLeft}), 32, false, 0,
         "1280x960x32 at 320,60 window; x2 at 0,0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        headless::reset();
        headless::script.echoMessages = false;
        headless::script.desktop = c.desktop;
        headless::script.desktopDepth = c.depth;
        game.choices.show = c.fullScreen ? ShowMode::fullScreen : ShowMode::window;
        game.choices.scale = c.scale;
        startGame();
        EXPECT_EQ(outcome(), c.opened);
        // Asked of the window manager again once open, as it was prepared.
        ASSERT_FALSE(headless::script.windowRequests.empty());
        EXPECT_EQ(headless::script.fullScreenAsks,
                  std::vector<bool>{headless::script.windowRequests.back().fullScreen});
        // The game's own pictures stay 16-bit whatever the screen's depth.
        EXPECT_EQ(bitmap_color_depth(game.backBuffer), 16);
        EXPECT_EQ(bitmap_color_depth(game.logo), 16);
        EXPECT_EQ(bitmap_color_depth(game.fontSet.plain), 16);
        stopGame();
    }
}

// The window manager decides where full screen goes; where that monitor is of
// another size the screen opens again at its size. Where no screen that big
// opens, a window of the picture's size.
TEST_F(DisplayTest, FollowsTheWindowManagersMonitorAndFallsBackToAWindow) {
    struct Case {
        const char* what;
        int fullScreenOn;
        int refuseWiderThan;
        const char* opened;
    };
    const Case cases[] = {
        {"shown where it was opened", -1, 0, "1920x1080x32 at 0,0 full; x2 at 320,60"},
        {"shown on the bigger monitor", 1, 0,
         "1920x1080x32 at 0,0 full; 2560x1440x32 at 1920,0 full; x3 at 320,0"},
        {"no screen that big", -1, 1000,
         "1920x1080x32 at 0,0 full; 640x480x32 at 0,0 window; x1 at 0,0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        headless::reset();
        headless::script.echoMessages = false;
        headless::script.desktop =
            platform::Desktop{{kLeft, {1920, 0, 2560, 1440}}, 0, true, 0, 0, {}};
        headless::script.desktopDepth = 32;
        headless::script.fullScreenOn = c.fullScreenOn;
        headless::script.refuseWiderThan = c.refuseWiderThan;
        startGame();
        EXPECT_EQ(outcome(), c.opened);
        stopGame();
    }
}

// Alt+Enter switches between full screen and a window at the frame's end, once
// for each press of Enter, and the game goes on: the same state, the same
// picture on the new screen. Enter with Alt starts no game.
TEST_F(DisplayTest, AltEnterSwitchesTheScreenAndTheGameGoesOn) {
    // The switch is kept in the player's file, here in the scratch folder.
    headless::script.desktop = unmanaged({kLeft});
    headless::script.desktopDepth = 32;
    startGame();
    // A frame with those keys held in the key array, and Alt held or not in the
    // X server's own state.
    auto frameWith = [](std::vector<int> held, bool altHeld = false) {
        for (int code : {KEY_ALT, KEY_ALTGR, KEY_ENTER}) {
            key[code] = 0;
        }
        for (int code : held) {
            key[code] = 1;
        }
        headless::script.altKeyHeld = altHeld;
        game.tick.store(true);
        return runFramePass();
    };
    EXPECT_EQ(frameWith({KEY_ALT, KEY_ENTER}), FrameKind::attract);
    EXPECT_TRUE(game.attractMode) << "Alt+Enter started a game";
    EXPECT_EQ(game.choices.show, ShowMode::window);
    frameWith({KEY_ENTER});  // Alt let go first: still the same press
    EXPECT_TRUE(game.attractMode) << "the Enter of Alt+Enter started a game";
    // The new window took the focus: the key array lost both keys, Alt is
    // still held, and Enter repeats.
    frameWith({}, true);
    frameWith({KEY_ENTER}, true);
    EXPECT_TRUE(game.attractMode) << "Enter repeating after the switch started a game";
    EXPECT_EQ(outcome(), "1920x1080x32 at 0,0 full; 1280x960x32 at 320,60 window; x2 at 0,0");
    EXPECT_EQ(readChoices().show, ShowMode::window);

    frameWith({});
    frameWith({KEY_ENTER});
    ASSERT_FALSE(game.attractMode);
    game.starship.score = 4200;
    game.bonus = 17;
    const int calls = static_cast<int>(headless::script.gfxModeCalls.size());
    frameWith({});  // Enter let go after the start
    frameWith({KEY_ALTGR, KEY_ENTER});
    frameWith({KEY_ALTGR, KEY_ENTER});  // held: no second switch
    EXPECT_EQ(static_cast<int>(headless::script.gfxModeCalls.size()), calls + 1);
    EXPECT_EQ(game.choices.show, ShowMode::fullScreen);
    EXPECT_TRUE(game.running);
    EXPECT_FALSE(game.attractMode);
    EXPECT_FALSE(game.paused) << "the window's passing loss of the focus paused the game";
    EXPECT_EQ(game.starship.score, 4200);
    EXPECT_EQ(game.enlargement.scale, 2);
    EXPECT_EQ(game.enlargement.left, 320);
    // The picture shown whole on the new screen: the side panel's corner and
    // the field's, as on the back buffer.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{639, 479}, std::pair{500, 40}}) {
        const int colour = getpixel(game.backBuffer, x, y);
        EXPECT_EQ(getpixel(screen, 320 + 2 * x, 60 + 2 * y),
                  makecol32(getr16(colour), getg16(colour), getb16(colour)))
            << x << ", " << y;
    }
    EXPECT_EQ(readChoices().show, ShowMode::fullScreen);
}

// Where the other way will not open, the screen opens again the way it was
// and the choice stays; where neither opens, the game ends.
TEST_F(DisplayTest, AltEnterThatCannotOpenTheOtherWayKeepsTheWayOrEndsTheGame) {
    struct Case {
        const char* what;
        std::vector<int> refusedWidths;  // full screen is 1920 wide, its fallback 640
        bool running;
        const char* opened;
    };
    const Case cases[] = {
        {"the other way fails",
         {1920, 640},
         true,
         "1280x960x32 at 320,60 window; 1920x1080x32 at 0,0 full; 640x480x32 at 0,0 window; "
         "1280x960x32 at 320,60 window; x2 at 0,0"},
        {"both ways fail",
         {1920, 1280, 640},
         false,
         "1280x960x32 at 320,60 window; 1920x1080x32 at 0,0 full; 640x480x32 at 0,0 window; "
         "1280x960x32 at 320,60 window; 640x480x32 at 0,0 window; x2 at 0,0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        headless::script.desktop = unmanaged({kLeft});
        headless::script.desktopDepth = 32;
        game.choices.show = ShowMode::window;
        startGame();
        headless::script.refusedWidths = c.refusedWidths;
        key[KEY_ALT] = 1;
        key[KEY_ENTER] = 1;
        game.tick.store(true);
        runFramePass();
        EXPECT_EQ(game.running, c.running);
        EXPECT_EQ(game.choices.show, ShowMode::window) << "the choice flipped";
        EXPECT_EQ(readChoices().show, ShowMode::fullScreen) << "a failed switch was kept";
        EXPECT_EQ(outcome(), c.opened);
        key[KEY_ALT] = 0;
        key[KEY_ENTER] = 0;
    }
}

// One frame end on a 1920 x 1080 x 32 desktop: each back buffer pixel a 2 x 2
// square of the same colour, the picture centred, black around it.
TEST_F(DisplayTest, TheFrameEndShowsTheBackBufferEnlargedAndCentred) {
    headless::script.desktop.monitors = {kLeft};
    headless::script.desktopDepth = 32;
    startGame();
    clear_to_color(game.backBuffer, makecol(10, 200, 30));
    putpixel(game.backBuffer, 639, 479, makecol(255, 0, 0));
    game.tick.store(true);
    finishFrame();

    const int green = makecol32(getr16(makecol(10, 200, 30)), getg16(makecol(10, 200, 30)),
                                getb16(makecol(10, 200, 30)));
    const int red = makecol32(255, 0, 0);
    struct Spot {
        int x, y, colour;
    };
    const Spot spots[] = {
        {320, 60, green},  {321, 61, green},  {1597, 1017, green}, {1598, 1018, red},
        {1599, 1019, red}, {1598, 1019, red}, {319, 60, 0},        {320, 59, 0},
        {1600, 1019, 0},   {1599, 1020, 0},   {0, 0, 0},           {1919, 1079, 0},
    };
    for (const Spot& spot : spots) {
        EXPECT_EQ(getpixel(screen, spot.x, spot.y), spot.colour) << spot.x << ", " << spot.y;
    }
}

}  // namespace QUASARKIN_TEST_FILE
}  // namespace
