// The replay tool: the real start-up and frame loop with scripted input,
// written down frame by frame, the same every time.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fixture.h"

namespace fs = std::filesystem;

namespace {

std::string fileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::stringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) {
        result.push_back(line);
    }
    return result;
}

// Runs the tool in the working directory; returns its exit code.
int replay(const std::string& arguments) {
    std::string command = std::string(QUASARKIN_REPLAY) + " " + arguments + " 2>stderr.txt";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class ReplayTest : public GameTest {};

TEST_F(ReplayTest, SameArgumentsAndFilesGiveTheSameRecord) {
    std::ofstream("input.txt") << "3 ENTER\n4\n150 LEFT LCTRL\n200 JOYX=-95 JOY_FIRE\n";
    fs::create_directory("a");
    fs::create_directory("b");
    const std::string common = "--frames 240 --seed 7 --input input.txt --snap 0,130,239 ";
    ASSERT_EQ(replay(common + "--log a.jsonl --snap-dir a"), 0) << fileText("stderr.txt");
    ASSERT_EQ(replay(common + "--log b.jsonl --snap-dir b"), 0) << fileText("stderr.txt");

    EXPECT_EQ(lines(fileText("a.jsonl")).size(), 240u);
    EXPECT_EQ(fileText("a.jsonl"), fileText("b.jsonl"));
    for (const char* snap : {"0.bmp", "130.bmp", "239.bmp"}) {
        ASSERT_TRUE(fs::exists(fs::path("a") / snap)) << snap;
        EXPECT_EQ(fileText(std::string("a/") + snap), fileText(std::string("b/") + snap)) << snap;
    }
    EXPECT_FALSE(fs::exists("hi.dat"));  // read, never written
}

TEST_F(ReplayTest, RecordsTheFrameTheGameStateAndTheSoundsOfEachFrame) {
    std::ofstream("input.txt") << "2 ENTER\n3\n";
    ASSERT_EQ(replay("--frames 5 --input input.txt --log log.jsonl"), 0) << fileText("stderr.txt");
    std::vector<std::string> frames = lines(fileText("log.jsonl"));
    ASSERT_EQ(frames.size(), 5u);

    EXPECT_TRUE(contains(frames[0], "{\"frame\":0,\"mode\":\"attract\",\"running\":true"))
        << frames[0];
    EXPECT_TRUE(contains(frames[1], "\"attractCounter\":2")) << frames[1];
    EXPECT_TRUE(contains(frames[1], "\"sounds\":[]")) << frames[1];
    // Enter held from frame 2: the new game starts in that attract frame.
    EXPECT_TRUE(contains(frames[2], "\"mode\":\"attract\"")) << frames[2];
    EXPECT_TRUE(contains(frames[2], "\"attractMode\":false")) << frames[2];
    EXPECT_TRUE(contains(frames[2], "\"level\":1,\"ufosLeft\":30")) << frames[2];
    EXPECT_TRUE(contains(frames[2], "\"sounds\":[\"gameStart\"]")) << frames[2];
    EXPECT_TRUE(contains(frames[3], "\"mode\":\"betweenLives\"")) << frames[3];
    EXPECT_TRUE(contains(frames[4], "\"hiScore\":10000")) << frames[4];
}

TEST_F(ReplayTest, StopsWhenTheGameIsLeft) {
    std::ofstream("input.txt") << "10 Q\n";
    ASSERT_EQ(replay("--frames 100 --input input.txt --log log.jsonl"), 0)
        << fileText("stderr.txt");
    std::vector<std::string> frames = lines(fileText("log.jsonl"));
    ASSERT_EQ(frames.size(), 11u);
    EXPECT_TRUE(contains(frames[10], "\"running\":false")) << frames[10];
}

TEST_F(ReplayTest, AStartUpFailureEndsAsTheGameDoes) {
    fs::remove("font");
    EXPECT_EQ(replay("--frames 10"), 1);
    EXPECT_TRUE(contains(fileText("stderr.txt"), "Error 40: Graphic missing from library."))
        << fileText("stderr.txt");
}

TEST_F(ReplayTest, RejectsWhatItCannotUnderstand) {
    std::ofstream("input.txt") << "3 SPACE\n";
    std::ofstream("stick.txt") << "3 JOYX=left\n";
    std::ofstream("far.txt") << "3 JOYX=200\n";
    const char* bad[] = {"",
                         "--frames",
                         "--frames -3",
                         "--frames 5 --input input.txt",
                         "--frames 5 --input stick.txt",
                         "--frames 5 --input far.txt",
                         "--frames 5 --snap 3",
                         "--frames 5 --snap 3 --snap-dir no-such-folder",
                         "--frames 5 --bogus 1"};
    for (const char* arguments : bad) {
        EXPECT_EQ(replay(arguments), 2) << arguments;
    }
}

}  // namespace
