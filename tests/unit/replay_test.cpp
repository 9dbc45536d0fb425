// The replay tool: the real start-up and frame loop with scripted input,
// written down frame by frame, the same every time.
#include <allegro.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "assets/asset_manifest.h"
#include "assets/font_set.h"
#include "drawing.h"
#include "field/starship.h"
#include "field/ufo.h"
#include "fixture.h"
#include "json_value.h"
#include "state/game_state.h"

namespace fs = std::filesystem;

namespace {
namespace QUASARKIN_TEST_FILE {

// Splits at newlines with getline, so "a\nb\n" gives {"a", "b"}: a final newline adds no empty
// line, a last line without one is still kept, and empty text gives no lines.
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
    // QUASARKIN_REPLAY is the tool's path; the arguments go in unquoted, so the shell splits them
    // into words. Each call overwrites stderr.txt in the working directory, so the failure
    // messages the tests print always belong to the latest run.
    std::string command = std::string(QUASARKIN_REPLAY) + " " + arguments + " 2>stderr.txt";
    int status = std::system(command.c_str());
    // std::system returns a wait status, not the exit code; a run killed by a signal maps to -1,
    // which never equals the 0, 1 or 2 the tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An empty part is found in any text, so it always counts as contained.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class ReplayTest : public GameTest {};

// The log holds one JSON record per line, so the vector's index is the frame number the tests use
// everywhere below.
std::vector<JsonValue> readLog(const std::string& path) {
    std::vector<JsonValue> frames;
    for (const std::string& line : lines(fileText(path))) {
        frames.push_back(parseJson(line));
    }
    return frames;
}

// The tests compare this with "attract", "betweenLives", "play" and "paused".
std::string mode(const JsonValue& frame) {
    return frame["mode"].text;
}

int lives(const JsonValue& frame) {
    return frame["starship"]["lives"].asInt();
}

int explosionTimer(const JsonValue& frame) {
    return frame["starship"]["explosionTimer"].asInt();
}

// A box of the field as the log places it.
struct Box {
    int x;
    int y;
    int width;
    int height;

    bool holds(int px, int py) const {
        return px >= x && px < x + width && py >= y && py < y + height;
    }
    bool meets(const Box& other) const {
        return x < other.x + other.width && other.x < x + width && y < other.y + other.height &&
               other.y < y + height;
    }
};

// Everything the frame drew over the backdrop: shots, the ship, UFOs in flight
// or exploding, bullets and claws in flight.
std::vector<Box> fieldBoxes(const JsonValue& frame) {
    std::vector<Box> boxes;
    const JsonValue& ship = frame["starship"];
    // The ship is pushed first and always, exploding or not; clearestPlayFrame relies on boxes[0]
    // being the ship.
    boxes.push_back({ship["x"].asInt(), ship["y"].asInt(), 32, 32});
    for (const JsonValue& shot : frame["shots"].items) {
        if (shot["active"].flag) {
            boxes.push_back({shot["x"].asInt(), shot["y"].asInt(), 32, 36});
        }
    }
    for (const JsonValue& ufo : frame["ufos"].items) {
        if (ufo["active"].flag || ufo["exploding"].flag) {
            boxes.push_back({ufo["x"].asInt(), ufo["y"].asInt(), 32, 32});
        }
        // Bullets are listed under each UFO and are taken whether or not their UFO is still
        // active, so bullets of a destroyed UFO still count as drawn.
        for (const JsonValue& bullet : ufo["bullets"].items) {
            if (bullet["active"].flag) {
                boxes.push_back({bullet["x"].asInt(), bullet["y"].asInt(), 8, 8});
            }
        }
    }
    for (const JsonValue& claw : frame["claws"].items) {
        if (claw["active"].flag) {
            boxes.push_back({claw["x"].asInt(), claw["y"].asInt(), 32, 32});
        }
    }
    return boxes;
}

// True when any box holds the point; an empty list covers nothing.
bool covered(const std::vector<Box>& boxes, int x, int y) {
    for (const Box& box : boxes) {
        if (box.holds(x, y)) {
            return true;
        }
    }
    return false;
}

// The frames of one whole game, found in the log by its rules.
struct GameFrames {
    // Each stays -1 until the walk finds its frame; -1 therefore means the log never reached it.
    long ready = -1;     // a frame in the middle of the opening "READY!"
    long play = -1;      // a play frame with the ship clear of everything else
    long gameOver = -1;  // a frame in the middle of "GAME OVER."
    long backToAttract = -1;
};

// A whole game with scripted input: Enter in frame 5, a shot in frame 140.
class WholeGameReplayTest : public GameTest {
  protected:
    // Ends in a space so options can be appended. TheLogHoldsEachRecordsFields appends a second
    // --frames and expects 142 lines, so it relies on the later value taking effect.
    static constexpr const char* kArguments = "--frames 2400 --seed 3 --input input.txt ";

