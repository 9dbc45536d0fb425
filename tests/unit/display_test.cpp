// The screen start-up opens, from what the desktop reports, and how the frame
// end shows the 16-bit back buffer on it.
#include "platform/display.h"

#include <allegro.h>

#include <string>
#include <vector>

#include "fixture.h"
#include "game/frame_loop.h"
#include "game/game_state.h"

namespace {
namespace QUASARKIN_TEST_FILE {

constexpr int kFull = GFX_AUTODETECT_FULLSCREEN;
constexpr int kWindow = GFX_AUTODETECT_WINDOWED;

std::string describe(const std::vector<headless::GfxModeCall>& calls) {
    std::string text;
    for (const headless::GfxModeCall& call : calls) {
        text += (call.card == kFull     ? " full "
                 : call.card == kWindow ? " window "
                                        : " other ") +
                std::to_string(call.width) + "x" + std::to_string(call.height) + "x" +
                std::to_string(call.depth);
    }
    return text;
}

using DisplayTest = GameTest;

TEST_F(DisplayTest, OpensAtTheDesktopsSizeAndDepthOrFallsBackTo640x480) {
    struct Case {
        const char* what;
        int width, height, depth;
        bool refuseFullScreen;
        std::vector<headless::GfxModeCall> calls;
        int scale, left, top;
    };
    const Case cases[] = {
        {"a 1920 x 1080 desktop", 1920, 1080, 32, false, {{kFull, 1920, 1080, 32}}, 2, 320, 60},
        {"a 2560 x 1440 desktop", 2560, 1440, 24, false, {{kFull, 2560, 1440, 24}}, 3, 320, 0},
        {"a 1366 x 768 desktop", 1366, 768, 16, false, {{kFull, 1366, 768, 16}}, 1, 363, 144},
        {"a desktop of 640 x 480", 640, 480, 32, false, {{kFull, 640, 480, 32}}, 1, 0, 0},
        {"a desktop too low", 1024, 400, 32, false, {{kFull, 640, 480, 32}}, 1, 0, 0},
        {"an unknown desktop", 0, 0, 0, false, {{kFull, 640, 480, 16}}, 1, 0, 0},
        {"an 8-bit desktop", 1920, 1080, 8, false, {{kFull, 1920, 1080, 16}}, 2, 320, 60},
        {"no full screen",
         1920,
         1080,
         32,
         true,
         {{kFull, 1920, 1080, 32}, {kFull, 640, 480, 32}, {kWindow, 640, 480, 32}},
         1,
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        headless::reset();
        headless::script.echoMessages = false;
        headless::script.desktopWidth = c.width;
        headless::script.desktopHeight = c.height;
        headless::script.desktopDepth = c.depth;
        headless::script.refuseFullScreen = c.refuseFullScreen;
        startGame();
        EXPECT_EQ(describe(headless::script.gfxModeCalls), describe(c.calls));
        EXPECT_EQ(game.enlargement.scale, c.scale);
        EXPECT_EQ(game.enlargement.left, c.left);
        EXPECT_EQ(game.enlargement.top, c.top);
        // The game's own pictures stay 16-bit whatever the screen's depth.
        EXPECT_EQ(bitmap_color_depth(game.backBuffer), 16);
        EXPECT_EQ(bitmap_color_depth(game.logo), 16);
        EXPECT_EQ(bitmap_color_depth(game.fontSet.plain), 16);
        stopGame();
    }
}

// One frame end on a 1920 x 1080 x 32 desktop: each back buffer pixel a 2 x 2
// square of the same colour, the picture centred, black around it.
TEST_F(DisplayTest, TheFrameEndShowsTheBackBufferEnlargedAndCentred) {
    headless::script.desktopWidth = 1920;
    headless::script.desktopHeight = 1080;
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
