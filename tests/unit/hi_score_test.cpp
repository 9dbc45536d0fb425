// The best score kept between runs in "hi.dat": what the reader accepts, what the
// writer leaves, and that a failed write never costs the old score.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "fixture.h"
#include "store/hi_score.h"

namespace fs = std::filesystem;

namespace {
namespace QUASARKIN_TEST_FILE {

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

std::string fileContent(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Root passes every permission check, so a test of permissions runs its part as
// an ordinary user (real and effective), keeping root as the saved user to come
// back to. Without root it does nothing: the permission bits apply already.
class AsOrdinaryUser {
  public:
    AsOrdinaryUser() {
        if (geteuid() == 0) {
            dropped = setresuid(kNobody, kNobody, 0) == 0;
            worked = dropped;
        }
    }
    ~AsOrdinaryUser() {
        if (dropped && setresuid(0, 0, 0) != 0) {
            std::abort();  // the rest of the run would test the wrong thing
        }
    }
    AsOrdinaryUser(const AsOrdinaryUser&) = delete;
    AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;

    bool worked = true;

  private:
    static constexpr uid_t kNobody = 65534;
    bool dropped = false;
};

class HiScoreTest : public GameTest {
  protected:
    void TearDown() override {
        // Modes a test set must not stop the scratch directory being removed.
        fs::permissions(".", fs::perms::owner_all);
        GameTest::TearDown();
    }

    // What start-up reads from the file as it stands.
    int hiScoreRead() {
        return readHiScore(0);  // 0: its start value when start-up reads the file
    }

    // Writes the hi-score as shutdown does and returns what "hi.dat" then holds.
    std::string hiDatAfterWriting(int hiScore) {
        writeHiScore(hiScore);
        return fileContent("hi.dat");
    }

    // Lets an ordinary user into the scratch directory, and write there when asked.
    void openScratchDirectory(bool writable) {
        fs::permissions(".", writable ? fs::perms::all
                                      : fs::perms::all & ~fs::perms::others_write &
                                            ~fs::perms::group_write & ~fs::perms::owner_write);
    }
};

TEST_F(HiScoreTest, ReadsTheNumberAtTheStartOfTheFile) {
    struct Case {
        const char* name;
        std::string content;
        int hiScore;
    };
    const std::string manyDigits(400, '7');
    const Case cases[] = {
        {"as written", "12345", 12345},
        {"with a line end", "250\n", 250},
        {"after white space", " \t\r\n\v\f 42", 42},
        {"with leading zeros", "000250", 250},
        {"with leading blanks and zeros", "  \n 0007", 7},
        {"zero", "0", 0},
        {"minus zero", "-0", 0},
        {"a thousand leading zeros", std::string(1000, '0') + "42", 42},
        {"plus sign", "+7", 7},
        {"negative", "-5", -5},
        {"largest", "2147483647", INT_MAX},
        {"smallest", "-2147483648", INT_MIN},
        {"followed by junk", "123abc", 123},
        {"followed by another number", "12 34", 12},
        {"in exponent form", "1e3", 1},
        {"after megabytes of blanks", std::string(3 << 20, ' ') + "77", 77},
        {"after megabytes of zeros", std::string(3 << 20, '0') + "77", 77},
        {"followed by megabytes of garbage", "31" + std::string(3 << 20, '\xA5'), 31},
        // No number: the hi-score keeps its start value.
        {"empty", "", 0},
        {"blank", " \n\t\n", 0},
        {"letters", "letters", 0},
        {"a sign alone", "-", 0},
        {"a sign apart from its digits", "- 5", 0},
        {"two signs", "+-5", 0},
        {"hexadecimal", "0x1F", 0},
        {"binary", std::string("\0\xff\x89PNG\r\n\x1a\n", 9), 0},
        {"one past the largest", "2147483648", 0},
        {"one past the smallest", "-2147483649", 0},
        {"a very long number", manyDigits, 0},
        {"a very long negative number", "-" + manyDigits, 0},
        {"megabytes of digits", std::string(3 << 20, '9'), 0},
        {"binary garbage with a digit inside", std::string("\x01\x80 9", 4), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("hi.dat", c.content);
        EXPECT_EQ(hiScoreRead(), c.hiScore);
    }
}

TEST_F(HiScoreTest, FileThatCannotBeReadCountsAsMissing) {
    EXPECT_EQ(hiScoreRead(), 10000) << "no file";

    fs::create_directory_symlink("nowhere", "hi.dat");
    EXPECT_EQ(hiScoreRead(), 10000) << "a link to nothing";
    fs::remove("hi.dat");

    fs::create_directory("hi.dat");
    EXPECT_EQ(hiScoreRead(), 10000) << "a directory";
    fs::remove("hi.dat");

    // Opening a pipe for reading would wait for a writer.
    ASSERT_EQ(mkfifo("hi.dat", 0600), 0);
    EXPECT_EQ(hiScoreRead(), 10000) << "a pipe";
    EXPECT_EQ(hiDatAfterWriting(300), "300") << "a pipe gives way to the file";
}

// The reader looks at the first 16 MiB: a number that ends within them is read,
// one that does not counts as none, however large the file.
TEST_F(HiScoreTest, ReadingAHugeFileStopsAtItsLimit) {
    constexpr std::size_t kLimit = 16 << 20;
    struct Case {
        const char* name;
        std::size_t blanks;
        int hiScore;
    };
    const Case cases[] = {
        {"number ending at the limit", kLimit - 2, 77},
        {"number ending a byte past the limit", kLimit - 1, 0},
        {"blanks past the limit", 2 * kLimit, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("hi.dat", std::string(c.blanks, ' ') + "77");
        EXPECT_EQ(hiScoreRead(), c.hiScore);
    }
}

TEST_F(HiScoreTest, FileWithoutReadPermissionCountsAsMissing) {
    writeFile("hi.dat", "250");
    fs::permissions("hi.dat", fs::perms::owner_write);
    openScratchDirectory(false);

    AsOrdinaryUser user;
    if (!user.worked) {
        GTEST_SKIP() << "cannot leave root here";
    }
    EXPECT_EQ(hiScoreRead(), 10000);
}

TEST_F(HiScoreTest, WritesTheNumberAloneInDecimal) {
    struct Case {
        int hiScore;
        const char* content;
    };
    const Case cases[] = {
        {10000, "10000"},         {250, "250"}, {0, "0"}, {-5, "-5"}, {INT_MAX, "2147483647"},
        {INT_MIN, "-2147483648"},
    };
    writeFile("hi.dat", "  0000123456789 and more\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        EXPECT_EQ(hiDatAfterWriting(c.hiScore), c.content);
        EXPECT_EQ(hiScoreRead(), c.hiScore);
    }
    EXPECT_FALSE(fs::exists("hi.dat.new"));
}

TEST_F(HiScoreTest, WritingCreatesAMissingFile) {
    int read = hiScoreRead();
    EXPECT_EQ(read, 10000);
    EXPECT_EQ(hiDatAfterWriting(read), "10000");
}

TEST_F(HiScoreTest, ReplacingTheFileKeepsItsPermissions) {
    writeFile("hi.dat", "250");
    const fs::perms shared = fs::perms::owner_read | fs::perms::owner_write |
                             fs::perms::group_read | fs::perms::group_write;
    fs::permissions("hi.dat", shared);

    EXPECT_EQ(hiDatAfterWriting(300), "300");
    EXPECT_EQ(fs::status("hi.dat").permissions(), shared);
}

TEST_F(HiScoreTest, NewFileThatCannotBeMadeLeavesTheOldOne) {
    writeFile("hi.dat", "250\n");
    fs::create_directory("hi.dat.new");

    EXPECT_EQ(hiDatAfterWriting(9999), "250\n");
}

TEST_F(HiScoreTest, LeftoverNewFileIsReplacedAndALinkThereIsNotFollowed) {
    writeFile("elsewhere", "keep");
    fs::create_symlink("elsewhere", "hi.dat.new");

    EXPECT_EQ(hiDatAfterWriting(300), "300");
    EXPECT_EQ(fileContent("elsewhere"), "keep");
    EXPECT_FALSE(fs::exists("hi.dat.new"));
}

TEST_F(HiScoreTest, DirectoryInThePlaceOfTheFileStaysAndNothingIsLeftBeside) {
    fs::create_directory("hi.dat");

    writeHiScore(9999);

    EXPECT_TRUE(fs::is_directory("hi.dat"));
    EXPECT_FALSE(fs::exists("hi.dat.new"));
}

TEST_F(HiScoreTest, WriteThatFailsHalfwayLeavesTheOldFile) {
    writeFile("hi.dat", "250");
    // The disk takes two bytes of the new file and refuses the rest.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previousAction = {};
    sigaction(SIGXFSZ, &ignore, &previousAction);
    rlimit previousLimit = {};
    getrlimit(RLIMIT_FSIZE, &previousLimit);
    rlimit twoBytes = previousLimit;
    twoBytes.rlim_cur = 2;
    setrlimit(RLIMIT_FSIZE, &twoBytes);

    writeHiScore(123456);

    setrlimit(RLIMIT_FSIZE, &previousLimit);
    sigaction(SIGXFSZ, &previousAction, nullptr);
    EXPECT_EQ(fileContent("hi.dat"), "250");
    EXPECT_FALSE(fs::exists("hi.dat.new"));
}

TEST_F(HiScoreTest, NoFileInADirectoryThatCannotBeWrittenStaysNone) {
    openScratchDirectory(false);

    AsOrdinaryUser user;
    if (!user.worked) {
        GTEST_SKIP() << "cannot leave root here";
    }
    EXPECT_EQ(hiScoreRead(), 10000);
    writeHiScore(9999);
    EXPECT_FALSE(fs::exists("hi.dat"));
    EXPECT_FALSE(fs::exists("hi.dat.new"));
}

TEST_F(HiScoreTest, AFileThatCannotBeReplacedWholeKeepsItsScore) {
    struct Case {
        const char* name;
        fs::perms file;
        bool directoryWritable;
        const char* after;
    };
    const fs::perms readOnly =
        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    const Case cases[] = {
        // Renaming needs only the directory: the file's own "no" must still hold.
        {"a read-only file in a writable directory", readOnly, true, "250\n"},
        // No room for the new file beside it: the old one is never cut open.
        {"a writable file in a read-only directory", fs::perms::all, false, "250\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::permissions(".", fs::perms::owner_all);
        fs::remove("hi.dat");
        writeFile("hi.dat", "250\n");
        fs::permissions("hi.dat", c.file);
        openScratchDirectory(c.directoryWritable);

        AsOrdinaryUser user;
        if (!user.worked) {
            GTEST_SKIP() << "cannot leave root here";
        }
        EXPECT_EQ(hiScoreRead(), 250);
        EXPECT_EQ(hiDatAfterWriting(9999), c.after);
    }
}

}  // namespace QUASARKIN_TEST_FILE
}  // namespace
