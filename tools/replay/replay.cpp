// quasarkin-replay: runs the real start-up and frame loop without a display,
// sound card or timer, with scripted input and clock, and writes down what
// happened frame by frame. Run it from a directory that holds the assets.
#include <allegro.h>

#include <sys/stat.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "field/geometry.h"
#include "game/frame_loop.h"
#include "game/startup.h"
#include "platform/endings.h"
#include "platform/failure.h"
#include "platform/headless/headless.h"
#include "replay_log.h"
#include "state/game_state.h"

namespace {

// frames is required; an empty inputPath or logPath means no scripted input or no log. A repeated
// --snap adds to snapFrames, while every other repeated option keeps its last value.
struct Options {
    long frames = 0;
    unsigned seed = 1;
    std::string inputPath;
    std::string logPath;
    std::set<long> snapFrames;
    std::string snapDir;
};

// The inputs held from a frame on, until the next change.
struct InputChange {
    // The frame from which this whole set is held; names lists everything held, not a change to
    // what was held before.
    long frame;
    std::vector<std::string> names;
};

// Every command-line or input-file error ends here: the problem and the usage go to stderr, and
// the program exits with status 2.
[[noreturn]] void usage(const char* problem) {
    std::fprintf(stderr,
                 "quasarkin-replay: %s\n"
                 "usage: quasarkin-replay --frames N [--seed S] [--input FILE] [--log FILE]\n"
                 "                        [--snap F1,F2,... --snap-dir DIR]\n",
                 problem);
    std::exit(2);
}

long parseNumber(const char* text, const char* what) {
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text, &end, 10);
    // The whole text must be a non-negative decimal with nothing after it, and errno catches
    // overflow, so "12x", "-3" and "" are all rejected.
    if (errno != 0 || end == text || *end != '\0' || value < 0) {
        std::string problem = std::string("bad ") + what + ": " + text;
        usage(problem.c_str());
    }
    return value;
}

Options parseOptions(int argc, char** argv) {
    Options options;
    bool haveFrames = false;
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        // Every option takes a value, so a last word with no value is rejected before its name is
        // checked.
        if (i + 1 >= argc) {
            usage(("missing value after " + flag).c_str());
        }
        const char* value = argv[++i];
        if (flag == "--frames") {
            options.frames = parseNumber(value, "frame count");
            haveFrames = true;
        } else if (flag == "--seed") {
            options.seed = static_cast<unsigned>(parseNumber(value, "seed"));
        } else if (flag == "--input") {
            options.inputPath = value;
        } else if (flag == "--log") {
            options.logPath = value;
        } else if (flag == "--snap") {
            std::stringstream list(value);
            std::string item;
            // An empty item, as in "3,,5", fails parseNumber because no digit is read.
            while (std::getline(list, item, ',')) {
                options.snapFrames.insert(parseNumber(item.c_str(), "snap frame"));
            }
        } else if (flag == "--snap-dir") {
            options.snapDir = value;
        } else {
            usage(("unknown option " + flag).c_str());
        }
    }
    if (!haveFrames) {
        usage("--frames is required");
    }
    if (!options.snapFrames.empty() && options.snapDir.empty()) {
        usage("--snap needs --snap-dir");
    }
    // The snapshot directory is checked before start-up, so a bad path fails at once and not at
    // the first snapshot.
    struct stat folder {};
    if (!options.snapDir.empty() &&
        (stat(options.snapDir.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))) {
        usage(("no such directory: " + options.snapDir).c_str());
    }
    return options;
}

// What an input name holds down: a key, or a part of the first joystick.
enum class Held { key, stickLeft, stickRight, button };

struct InputName {
    const char* name;
    Held held;
    // Not read for the joystick kinds.
    int keyCode;  // for Held::key
};

constexpr InputName kInputNames[] = {
    {"ENTER", Held::key, KEY_ENTER},  {"Q", Held::key, KEY_Q},
    {"X", Held::key, KEY_X},          {"LEFT", Held::key, KEY_LEFT},
    {"RIGHT", Held::key, KEY_RIGHT},  {"LCTRL", Held::key, KEY_LCONTROL},
    {"P", Held::key, KEY_P},          {"PAUSE", Held::key, KEY_PAUSE},
    {"JOY_LEFT", Held::stickLeft, 0}, {"JOY_RIGHT", Held::stickRight, 0},
    {"JOY_FIRE", Held::button, 0},
};

// nullptr for a word that is no input name.
const InputName* findInput(const std::string& word) {
    for (const InputName& input : kInputNames) {
        if (word == input.name) {
            return &input;
        }
    }
    return nullptr;
}

// "JOYX=P": the stick held at position P, -128 (left) to 127 (right).
bool isStickPosition(const std::string& word) {
    // rfind from position 0 tests only for the prefix; "JOYX=-40" passes, while "JOYX=200" and
    // "JOYX=" do not.
    if (word.rfind("JOYX=", 0) != 0) {
        return false;
    }
    const char* text = word.c_str() + 5;
    char* end = nullptr;
    errno = 0;
    long position = std::strtol(text, &end, 10);
    return errno == 0 && end != text && *end == '\0' && position >= -128 && position <= 127;
}

