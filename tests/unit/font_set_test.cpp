// Bitmap text: 16 x 16 cells from the current one of six sheets, one column per byte.
#include <allegro.h>

#include <climits>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_manifest.h"
#include "assets/font_set.h"
#include "drawing.h"
#include "fixture.h"
#include "manifest_files.h"
#include "platform/failure.h"
#include "state/game_state.h"

namespace fs = std::filesystem;

namespace {
namespace QUASARKIN_TEST_FILE {

constexpr int kCell = 16;  // pixels
// The cells of a sheet from the left, as the glyph table gives them; 0xA9 is the © cell.
constexpr std::string_view kCells = "ABCDEFGHIJKLMNOPQRSTUVWXYZ .?!+-$%0123456789()\xA9\"";
static_assert(kCells.size() == kCellCount);

using SheetFile = FieldFile<BITMAP * FontSet::*>;

// The set's sheets; the manifest lists their files in the same order.
constexpr BITMAP* FontSet::*kSheetFields[] = {&FontSet::plain, &FontSet::red,    &FontSet::blue,
                                              &FontSet::green, &FontSet::yellow, &FontSet::other};

const std::vector<SheetFile> kSheetFiles = pairWithManifest(AssetKind::fontSheet, kSheetFields);
constexpr int kSheetCount = 6;
constexpr int kPlain = 0;
constexpr int kRed = 1;

// A sheet whose cells are filled with their colours, each but for its top left
// pixel, which holds the mask colour, so a copy without transparency shows.
void writeSheet(int sheet) {
    BITMAP* picture = create_bitmap(kCellCount * kCellSize, kCellSize);
    for (int cell = 0; cell < kCellCount; ++cell) {
        rectfill(picture, cell * kCellSize, 0, cell * kCellSize + kCellSize - 1, kCellSize - 1,
                 cellColour(sheet, cell));
        putpixel(picture, cell * kCellSize, 0, bitmap_mask_color(picture));
    }
    save_bmp(kSheetFiles[sheet].path, picture, nullptr);
    destroy_bitmap(picture);
}

int background() {
    return makecol(0, 0, 0);
}

// What the 16 x 16 box at (x, y) shows: the character of the sheet's cell copied
// there with transparency, '_' for nothing, '*' for anything else.
char boxAt(BITMAP* target, int sheet, int x, int y) {
    int colour = getpixel(target, x + 1, y);
    for (int dy = 0; dy < kCellSize; ++dy) {
        for (int dx = 0; dx < kCellSize; ++dx) {
            int expected = dx == 0 && dy == 0 && colour != background() ? background() : colour;
            if (getpixel(target, x + dx, y + dy) != expected) {
                return '*';
            }
        }
    }
    if (colour == background()) {
        return '_';
    }
    for (int cell = 0; cell < kCellCount; ++cell) {
        if (colour == cellColour(sheet, cell)) {
            return kCells[cell];
        }
    }
    return '*';
}

// The text drawn from (x, y) on, line by line, without the empty columns at the
// end of a line or the empty lines at the end.
std::string drawnText(BITMAP* target, int sheet, int x, int y, int columns, int lines) {
    std::string text;
    for (int line = 0; line < lines; ++line) {
        std::string row;
        for (int column = 0; column < columns; ++column) {
            row += boxAt(target, sheet, x + column * kCellSize, y + line * kCellSize);
        }
        text += row.substr(0, row.find_last_not_of('_') + 1) + '\n';
    }
    return text.substr(0, text.find_last_not_of('\n') + 1);
}

class FontSetTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        installLibrary();
        emptyAssetFolder("font");
        for (int sheet = 0; sheet < kSheetCount; ++sheet) {
            writeSheet(sheet);
        }
    }

    void TearDown() override {
        discardSheets();
        if (target != nullptr) {
            destroy_bitmap(target);
        }
        GameTest::TearDown();
    }

    void discardSheets() {
        discardLoaded(fonts, kSheetFiles, destroy_bitmap);
        fonts.current = nullptr;
    }

    // The code start-up throws, 0 when it succeeds.
    int startUpCode() {
        return thrownCode([this] { fonts.startUp(); });
    }

    BITMAP* makeTarget(int width, int height) {
        target = create_bitmap(width, height);
        clear_to_color(target, background());
        return target;
    }

    FontSet& fonts = game.fontSet;
    BITMAP* target = nullptr;
};

TEST_F(FontSetTest, EveryByteDrawsItsCellOrLeavesItsColumnEmpty) {
    ASSERT_EQ(startUpCode(), 0);
    std::string text;
    std::string expected;
    for (int byte = 0; byte < 256; ++byte) {
        if (byte == '\n') {
            continue;
        }
        char c = static_cast<char>(byte);
        char folded = byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : c;
        text += c;
        expected += kCells.find(folded) != std::string_view::npos ? folded : '_';
    }
    makeTarget(kCellSize * static_cast<int>(text.size()) + 32, kCellSize);

    fonts.drawText(target, text, 0, 0);

    expected = expected.substr(0, expected.find_last_not_of('_') + 1);
    EXPECT_EQ(drawnText(target, kPlain, 0, 0, static_cast<int>(text.size()) + 2, 1), expected);
}