    void SetUp() override {
        GameTest::SetUp();
        // Each line names a frame and the keys held from it on; a line with only a number lets
        // everything go. Enter is held in frame 5 only and Left Control in frame 140 only.
        std::ofstream("input.txt") << "5 ENTER\n6\n140 LCTRL\n141\n";
    }

    // Walks the log and checks the order of the modes, lives and counters of a
    // game from the new game event to the first attract frame after its end.
    GameFrames checkWholeGame(const std::vector<JsonValue>& log) {
        GameFrames found;
        // Frames 0 to 4 are plain attract frames whose counter is the frame number plus one.
        for (long f = 0; f < 5; ++f) {
            EXPECT_EQ(mode(log[f]), "attract") << f;
            EXPECT_EQ(log[f]["attractCounter"].asInt(), f + 1) << f;
        }
        // The start frame is still an attract frame; its counter leaves it at 1.
        EXPECT_EQ(mode(log[5]), "attract");
        // The log's mode is still "attract" in the start frame, but its attractMode flag has
        // already dropped and the lives stand at 4.
        EXPECT_FALSE(log[5]["attractMode"].flag);
        EXPECT_EQ(log[5]["attractCounter"].asInt(), 1);
        EXPECT_EQ(lives(log[5]), 4);
        EXPECT_EQ(explosionTimer(log[5]), -1);

        // Frame 6 is the first between-lives frame.
        long f = 6;
        int shipsPlayed = 0;
        // Each pass covers one ship: 126 message frames counting 1 to 126, then a re-entry frame
        // with counter 0 and one life fewer. With 4, 3 or 2 lives the message is "READY!" followed
        // by play; with 1 life it is "GAME OVER.", its re-entry turns attractMode back on, and the
        // loop stops there.
        for (int shipLives = 4; shipLives >= 1; --shipLives) {
            SCOPED_TRACE("message with " + std::to_string(shipLives) + " lives, from frame " +
                         std::to_string(f));
            for (int shown = 1; shown <= 126; ++shown, ++f) {
                const JsonValue& frame = log.at(static_cast<std::size_t>(f));
                EXPECT_EQ(mode(frame), "betweenLives") << f;
                EXPECT_EQ(frame["messageCounter"].asInt(), shown) << f;
                EXPECT_EQ(lives(frame), shipLives) << f;
                // Frame 63 of 126 is the middle of the message. found.ready is overwritten for
                // each of the three ships, so the READY kept is the one before the last ship.
                if (shown == 63) {
                    (shipLives > 1 ? found.ready : found.gameOver) = f;
                }
            }
            const JsonValue& reentry = log.at(static_cast<std::size_t>(f));
            EXPECT_EQ(mode(reentry), "betweenLives") << f;
            EXPECT_EQ(reentry["messageCounter"].asInt(), 0) << f;
            EXPECT_EQ(lives(reentry), shipLives - 1) << f;
            // Play always begins with the explosion timer at 0 in the re-entry frame.
            EXPECT_EQ(explosionTimer(reentry), 0) << f;
            EXPECT_EQ(reentry["attractMode"].flag, shipLives == 1) << f;
            ++f;
            if (shipLives == 1) {
                break;
            }
            // Play until the ship's explosion has run its 32 frames.
            long first = f;
            // Play lasts while the timer is 0 or more; reaching the end of the log here means no
            // ship was lost inside the 2400 frames.
            while (f < static_cast<long>(log.size()) && mode(log[f]) == "play" &&
                   explosionTimer(log[f]) >= 0) {
                EXPECT_EQ(lives(log[f]), shipLives - 1) << f;
                ++f;
            }
            if (f >= static_cast<long>(log.size())) {
                ADD_FAILURE() << "the ship was never lost";
                return found;
            }
            // The frame that ends play is still a play frame with the timer at -1, and the 32
            // frames before it must show the timer counting 0 to 31 in order.
            EXPECT_EQ(mode(log[f]), "play") << f;
            EXPECT_EQ(explosionTimer(log[f]), -1) << f;
            EXPECT_GE(f - first, 32);
            for (int t = 0; t <= 31; ++t) {
                EXPECT_EQ(explosionTimer(log[f - 32 + t]), t) << f - 32 + t;
            }
            if (found.play < 0) {
                // Only the first ship's play is searched. Starting at first + 1 keeps the frame
                // before the choice a play frame, whose bonus checkPlayFrame reads; stopping at f
                // - 32 leaves out the explosion.
                found.play = clearestPlayFrame(log, first + 1, f - 32);
            }
            ++shipsPlayed;
            // Skips the frame with the timer at -1, so the next pass starts on the first
            // between-lives frame.
            ++f;
        }
        // Three ships play, since the pass with 1 life breaks out before any play.
        EXPECT_EQ(shipsPlayed, 3);
        // Game over: attract frames again, the sequence resuming at 1.
        found.backToAttract = f;
        for (int counter = 2; counter < 12; ++counter, ++f) {
            EXPECT_EQ(mode(log.at(static_cast<std::size_t>(f))), "attract") << f;
            EXPECT_TRUE(log[f]["attractMode"].flag) << f;
            EXPECT_EQ(log[f]["attractCounter"].asInt(), counter) << f;
        }
        return found;
    }