// Blank lines and lines whose first word starts with '#' are skipped; the first word is the frame
// and every later word is checked here, so holdInputs can trust the words it gets.
std::vector<InputChange> readInput(const std::string& path) {
    std::vector<InputChange> changes;
    if (path.empty()) {
        return changes;
    }
    std::ifstream file(path);
    if (!file) {
        usage(("cannot read input file " + path).c_str());
    }
    std::string line;
    int lineNumber = 0;
    while (std::getline(file, line)) {
        ++lineNumber;
        std::stringstream words(line);
        std::string word;
        if (!(words >> word) || word[0] == '#') {
            continue;
        }
        InputChange change{parseNumber(word.c_str(), "input frame"), {}};
        while (words >> word) {
            bool known = findInput(word) != nullptr || isStickPosition(word);
            if (!known) {
                std::string problem =
                    path + ":" + std::to_string(lineNumber) + ": unknown input " + word;
                usage(problem.c_str());
            }
            change.names.push_back(word);
        }
        changes.push_back(change);
    }
    return changes;
}

void holdInputs(const std::vector<std::string>& names) {
    // All keys are released first, so a line holding only a frame number lets everything go and
    // centres the stick.
    for (int i = 0; i < KEY_MAX; ++i) {
        key[i] = 0;
    }
    int stickPosition = 0;
    bool left = false;
    bool right = false;
    bool button = false;
    for (const std::string& name : names) {
        const InputName* input = findInput(name);
        if (input == nullptr) {
            // readInput let through only table names and JOYX=P words, so any other word is a
            // position read from just past the '='; if several appear, the last wins.
            stickPosition = std::atoi(name.c_str() + 5);  // "JOYX=P"
            continue;
        }
        switch (input->held) {
            case Held::key:
                key[input->keyCode] = 1;
                break;
            case Held::stickLeft:
                left = true;
                break;
            case Held::stickRight:
                right = true;
                break;
            case Held::button:
                button = true;
                break;
        }
    }
    headless::holdFirstJoystick(stickPosition, left, right, button);
}

// Returns false, having said so, when the picture cannot be written.
bool snapshot(const Options& options, long frame) {
    // Named by frame number, e.g. DIR/120.bmp, and taken from game.backBuffer after that frame's
    // pass.
    std::string path = options.snapDir + "/" + std::to_string(frame) + ".bmp";
    if (save_bmp(path.c_str(), game.backBuffer, nullptr) != 0) {
        std::fprintf(stderr, "quasarkin-replay: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options = parseOptions(argc, argv);
    std::vector<InputChange> changes = readInput(options.inputPath);
    std::FILE* log = nullptr;
    if (!options.logPath.empty()) {
        log = std::fopen(options.logPath.c_str(), "w");
        if (log == nullptr) {
            usage(("cannot write log file " + options.logPath).c_str());
        }
    }

    headless::reset();
    headless::script.seed = options.seed;
    try {
        startUp();
    } catch (int code) {
        platform::reportStartupFailure(code);
        // Start-up failures arrive as a thrown int code; a signal during start-up exits with the
        // run-ended status, and any other code exits with 1 after it is reported.
        return code == platform::kSignalDuringStartUp ? platform::endedRunStatus() : 1;
    }

    std::size_t nextChange = 0;
    bool snapshotsWritten = true;
    // A signal to end stops it after a whole frame, as it stops the game.
    for (long frame = 0; frame < options.frames && game.running && platform::endingSignal() == 0;
         ++frame) {
        // Applies every change due by this frame; when several are due at once, the last applied
        // decides, since each one replaces all held inputs.
        while (nextChange < changes.size() && changes[nextChange].frame <= frame) {
            holdInputs(changes[nextChange].names);
            ++nextChange;
        }
        // The clock follows the frame number, multiplied before dividing; if kFramesPerSecond were
        // 60, frame 90 would give 1500 ms.
        headless::script.clockMs = static_cast<int>(frame * 1000 / kFramesPerSecond);
        // Cleared so that the sound calls present after runFramePass are only this frame's.
        headless::script.soundCalls.clear();
        FrameKind kind = runFramePass();
        if (log != nullptr) {
            writeFrameLog(log, frame, kind);
        }
        if (options.snapFrames.count(frame) > 0) {
            // snapshot is called first, so a frame is still saved after an earlier save has
            // failed.
            snapshotsWritten = snapshot(options, frame) && snapshotsWritten;
        }
    }
    if (log != nullptr) {
        std::fclose(log);
    }
    // Runs however the loop ended: at the frame count, when the game stops running, or on a
    // signal.
    shutDown();
    if (platform::endingSignal() != 0) {
        return platform::endedRunStatus();
    }
    // Status 2 when any snapshot could not be written, the same status as a usage error.
    return snapshotsWritten ? 0 : 2;
}