TEST_F(FontSetTest, DrawsOneColumnPerByteAndALineFeedStartsTheNextLine) {
    ASSERT_EQ(startUpCode(), 0);
    struct Case {
        std::string_view text;
        std::string_view drawn;
    };
    const Case cases[] = {
        {"Bonus: 5", "BONUS_ 5"},         // the digit lands at x + 112
        {"quasarkin", "QUASARKIN"},       // small letters share the capitals' cells
        {"\xA9 1982", "\xA9 1982"},       // the Latin-1 sign
        {"\xC2\xA9", "_\xA9"},            // its UTF-8 form: an empty column first
        {"a,b'c/d", "A_B_C_D"},           // signs without a cell still take a column
        {"READY!\nGO", "READY!\nGO"},     // back to the starting x, 16 pixels lower
        {"\n\nX", "\n\nX"},               //
        {"1UP\r\n\t-50%", "1UP\n_-50%"},  // carriage return and tab have no cell
        {"(\"?$+.)", "(\"?$+.)"},         //
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        // Away from the corner, so a misplaced box shows.
        constexpr int kX = 21;
        constexpr int kY = 13;
        makeTarget(kX + 12 * kCellSize, kY + 4 * kCellSize);

        fonts.drawText(target, c.text, kX, kY);

        EXPECT_EQ(drawnText(target, kPlain, kX, kY, 12, 4), c.drawn);
        destroy_bitmap(target);
        target = nullptr;
    }
}

// However long the text and wherever it is placed, nothing lands on the target
// unless a cell of it does (and no column count overflows on the way there).
TEST_F(FontSetTest, TextOffTheTargetDrawsNothing) {
    ASSERT_EQ(startUpCode(), 0);
    struct Case {
        const char* name;
        std::string text;
        int x;
        int y;
    };
    const Case cases[] = {
        {"empty", "", 0, 0},
        {"just right of it", "HI", 64, 0},
        {"just left of it", "HI", -32, 0},
        {"just above it", "HI", 0, -16},
        {"below it after line feeds", "\n\nHI", 0, 0},
        {"at the largest x", "HI", INT_MAX, 0},
        {"running past the largest x", std::string(300, 'A'), INT_MAX - 64, 0},
        {"at the smallest place", "HI\nHI", INT_MIN, INT_MIN},
        {"line feeds past the largest y", std::string(300, '\n') + "A", 0, INT_MAX - 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeTarget(64, 32);

        fonts.drawText(target, c.text, c.x, c.y);

        for (int y = 0; y < target->h; ++y) {
            for (int x = 0; x < target->w; ++x) {
                ASSERT_EQ(getpixel(target, x, y), background()) << x << "," << y;
            }
        }
        destroy_bitmap(target);
        target = nullptr;
    }
}

TEST_F(FontSetTest, ChosenSheetStaysCurrentFromOneFrameToTheNext) {
    ASSERT_EQ(startUpCode(), 0);
    makeTarget(8 * kCellSize, kCellSize);
    fonts.drawText(target, "1UP", 0, 0);
    EXPECT_EQ(drawnText(target, kPlain, 0, 0, 8, 1), "1UP");

    fonts.use(fonts.red);
    for (int frame = 0; frame < 2; ++frame) {
        clear_to_color(target, background());
        fonts.drawText(target, "READY!", 0, 0);
        EXPECT_EQ(drawnText(target, kRed, 0, 0, 8, 1), "READY!") << "frame " << frame;
    }
}

TEST_F(FontSetTest, FirstMissingSheetStopsStartUpWithCode40) {
    for (int missing = 0; missing < kSheetCount; ++missing) {
        SCOPED_TRACE(kSheetFiles[missing].path);
        fs::remove(kSheetFiles[missing].path);

        EXPECT_EQ(startUpCode(), platform::kGraphicMissing);
        // The sheets before it are loaded; it and every later one are not tried.
        for (int sheet = 0; sheet < kSheetCount; ++sheet) {
            EXPECT_EQ(fonts.*kSheetFiles[sheet].field != nullptr, sheet < missing)
                << kSheetFiles[sheet].path;
        }

        discardSheets();
        writeSheet(missing);
    }
}

TEST_F(FontSetTest, ShutDownLetsEverySheetGo) {
    ASSERT_EQ(startUpCode(), 0);
    EXPECT_EQ(fonts.current, fonts.plain);

    fonts.shutDown();

    for (const SheetFile& file : kSheetFiles) {
        EXPECT_EQ(fonts.*file.field, nullptr) << file.path;
    }
}

}  // namespace QUASARKIN_TEST_FILE
}  // namespace
