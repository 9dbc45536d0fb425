// The shared store of sprite bitmaps: one bitmap per path, counted until its last user
// gives it back.
#include <allegro.h>

#include <filesystem>
#include <string>
#include <vector>

#include "assets/sprite_library.h"
#include "fixture.h"
#include "platform/display.h"

namespace fs = std::filesystem;

namespace {
namespace QUASARKIN_TEST_FILE {

class SpriteLibraryTest : public GameTest {
  protected:
    // GameTest::SetUp runs first and installLibrary follows, so the library exists before
    // writePicture creates any bitmap; the art directory is relative to the working directory, and
    // each test saves its pictures into it.
    void SetUp() override {
        GameTest::SetUp();
        installLibrary();
        fs::create_directory("art");
    }

    // Listed bitmaps are destroyed before shutDown and before the base teardown runs.
    void TearDown() override {
        // Whatever a failed test left listed is given back here.
        for (BITMAP* bitmap : library.bitmaps) {
            destroy_bitmap(bitmap);
        }
        library.shutDown();
        GameTest::TearDown();
    }

    // A one-colour picture, saved the way the asset tool saves them.
    static void writePicture(const std::string& path, int red) {
        // The picture is 8 by 4 pixels, so the pixels the tests read, such as (3, 2) and (1, 1),
        // lie inside it.
        BITMAP* picture = create_bitmap(8, 4);
        clear_to_color(picture, makecol(red, 60, 90));
        // The palette is null, and the tests' pixel checks compare against makecol(red, 60, 90)
        // after loading, so the colour must come back unchanged at the library's depth.
        save_bmp(path.c_str(), picture, nullptr);
        destroy_bitmap(picture);
    }

    // Walks the parallel paths and useCounts lists and returns the count at the same index; a path
    // that is not listed gives 0, the same as an entry that has been removed.
    int useCountOf(const std::string& path) const {
        for (std::size_t i = 0; i < library.paths.size(); ++i) {
            if (library.paths[i] == path) {
                return library.useCounts[i];
            }
        }
        return 0;
    }