    // The play frame with the most UFOs and bullets on the field and nothing
    // over the ship, which is not exploding.
    static long clearestPlayFrame(const std::vector<JsonValue>& log, long from, long to) {
        // Scores each frame 4 per active UFO plus 1 per active bullet, counting only frames where
        // the ship is not exploding and its box meets no other box. With 2 UFOs and 3 bullets the
        // score is 11. The strict comparison keeps the earliest of equal frames; if no frame
        // scores above 0, `from` is returned.
        long best = from;
        int most = 0;
        for (long f = from; f < to; ++f) {
            std::vector<Box> boxes = fieldBoxes(log[f]);
            bool shipClear = !log[f]["starship"]["exploding"].flag;
            for (std::size_t i = 1; i < boxes.size(); ++i) {
                shipClear = shipClear && !boxes[0].meets(boxes[i]);
            }
            int inFlight = 0;
            for (const JsonValue& ufo : log[f]["ufos"].items) {
                inFlight += 4 * ufo["active"].flag;
                for (const JsonValue& bullet : ufo["bullets"].items) {
                    inFlight += bullet["active"].flag;
                }
            }
            if (shipClear && inFlight > most) {
                best = f;
                most = inFlight;
            }
        }
        return best;
    }

    // The tool writes snapshots to snaps/<frame>.bmp. A missing file is reported and nullptr
    // returned; the caller owns the bitmap and must destroy it.
    static BITMAP* snapshot(long frame) {
        std::string path = "snaps/" + std::to_string(frame) + ".bmp";
        BITMAP* picture = load_bitmap(path.c_str(), nullptr);
        EXPECT_NE(picture, nullptr) << path;
        return picture;
    }

    // The panel's bonus comes in separately because it can differ from the logged one.
    // checkMessageFrame passes the logged bonus and false; checkPlayFrame passes the previous
    // frame's bonus and true.
    static PanelShown panelOf(const JsonValue& frame, int bonusShown, bool bonusLines) {
        const JsonValue& ship = frame["starship"];
        return {ship["score"].asInt(),
                ship["lives"].asInt(),
                frame["hiScore"].asInt(),
                frame["level"].asInt(),
                frame["ufosLeft"].asInt(),
                bonusShown,
                bonusLines};
    }

