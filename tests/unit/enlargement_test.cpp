// The enlargement of the picture onto the screen: the scale that fits, the
// place, solid squares of the picture's own colours in any screen depth, black
// around them, and only what changed written again.
#include "platform/enlargement.h"
#include "platform/display.h"

#include <allegro.h>

#include <string>

#include "fixture.h"

namespace {
namespace QUASARKIN_TEST_FILE {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

TEST(FittingScaleTest, TheLargestWholeNumberThatFitsAndNeverBelowOne) {
    struct Case {
        int width, height, scale;
    };
    const Case cases[] = {
        {640, 480, 1},   {1366, 768, 1},  {1280, 959, 1},  {1279, 960, 1},  {1280, 960, 2},
        {1920, 1080, 2}, {2560, 1440, 3}, {3840, 2160, 4}, {1920, 2000, 3}, {320, 200, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::fittingScale(c.width, c.height, kWidth, kHeight), c.scale)
            << c.width << "x" << c.height;
    }
}

class EnlargementTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        installLibrary();
        picture = create_bitmap_ex(16, kWidth, kHeight);
    }

    // Neighbours differ in every channel, so that a pixel shifted by one, a
    // channel swapped or a square's edge out of place shows.
    void paintPicture() {
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                putpixel(picture, x, y, makecol16((x * 7) & 255, (y * 5) & 255, (x + 3 * y) & 255));
            }
        }
    }

    void TearDown() override {
        destroy_bitmap(picture);
        destroy_bitmap(target);
        GameTest::TearDown();
    }

    void makeTarget(int depth, int width, int height) {
        paintPicture();
        target = create_bitmap_ex(depth, width, height);
        clear_bitmap(target);
    }

    // Every pixel of the target: the picture's colour, as the target's depth
    // holds it, where the plan places it; black elsewhere. Returns the first
    // pixel that is wrong, or "".
    std::string firstWrongPixel(const platform::Enlargement& plan) {
        const int depth = bitmap_color_depth(target);
        for (int y = 0; y < target->h; ++y) {
            for (int x = 0; x < target->w; ++x) {
                const int px = x - plan.left;
                const int py = y - plan.top;
                int expected = makecol_depth(depth, 0, 0, 0);
                if (px >= 0 && py >= 0 && px < kWidth * plan.scale && py < kHeight * plan.scale) {
                    int source = getpixel(picture, px / plan.scale, py / plan.scale);
                    expected = makecol_depth(depth, getr16(source), getg16(source), getb16(source));
                }
                if (getpixel(target, x, y) != expected) {
                    return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
                }
            }
        }
        return "";
    }

    BITMAP* picture = nullptr;
    BITMAP* target = nullptr;
};

TEST_F(EnlargementTest, FillsTheScreenWithSolidSquaresCentredInBlackInEveryDepth) {
    struct Case {
        int depth, width, height, scale, left, top;
    };
    const Case cases[] = {
        {32, 1920, 1080, 2, 320, 60}, {24, 2560, 1440, 3, 320, 0}, {15, 800, 600, 1, 80, 60},
        {16, 1366, 768, 1, 363, 144}, {16, 1280, 960, 2, 0, 0},    {32, 640, 480, 1, 0, 0},
        {16, 2600, 1950, 4, 20, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.depth) + "-bit " + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        makeTarget(c.depth, c.width, c.height);
        platform::Enlargement plan = platform::planEnlargement(kWidth, kHeight, target);
        EXPECT_EQ(plan.scale, c.scale);
        EXPECT_EQ(plan.left, c.left);
        EXPECT_EQ(plan.top, c.top);
        platform::ScreenArea area = platform::enlarge(plan, picture, target);
        EXPECT_EQ(area.x, c.left);
        EXPECT_EQ(area.y, c.top);
        EXPECT_EQ(area.width, kWidth * c.scale);
        EXPECT_EQ(area.height, kHeight * c.scale);
        EXPECT_EQ(firstWrongPixel(plan), "");
        destroy_bitmap(target);
        target = nullptr;
    }
}

// The pixels that changed since the last picture, and only they, are written
// again: a screen pixel spoiled in a row that did not change stays spoiled. A
// 16-bit picture on a 16-bit screen at 1x is copied whole every time.
TEST_F(EnlargementTest, WritesAgainOnlyTheRowsAndColumnsThatChanged) {
    for (int depth : {32, 24, 16}) {
        for (int scale : {1, 2, 3}) {
            SCOPED_TRACE(std::to_string(depth) + "-bit at " + std::to_string(scale) + "x");
            makeTarget(depth, kWidth * scale + 20, kHeight * scale + 10);
            platform::Enlargement plan = platform::planEnlargement(kWidth, kHeight, target);
            platform::enlarge(plan, picture, target);

            const bool wholeCopy = depth == platform::kPictureDepth && scale == 1;
            platform::ScreenArea unchanged = platform::enlarge(plan, picture, target);
            EXPECT_EQ(unchanged.width * unchanged.height, wholeCopy ? kWidth * kHeight : 0);

            // Changes at both ends of row 7 and in the middle of row 300.
            putpixel(picture, 0, 7, makecol16(255, 255, 255));
            putpixel(picture, kWidth - 1, 7, makecol16(1, 2, 3));
            putpixel(picture, 321, 300, makecol16(200, 0, 100));
            const int spoiledX = plan.left + 5 * scale;
            const int spoiledY = plan.top + 100 * scale;
            const int kept = getpixel(target, spoiledX, spoiledY);
            const int spoiled = makecol_depth(depth, 9, 9, 9);
            putpixel(target, spoiledX, spoiledY, spoiled);
            platform::ScreenArea area = platform::enlarge(plan, picture, target);
            EXPECT_EQ(area.x, plan.left);
            EXPECT_EQ(area.y, plan.top + (wholeCopy ? 0 : 7 * scale));
            EXPECT_EQ(area.width, kWidth * scale);
            EXPECT_EQ(area.height, wholeCopy ? kHeight : (300 - 7 + 1) * scale);
            EXPECT_EQ(getpixel(target, spoiledX, spoiledY), wholeCopy ? kept : spoiled);
            putpixel(target, spoiledX, spoiledY, kept);
            EXPECT_EQ(firstWrongPixel(plan), "");

            destroy_bitmap(target);
            target = nullptr;
        }
    }
}

}  // namespace QUASARKIN_TEST_FILE
}  // namespace