    // paths, bitmaps and useCounts are parallel lists: index i of each describes the same entry,
    // and the tests compare all three after every change.
    SpriteLibrary library;
};

// The first load reads the file and adds an entry with count 1. Each later load of the same path
// adds one to the count, and each release takes one off, until the third release removes the
// entry.
TEST_F(SpriteLibraryTest, SharesOneBitmapPerPathUntilTheLastUserReleasesIt) {
    writePicture("art/claw.bmp", 200);
    // The file is deleted right after this load, so the two later loads can only succeed by
    // returning the listed bitmap.
    BITMAP* first = library.load("art/claw.bmp");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(bitmap_color_depth(first), platform::kPictureDepth);
    EXPECT_EQ(getpixel(first, 3, 2), makecol(200, 60, 90));

    // The three claws share one bitmap; the file is not read again.
    fs::remove("art/claw.bmp");
    EXPECT_EQ(library.load("art/claw.bmp"), first);
    EXPECT_EQ(library.load("art/claw.bmp"), first);
    EXPECT_EQ(library.paths, std::vector<std::string>{"art/claw.bmp"});
    EXPECT_EQ(library.bitmaps, std::vector<BITMAP*>{first});
    EXPECT_EQ(library.useCounts, std::vector<int>{3});

    // Releases take the count from 3 to 2 and then to 1. At each step the entry stays listed, and
    // reading a pixel shows the bitmap can still be used.
    for (int stillUsing = 2; stillUsing >= 1; --stillUsing) {
        library.release(first);
        EXPECT_EQ(library.useCounts, std::vector<int>{stillUsing});
        EXPECT_EQ(library.bitmaps, std::vector<BITMAP*>{first});
        EXPECT_EQ(getpixel(first, 3, 2), makecol(200, 60, 90)) << "destroyed too early";
    }
    // This release drops the count from 1 to 0, so the path, the bitmap and the count go from all
    // three lists together.
    library.release(first);
    EXPECT_TRUE(library.paths.empty());
    EXPECT_TRUE(library.bitmaps.empty());
    EXPECT_TRUE(library.useCounts.empty());
}

TEST_F(SpriteLibraryTest, TreatsEverySpellingOfAPathAsItsOwnEntry) {
    writePicture("art/ufo1.bmp", 120);
    // On this file system "ART" is another name for "art": still another entry.
    fs::create_directory_symlink("art", "ART");
    // Paths are matched as strings with no normalising. These four strings name one file, yet they
    // give four entries, each with count 1 and its own bitmap.
    const std::vector<std::string> spellings = {"art/ufo1.bmp", "ART/ufo1.bmp", "./art/ufo1.bmp",
                                                "art//ufo1.bmp"};
    for (const std::string& path : spellings) {
        ASSERT_NE(library.load(path), nullptr) << path;
    }

    EXPECT_EQ(library.paths, spellings);
    EXPECT_EQ(library.useCounts, std::vector<int>(spellings.size(), 1));
    // Every pair of entries is compared, so no two spellings share a bitmap.
    for (std::size_t i = 0; i < spellings.size(); ++i) {
        for (std::size_t j = i + 1; j < spellings.size(); ++j) {
            EXPECT_NE(library.bitmaps[i], library.bitmaps[j]) << spellings[i] << spellings[j];
        }
    }
}

TEST_F(SpriteLibraryTest, MissingFileLeavesNoEntryAndIsTriedAgain) {
    writePicture("art/ufo1.bmp", 120);
    BITMAP* ufo = library.load("art/ufo1.bmp");

    // The file does not exist yet. The load returns null and leaves the lists exactly as they
    // were.
    EXPECT_EQ(library.load("art/ufobullet.bmp"), nullptr);
    EXPECT_EQ(library.paths, std::vector<std::string>{"art/ufo1.bmp"});
    EXPECT_EQ(library.bitmaps, std::vector<BITMAP*>{ufo});
    EXPECT_EQ(library.useCounts, std::vector<int>{1});

    writePicture("art/ufobullet.bmp", 40);
    // Once the file exists, the same path is read like a new one. Its count is 1, not 2, so the
    // failed attempt was never counted.
    BITMAP* bullet = library.load("art/ufobullet.bmp");
    ASSERT_NE(bullet, nullptr);
    EXPECT_EQ(getpixel(bullet, 0, 0), makecol(40, 60, 90));
    EXPECT_EQ(useCountOf("art/ufobullet.bmp"), 1);
}

TEST_F(SpriteLibraryTest, IgnoresReleaseOfNullAndOfBitmapsItDoesNotHold) {
    writePicture("art/ufo1.bmp", 120);
    BITMAP* ufo = library.load("art/ufo1.bmp");
    // This bitmap comes straight from Allegro and is never listed, so the library has no count for
    // it.
    BITMAP* icon = load_bitmap("art/ufo1.bmp", nullptr);  // same file, loaded outside
    ASSERT_NE(icon, nullptr);

    // A null pointer and an unlisted bitmap both leave the lists unchanged. The second release of
    // icon shows that a repeated release of a foreign bitmap is also ignored.
    library.release(nullptr);
    library.release(icon);
    library.release(icon);

    EXPECT_EQ(library.bitmaps, std::vector<BITMAP*>{ufo});
    EXPECT_EQ(library.useCounts, std::vector<int>{1});
    // The icon can still be read, so the library did not destroy it. The test frees it itself at
    // the end.
    EXPECT_EQ(getpixel(icon, 1, 1), makecol(120, 60, 90));
    EXPECT_EQ(getpixel(ufo, 1, 1), makecol(120, 60, 90));
    destroy_bitmap(icon);
}

TEST_F(SpriteLibraryTest, RemovingAMiddleEntryKeepsTheOthersTheirOrderAndCounts) {
    const std::vector<std::string> paths = {"art/ufo1.bmp", "art/ufo2.bmp", "art/ufo3.bmp",
                                            "art/claw.bmp"};
    // Load counts per path. Entry i ends with count loads[i], giving 2, 1, 3, 1, and the red
    // values are 0, 40, 80 and 120.
    const int loads[] = {2, 1, 3, 1};
    std::vector<BITMAP*> bitmaps;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        writePicture(paths[i], 40 * static_cast<int>(i));
        for (int n = 0; n < loads[i]; ++n) {
            BITMAP* bitmap = library.load(paths[i]);
            // Every load of one path returns the same pointer, so only the first one is kept.
            if (n == 0) {
                bitmaps.push_back(bitmap);
            }
        }
    }

    // The second entry has count 1, so one release removes it. The later entries each move down
    // one place and keep their counts.
    library.release(bitmaps[1]);

    EXPECT_EQ(library.paths, (std::vector<std::string>{paths[0], paths[2], paths[3]}));
    EXPECT_EQ(library.bitmaps, (std::vector<BITMAP*>{bitmaps[0], bitmaps[2], bitmaps[3]}));
    EXPECT_EQ(library.useCounts, (std::vector<int>{2, 3, 1}));
    // The later entries are still found where they moved to.
    EXPECT_EQ(library.load(paths[3]), bitmaps[3]);
    // Loading paths[3] and then paths[2] takes the counts from 2, 3, 1 to 2, 4, 2. Each load found
    // its entry at its new index.
    EXPECT_EQ(library.load(paths[2]), bitmaps[2]);
    EXPECT_EQ(library.useCounts, (std::vector<int>{2, 4, 2}));
    // The removed path is read again and goes to the end.
    BITMAP* reloaded = library.load(paths[1]);
    ASSERT_NE(reloaded, nullptr);
    // A path loaded again after removal is appended, not put back at its old index.
    EXPECT_EQ(library.paths.back(), paths[1]);
    EXPECT_EQ(library.useCounts.back(), 1);
}

}  // namespace QUASARKIN_TEST_FILE
}  // namespace