    // The between-lives message alone in the play field, beside the side panel.
    void checkMessageFrame(const std::vector<JsonValue>& log, long f, const char* text, int x) {
        SCOPED_TRACE(text);
        BITMAP* picture = snapshot(f);
        ASSERT_NE(picture, nullptr);
        // The field is 448 pixels wide and the message sits on row 224. Everything above it,
        // everything from row 240 to the bottom at 480, and the stretch left of the text in its 16
        // rows must be black.
        EXPECT_TRUE(showsText(picture, game.fontSet.yellow, text, x, 224));
        EXPECT_TRUE(isBlack(picture, 0, 0, 448, 224));
        EXPECT_TRUE(isBlack(picture, 0, 240, 448, 240));
        EXPECT_TRUE(isBlack(picture, 0, 224, x, 16));
        const JsonValue& frame = log[static_cast<std::size_t>(f)];
        EXPECT_TRUE(showsSidePanel(picture, panelOf(frame, frame["bonus"].asInt(), false)));
        destroy_bitmap(picture);
    }

    // The backdrop, the ship and the UFOs in flight where the log puts them.
    void checkPlayFrame(const std::vector<JsonValue>& log, long f) {
        BITMAP* picture = snapshot(f);
        ASSERT_NE(picture, nullptr);
        const JsonValue& frame = log[static_cast<std::size_t>(f)];
        std::vector<Box> boxes = fieldBoxes(frame);

        const JsonValue& ship = frame["starship"];
        // Two engine frames share each image: engineFrame 1 picks frames[0], 2 and 3 pick
        // frames[1].
        BITMAP* shipImage = game.starship.frames[ship["engineFrame"].asInt() / 2];
        EXPECT_TRUE(
            showsSpriteOver(picture, shipImage, ship["x"].asInt(), ship["y"].asInt(), 32, 32));

        // Each logged line row starts a band two pixels high, clipped at row 480. Every pixel
        // across the field that no box covers must have the line colour, and column 448, the first
        // past the field, must not. Five lines give 10 rows; at least 8 are required.
        int lineColour = makecol(180, 0, 0);
        int lineRowsSeen = 0;
        for (const JsonValue& line : frame["horizonLines"].items) {
            for (int row = line.asInt(); row < line.asInt() + 2 && row < 480; ++row) {
                ++lineRowsSeen;
                for (int x = 0; x < 448; ++x) {
                    if (!covered(boxes, x, row)) {
                        ASSERT_EQ(getpixel(picture, x, row), lineColour) << "line row " << row;
                    }
                }
                EXPECT_NE(getpixel(picture, 448, row), lineColour) << "line row " << row;
            }
        }
        EXPECT_GE(lineRowsSeen, 8);

        const std::vector<JsonValue>& stars = frame["stars"].items;
        ASSERT_EQ(stars.size(), 30u);
        for (std::size_t i = 0; i < stars.size(); ++i) {
            // The log keeps stars at half resolution, and each is drawn as two diagonal pixels: a
            // star at 10, 5 is checked at 20, 10 and 21, 11.
            int x = 2 * stars[i]["x"].asInt();
            int y = 2 * stars[i]["y"].asInt();
            // A star is skipped if a box covers either pixel or a later star has the same
            // position.
            bool drawnOver = covered(boxes, x, y) || covered(boxes, x + 1, y + 1);
            for (std::size_t later = i + 1; later < stars.size(); ++later) {
                drawnOver = drawnOver || (stars[later]["x"].asInt() == stars[i]["x"].asInt() &&
                                          stars[later]["y"].asInt() == stars[i]["y"].asInt());
            }
            if (!drawnOver) {
                int colour = stars[i]["colour"].asInt();
                EXPECT_EQ(getpixel(picture, x, y), colour) << "star " << i;
                EXPECT_EQ(getpixel(picture, x + 1, y + 1), colour) << "star " << i;
            }
        }

        int ufosSeen = 0;
        for (const JsonValue& ufo : frame["ufos"].items) {
            // A UFO is checked only if active and meeting no other box. A box counts as its own
            // when it has the same corner and width 32.
            Box box{ufo["x"].asInt(), ufo["y"].asInt(), 32, 32};
            bool alone = true;
            for (const Box& other : boxes) {
                bool itself = other.x == box.x && other.y == box.y && other.width == 32;
                alone = alone && (itself || !box.meets(other));
            }
            if (ufo["active"].flag && alone) {
                // The images come from the first UFO's frames, two animation frames to an image.
                BITMAP* image = game.ufos[0].frames[ufo["animFrame"].asInt() / 2];
                EXPECT_TRUE(showsSpriteOver(picture, image, box.x, box.y, 32, 32))
                    << "UFO at " << box.x << ", " << box.y;
                ++ufosSeen;
            }
        }
        EXPECT_GE(ufosSeen, 1);

        // The panel shows the bonus as it stood before this frame's countdown step.
        int bonusBefore = log[static_cast<std::size_t>(f - 1)]["bonus"].asInt();
        // The panel's bonus lags by one frame, so the previous log record supplies it.
        EXPECT_TRUE(showsSidePanel(picture, panelOf(frame, bonusBefore, true)));
        destroy_bitmap(picture);
    }
};

TEST_F(WholeGameReplayTest, PlaysThreeShipsFromReadyToGameOverAndBackToAttract) {
    // The first run only logs; the walk then finds which frames to photograph.
    ASSERT_EQ(replay(std::string(kArguments) + "--log log.jsonl"), 0) << fileText("stderr.txt");
    std::vector<JsonValue> log = readLog("log.jsonl");
    ASSERT_EQ(log.size(), 2400u);
    GameFrames frames = checkWholeGame(log);
    ASSERT_GT(frames.backToAttract, 0);

    // The same run again, with pictures of the frames the walk found.
    fs::create_directory("snaps");
    // The second run has the same arguments and input, so it plays the same frames, and the
    // indices from the first log name the same moments in the snapshots.
    std::string snaps = "1," + std::to_string(frames.ready) + "," + std::to_string(frames.play) +
                        "," + std::to_string(frames.gameOver) + "," +
                        std::to_string(frames.backToAttract);
    ASSERT_EQ(replay(std::string(kArguments) + "--snap " + snaps + " --snap-dir snaps"), 0)
        << fileText("stderr.txt");

    // Loads what the snapshots are compared against: the fonts, the ship and UFO images.
    startGame();  // the sheets and pictures the snapshots are checked against
    // "READY!" starts at x 176 and "GAME OVER." at x 144, both on the message row.
    checkMessageFrame(log, frames.ready, "READY!", 176);
    checkMessageFrame(log, frames.gameOver, "GAME OVER.", 144);
    {
        SCOPED_TRACE("play frame " + std::to_string(frames.play));
        checkPlayFrame(log, frames.play);
    }
    // After the game over the sequence shows its picture of counter 1 again,
    // as it did in the run's second frame; no side panel.
    std::string backToAttract = "snaps/" + std::to_string(frames.backToAttract) + ".bmp";
    // Byte-for-byte the same file as frame 1's; both frames log attract counter 2.
    EXPECT_EQ(fileText(backToAttract), fileText("snaps/1.bmp"));
    BITMAP* attract = snapshot(frames.backToAttract);
    ASSERT_NE(attract, nullptr);
    // Column 448, row 0, must not have the panel colour; that tells the side panel is not drawn.
    EXPECT_NE(getpixel(attract, 448, 0), makecol(63, 0, 127));
    destroy_bitmap(attract);
}

TEST_F(WholeGameReplayTest, TheLogHoldsEachRecordsFields) {
    ASSERT_EQ(replay(std::string(kArguments) + "--frames 142 --log log.jsonl"), 0)
        << fileText("stderr.txt");
    std::vector<std::string> text = lines(fileText("log.jsonl"));
    ASSERT_EQ(text.size(), 142u);

    // The first play frame: 5 attract frames, the start, 126 of "READY!", the re-entry.
    JsonValue first = parseJson(text[133]);
    EXPECT_EQ(mode(first), "play");
    EXPECT_EQ(lives(first), 3);
    const JsonValue& ship = first["starship"];
    EXPECT_EQ(ship["x"].asInt(), 304);
    EXPECT_EQ(ship["y"].asInt(), 440);
    EXPECT_EQ(ship["engineFrame"].asInt(), 1);
    std::vector<int> lineRows;
    for (const JsonValue& row : first["horizonLines"].items) {
        lineRows.push_back(row.asInt());
    }
    EXPECT_EQ(lineRows, (std::vector<int>{282, 302, 324, 364, 428}));
    // The record lists every slot: 8 UFOs with 3 bullets each and 3 claws, active or not.
    EXPECT_EQ(first["ufos"].items.size(), 8u);
    EXPECT_EQ(first["ufos"][0]["bullets"].items.size(), 3u);
    EXPECT_EQ(first["claws"].items.size(), 3u);
    EXPECT_EQ(first["level"].asInt(), 1);
    // The clock ran on through the attract sequence: the first step comes at once.
    EXPECT_EQ(first["bonus"].asInt(), 59);

    // The stars stood still through the attract and between-lives frames and
    // climb one row in the first play frame.
    JsonValue before = parseJson(text[132]);
    JsonValue atStart = parseJson(text[0]);
    for (std::size_t i = 0; i < 30; ++i) {
        const JsonValue& star = before["stars"][i];
        EXPECT_EQ(star["y"].asInt(), atStart["stars"][i]["y"].asInt()) << "star " << i;
        // A star climbs one row per play frame and wraps from row 0 to 139: y 0 becomes 139, y 50
        // becomes 49. Frame 132 still matches frame 0, so nothing moved before play.
        int climbed = star["y"].asInt() == 0 ? 139 : star["y"].asInt() - 1;
        EXPECT_EQ(first["stars"][i]["y"].asInt(), climbed) << "star " << i;
    }

    // Left Control held from frame 140: a shot in slot 0, moved once, band 3.
    JsonValue fired = parseJson(text[140]);
    const JsonValue& shot = fired["shots"][0];
    EXPECT_TRUE(shot["active"].flag);
    EXPECT_EQ(shot["x"].asInt(), fired["starship"]["x"].asInt());
    // The shot moves 8 rows a frame, from 424 here to 416 in the next frame. The fire latch drops
    // in frame 141, when the input lets Left Control go.
    EXPECT_EQ(shot["y"].asInt(), 424);
    EXPECT_EQ(shot["band"].asInt(), 3);
    EXPECT_FALSE(fired["shots"][1]["active"].flag);
    EXPECT_TRUE(fired["fireLatch"].flag);
    ASSERT_EQ(fired["sounds"].items.size(), 1u);
    EXPECT_EQ(fired["sounds"][0].text, "laser");
    JsonValue next = parseJson(text[141]);
    EXPECT_EQ(next["shots"][0]["y"].asInt(), 416);
    EXPECT_FALSE(next["fireLatch"].flag);
}

TEST_F(ReplayTest, SameArgumentsAndFilesGiveTheSameRecord) {
    // Keys and the stick together, so both kinds of input are part of what must repeat.
    std::ofstream("input.txt") << "3 ENTER\n4\n150 LEFT LCTRL\n200 JOYX=-95 JOY_FIRE\n";
    fs::create_directory("a");
    fs::create_directory("b");
    const std::string common = "--frames 240 --seed 7 --input input.txt --snap 0,130,239 ";
    ASSERT_EQ(replay(common + "--log a.jsonl --snap-dir a"), 0) << fileText("stderr.txt");
    ASSERT_EQ(replay(common + "--log b.jsonl --snap-dir b"), 0) << fileText("stderr.txt");

    EXPECT_EQ(lines(fileText("a.jsonl")).size(), 240u);
    // Two runs differ only in where they write; the whole log text and each snapshot's bytes must
    // match.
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

    // These substring checks depend on the record's field order: frame, mode, then running.
    EXPECT_TRUE(contains(frames[0], "{\"frame\":0,\"mode\":\"attract\",\"running\":true"))
        << frames[0];
    EXPECT_TRUE(contains(frames[1], "\"attractCounter\":2")) << frames[1];
    EXPECT_TRUE(contains(frames[1], "\"sounds\":[]")) << frames[1];
    // Enter held from frame 2: the new game starts in that attract frame.
    EXPECT_TRUE(contains(frames[2], "\"mode\":\"attract\"")) << frames[2];
    // In the start frame the mode still reads attract while the flag has already dropped, the
    // level and UFO count are set, and only the start sound plays.
    EXPECT_TRUE(contains(frames[2], "\"attractMode\":false")) << frames[2];
    EXPECT_TRUE(contains(frames[2], "\"level\":1,\"ufosLeft\":30")) << frames[2];
    EXPECT_TRUE(contains(frames[2], "\"sounds\":[\"gameStart\"]")) << frames[2];
    EXPECT_TRUE(contains(frames[3], "\"mode\":\"betweenLives\"")) << frames[3];
    EXPECT_TRUE(contains(frames[4], "\"hiScore\":10000")) << frames[4];
}

// The same run with and without a pause of 120 frames (2 s on the replay's
// clock) from frame 300: the paused frames log the state as the frame before
// them left it, and every frame after the pause logs what the run without it
// logged, with the bonus clock 2 s later and the background loop started again.
TEST_F(ReplayTest, APausedStretchLeavesTheGameStateAsItWas) {
    constexpr long kPausedAt = 300;
    constexpr long kPausedFrames = 120;
    constexpr long kFrames = 700;
    constexpr int kPausedMs = 2000;
    struct Change {
        long frame;
        std::string held;
    };
    // Each change names a frame and the keys held from it on; an empty held string lets everything
    // go.
    const std::vector<Change> play = {{3, "ENTER"},
                                      {4, ""},
                                      {150, "LEFT LCTRL"},
                                      {190, "RIGHT"},
                                      {240, "LCTRL"},
                                      {241, ""},
                                      {290, "LEFT LCTRL"},
                                      {330, "RIGHT LCTRL"},
                                      {420, "JOYX=-95"},
                                      {480, "JOY_FIRE JOYX=60"},
                                      {560, ""}};
    std::ofstream plain("plain.txt");
    std::ofstream paused("paused.txt");
    std::string heldAtPause;
    // paused.txt copies every change up to frame 300 and remembers what is held there, the change
    // at 290: "LEFT LCTRL".
    for (const Change& change : play) {
        plain << change.frame << ' ' << change.held << '\n';
        if (change.frame <= kPausedAt) {
            heldAtPause = change.held;
            paused << change.frame << ' ' << change.held << '\n';
        }
    }
    // P pressed, let go, pressed again to resume, each over what play holds.
    paused << kPausedAt << " P " << heldAtPause << '\n'
           << kPausedAt + 1 << ' ' << heldAtPause << '\n'
           << kPausedAt + kPausedFrames << " P " << heldAtPause << '\n'
           << kPausedAt + kPausedFrames + 1 << ' ' << heldAtPause << '\n';
    for (const Change& change : play) {
        if (change.frame > kPausedAt) {
            // Later changes move by the pause: the change at 330 lands at 450.
            paused << change.frame + kPausedFrames << ' ' << change.held << '\n';
        }
    }
    // Closing flushes both files before the tool reads them.
    plain.close();
    paused.close();
    const std::string common = "--seed 5 --frames ";
    ASSERT_EQ(replay(common + std::to_string(kFrames) + " --input plain.txt --log plain.jsonl"), 0)
        << fileText("stderr.txt");
    ASSERT_EQ(replay(common + std::to_string(kFrames + kPausedFrames) +
                     " --input paused.txt --log paused.jsonl"),
              0)
        << fileText("stderr.txt");
    const std::vector<std::string> without = lines(fileText("plain.jsonl"));
    const std::vector<std::string> with = lines(fileText("paused.jsonl"));
    ASSERT_EQ(without.size(), static_cast<std::size_t>(kFrames));
    ASSERT_EQ(with.size(), static_cast<std::size_t>(kFrames + kPausedFrames));
    // The test holds only if frame 300 falls in play and frame 299 is in a running wave.
    const JsonValue before = parseJson(without[kPausedAt - 1]);
    ASSERT_EQ(mode(parseJson(without[kPausedAt])), "play") << "the pause falls in play";
    ASSERT_EQ(before["waveEndTimer"].asInt(), -1) << "in a running wave, its loop playing";

    // Before the pause the two logs must match as text.
    for (long f = 0; f < kPausedAt; ++f) {
        ASSERT_EQ(with[f], without[f]) << f;
    }
    // The state alone: no frame number or mode, the sounds apart, the bonus
    // clock moved back by `shiftMs`.
    const std::regex framePart("^\\{\"frame\":[0-9]+,\"mode\":\"[a-zA-Z]+\",");
    const std::regex soundsPart(",\"sounds\":.*$");
    const std::regex bonusClockPart("\"bonusClock\":(-?[0-9]+)");
    auto state = [&](const std::string& line, int shiftMs) {
        std::string text =
            std::regex_replace(std::regex_replace(line, framePart, "{"), soundsPart, "}");
        std::smatch clock;
        EXPECT_TRUE(std::regex_search(text, clock, bonusClockPart)) << line;
        return clock.prefix().str() +
               "\"bonusClock\":" + std::to_string(std::stoi(clock[1].str()) - shiftMs) +
               clock.suffix().str();
    };
    auto names = [](const JsonValue& list) {
        std::vector<std::string> result;
        for (const JsonValue& item : list.items) {
            result.push_back(item.text);
        }
        return result;
    };
    // Frames 300 to 419 are paused, silent, and show exactly the state frame 299 left.
    for (long f = kPausedAt; f < kPausedAt + kPausedFrames; ++f) {
        const JsonValue frame = parseJson(with[f]);
        ASSERT_EQ(mode(frame), "paused") << f;
        ASSERT_EQ(state(with[f], 0), state(without[kPausedAt - 1], 0)) << f;
        ASSERT_TRUE(frame["sounds"].items.empty()) << f;
    }
    // The first paused frame stops 8 samples.
    EXPECT_EQ(names(parseJson(with[kPausedAt])["stopped"]).size(), 8u) << "every sample stopped";
    // Frame f of the plain run pairs with f + 120 of the paused one, the clock 2000 ms later,
    // since 120 frames at 60 a second take 2 s. Only the first frame after the pause has one extra
    // "background" sound, which is removed before the sounds are compared.
    for (long f = kPausedAt; f < kFrames; ++f) {
        const std::string& resumed = with[f + kPausedFrames];
        ASSERT_EQ(state(resumed, kPausedMs), state(without[f], 0)) << f;
        const JsonValue withPause = parseJson(resumed);
        const JsonValue withoutPause = parseJson(without[f]);
        ASSERT_EQ(mode(withPause), mode(withoutPause)) << f;
        std::vector<std::string> sounds = names(withPause["sounds"]);
        if (f == kPausedAt) {
            auto loop = std::find(sounds.begin(), sounds.end(), "background");
            ASSERT_NE(loop, sounds.end()) << "the loop starts again on the first frame of play";
            sounds.erase(loop);
        }
        ASSERT_EQ(sounds, names(withoutPause["sounds"])) << f;
        ASSERT_EQ(names(withPause["stopped"]), names(withoutPause["stopped"])) << f;
    }
}

TEST_F(ReplayTest, StopsWhenTheGameIsLeft) {
    // Q in frame 10 ends the run there: 11 records, the last with running false, and exit code 0.
    std::ofstream("input.txt") << "10 Q\n";
    ASSERT_EQ(replay("--frames 100 --input input.txt --log log.jsonl"), 0)
        << fileText("stderr.txt");
    std::vector<std::string> frames = lines(fileText("log.jsonl"));
    ASSERT_EQ(frames.size(), 11u);
    EXPECT_TRUE(contains(frames[10], "\"running\":false")) << frames[10];
}

TEST_F(ReplayTest, AStartUpFailureEndsAsTheGameDoes) {
    // With the font file gone from the working directory, start-up fails with exit code 1 and the
    // error text checked below.
    fs::remove("font");
    EXPECT_EQ(replay("--frames 10"), 1);
    EXPECT_TRUE(contains(fileText("stderr.txt"),
                         std::string("Error 40: Graphic missing from library.\nCould not load \"") +
                             asset::kFontFont + "\" from the directory " +
                             fs::current_path().string() + ": there is no such file."))
        << fileText("stderr.txt");
}

TEST_F(ReplayTest, RejectsWhatItCannotUnderstand) {
    std::ofstream("input.txt") << "3 SPACE\n";
    std::ofstream("stick.txt") << "3 JOYX=left\n";
    std::ofstream("far.txt") << "3 JOYX=200\n";
    // Each of these must end with exit code 2: no arguments, a missing or negative frame count, an
    // unknown key, a stick value that is no number or is 200, a --snap without --snap-dir, a
    // snapshot folder that does not exist, and an unknown option.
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

}  // namespace QUASARKIN_TEST_FILE
}  // namespace
