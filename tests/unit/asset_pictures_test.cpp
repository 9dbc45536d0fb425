// The pictures in data/ as the game loads them, and the generator that makes them
// from the text sources in tools/assetgen/pictures.
#include <allegro.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "assets/asset_manifest.h"
#include "assets/font_set.h"
#include "fixture.h"
#include "pictures.h"
#include "platform/display.h"

namespace fs = std::filesystem;

namespace {
namespace QUASARKIN_TEST_FILE {

// The one font cell that must show no pixel at all; every other cell in a sheet must show at least
// one.
constexpr int kBlankCell = 26;

// Counts the pixels in the rectangle that differ from the bitmap's mask colour. It does not clip
// the rectangle, so callers keep it inside the bitmap. A zero width or height gives 0.
int visiblePixels(BITMAP* bitmap, int left, int top, int width, int height) {
    int count = 0;
    for (int y = top; y < top + height; ++y) {
        for (int x = left; x < left + width; ++x) {
            count += getpixel(bitmap, x, y) != bitmap_mask_color(bitmap);
        }
    }
    return count;
}

// Loads pictures the way the game does: 24-bit files brought down to 16 bits.
class AssetPicturesTest : public GameTest {
  protected:
    void SetUp() override {
        // The base set-up runs first, and the library is installed before any test calls
        // load_bitmap.
        GameTest::SetUp();
        installLibrary();
    }
};

// Stored at the size the game draws them (the logo is drawn at twice this).
TEST_F(AssetPicturesTest, EveryPictureLoadsAtItsSizeAndShowsSomething) {
    for (const AssetEntry& picture : asset::kManifest) {
        // The manifest lists sounds as well as pictures, and load_bitmap cannot read a sound, so
        // sounds are skipped.
        if (picture.kind == AssetKind::sound) {
            continue;
        }
        SCOPED_TRACE(picture.path);
        BITMAP* bitmap = load_bitmap(picture.path, nullptr);
        // ASSERT ends the test at the first file that fails to load, so a null bitmap is never
        // read below.
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->w, picture.width);
        EXPECT_EQ(bitmap->h, picture.height);
        EXPECT_EQ(bitmap_color_depth(bitmap), platform::kPictureDepth);
        // At least one pixel must differ from the mask colour, which rejects a picture that would
        // draw as nothing.
        EXPECT_GT(visiblePixels(bitmap, 0, 0, bitmap->w, bitmap->h), 0);
        destroy_bitmap(bitmap);
    }
}

// One design in six colours: the sheets cover the same pixels, every cell but
// the blank shows, and no glyph reaches its cell's last column, so letters
// drawn side by side never touch.
TEST_F(AssetPicturesTest, FontSheetsShareOneDesignWithAnEmptyBlankAndAGapAfterEachGlyph) {
    // The plain font sheet is the reference shape. Only which pixels are shown is compared, never
    // their colours.
    BITMAP* first = load_bitmap(asset::kFontFont, nullptr);
    ASSERT_NE(first, nullptr);
    for (const AssetEntry& entry : asset::kManifest) {
        if (entry.kind != AssetKind::fontSheet) {
            continue;
        }
        SCOPED_TRACE(entry.path);
        BITMAP* sheet = load_bitmap(entry.path, nullptr);
        ASSERT_NE(sheet, nullptr);
        for (int cell = 0; cell < kCellCount; ++cell) {
            SCOPED_TRACE("cell " + std::to_string(cell));
            // Cells lie side by side along the top row, each kCellSize square, so cell 3 spans x
            // from 3 * kCellSize to 4 * kCellSize - 1.
            int left = cell * kCellSize;
            int shown = visiblePixels(sheet, left, 0, kCellSize, kCellSize);
            // A cell is empty exactly when it is the blank cell, so a missing glyph and a stray
            // pixel in the blank both fail.
            EXPECT_EQ(shown == 0, cell == kBlankCell);
            // This is a one-pixel-wide strip at the cell's last column, and it must be entirely
            // mask.
            EXPECT_EQ(visiblePixels(sheet, left + kCellSize - 1, 0, 1, kCellSize), 0);
        }
        int differing = 0;
        // The loop walks the sheet's own size and reads `first` at the same coordinates, so every
        // sheet must be the size of the plain one.
        for (int y = 0; y < sheet->h; ++y) {
            for (int x = 0; x < sheet->w; ++x) {
                bool shown = getpixel(sheet, x, y) != bitmap_mask_color(sheet);
                // Counts a pixel when it is shown in one sheet and masked in the other.
                differing += shown != (getpixel(first, x, y) != bitmap_mask_color(first));
            }
        }
        EXPECT_EQ(differing, 0);
        destroy_bitmap(sheet);
    }
    destroy_bitmap(first);
}

struct GeneratorRun {
    bool ok;
    std::string report;  // what it wrote on stderr
    // The generator's output directory, workDir/out, which is kept apart from its sources.
    fs::path outputDir;
};

// Runs the generator on one picture source of the given text.
GeneratorRun runGenerator(const fs::path& workDir, const std::string& source) {
    fs::create_directories(workDir / "pictures");
    // The file is named test.pic, and every report line starts with that name. The temporary
    // stream closes at the end of this statement, so the text is on disk before the generator
    // runs.
    std::ofstream(workDir / "pictures" / "test.pic") << source;
    GeneratorRun run{false, "", workDir / "out"};
    ::testing::internal::CaptureStderr();
    // The generator fills this with the rows it made, and these tests do not look at them.
    std::vector<ManifestRow> made;
    run.ok = writePictures((workDir / "pictures").string(), run.outputDir.string(), made);
    // Capture ends on every path, because nothing between here and the CaptureStderr call returns
    // early.
    run.report = ::testing::internal::GetCapturedStderr();
    return run;
}

// Two 2x1 and 1x1 cells placed side by side make a 3x1 strip: 'a', mask, 'a'. "palette" resets the
// colours, so the same cells are painted again in the second sheet's colours.
TEST_F(AssetPicturesTest, GeneratorPaintsOneStripInEachPaletteWithExactColours) {
    GeneratorRun run = runGenerator(scratch + "/good",
                                    "# two cells, two palettes\n"
                                    "colour . mask\n"
                                    "colour a 10 20 30  # a comment after a command\n"
                                    "cell left 2 1\n"
                                    "a.\n"
                                    "cell right 1 1\n"
                                    "a\n"
                                    "sheet first.bmp\n"
                                    "palette\n"
                                    "colour . mask\n"
                                    "colour a 200 150 100\n"
                                    "sheet second.bmp\n");
    ASSERT_TRUE(run.ok) << run.report;
    EXPECT_EQ(run.report, "");
    // With no conversion the files load at their stored 24 bits rather than being reduced as the
    // fixture does, so exact channel values can be read.
    set_color_conversion(COLORCONV_NONE);
    struct Expected {
        const char* file;
        int red;
        int green;
        int blue;
    };
    for (const Expected& expected :
         {Expected{"first.bmp", 10, 20, 30}, Expected{"second.bmp", 200, 150, 100}}) {
        SCOPED_TRACE(expected.file);
        BITMAP* bitmap = load_bitmap((run.outputDir / expected.file).string().c_str(), nullptr);
        ASSERT_NE(bitmap, nullptr);
        ASSERT_EQ(bitmap_color_depth(bitmap), 24);
        EXPECT_EQ(bitmap->w, 3);
        EXPECT_EQ(bitmap->h, 1);
        // Columns 0 and 2 hold the 'a' pixels, and column 1 holds '.'.
        for (int x : {0, 2}) {
            int pixel = getpixel(bitmap, x, 0);
            EXPECT_EQ(getr24(pixel), expected.red);
            EXPECT_EQ(getg24(pixel), expected.green);
            EXPECT_EQ(getb24(pixel), expected.blue);
        }
        // The mask pixel is stored as magenta, the library's mask colour at 24 bits.
        EXPECT_EQ(getpixel(bitmap, 1, 0), makecol24(255, 0, 255));
        destroy_bitmap(bitmap);
    }
}

TEST_F(AssetPicturesTest, GeneratorRejectsABadSourceNamingItsLineAndWritesNothing) {
    struct BadSource {
        const char* source;
        const char* fault;  // what the report says after "test.pic:"
    };
    const BadSource kBadSources[] = {
        {"colour . mask\npicture a.bmp 3 2\n...\n..\n", "4: row is 2 wide, expected 3"},
        {"colour . mask\npicture a.bmp 2 2\n..\n.x\n", "4: 'x' at column 2 is not in the palette"},
        {"colour . mask\npicture a.bmp 2 3\n..\n..\n", "2: expected 3 rows, the file ends after 2"},
        {"colour . mask\npicture a.bmp 0 2\n", "2: width must be a whole number from 1 to 1024"},
        {"colour a 10 300 10\n", "1: green must be a whole number from 0 to 255, not '300'"},
        {"colour a 250 2 250\n", "1: this colour is the mask colour at 16 bits"},
        {"colour . mask\ncell a 1 1\n.\ncell b 1 2\n.\n.\nsheet a.bmp\n",
         "4: cell is 2 tall, the cells before it are 1"},
        {"colour . mask\ncell a 1 1\n.\n", "2: these cells are never written by a sheet"},
        {"colour . mask\npicture ../a.bmp 1 1\n.\n", "2: '../a.bmp' must be a .bmp path"},
        {"\ncolour . mask\npicture a.bmp 1 1\n.\npicture a.bmp 1 1\n.\n", "5: a.bmp is written at"},
        {"draw a.bmp\n", "1: unknown command 'draw'"},
    };
    // Each source gets its own numbered work directory, so no case sees files left by another.
    int run = 0;
    for (const BadSource& bad : kBadSources) {
        SCOPED_TRACE(bad.source);
        GeneratorRun result = runGenerator(scratch + "/bad" + std::to_string(run++), bad.source);
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.report.find(std::string("test.pic:") + bad.fault), std::string::npos)
            << result.report;
        // No source may leave a.bmp behind, because the generator writes nothing when any line
        // fails. Sources that never name a.bmp meet this check trivially.
        EXPECT_FALSE(fs::exists(result.outputDir / "a.bmp"));
    }
}

}  // namespace QUASARKIN_TEST_FILE
}  // namespace
