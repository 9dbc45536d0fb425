// Writes what the system tests look for, as the game's own code has it: the
// geometry they read the screen by and the text of every start-up failure.
//   quasarkin-facts FILE.json
#include <allegro.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "assets/font_set.h"
#include "field/geometry.h"
#include "platform/failure.h"

namespace {

// Stand-ins the tests put back: the library's reason, the file, its directory.
constexpr const char* kReason = "{reason}";
constexpr const char* kFile = "{file}";
constexpr const char* kDirectory = "{dir}";

// Wraps text in double quotes for JSON, putting a backslash before each quote or backslash and
// writing a newline as \n; every other character, control characters included, is copied as it is,
// so a"b becomes "a\"b".
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Replaces every occurrence of from with to, resuming the search just past the inserted text so it
// is never searched again; for example, replacing "ab" with "b" in "aab" finds it at 1, gives
// "ab", then searches from 2 and stops.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// One entry of the "geometry" object: the JSON key and the game's value for it.
struct Number {
    const char* name;
    int value;
};

// Written in this order as the "geometry" object; digit_zero_x is whatever glyphCellX gives for
// the character '0'.
const Number kGeometry[] = {
    {"screen_width", kScreenWidthPixels},
    {"screen_height", kScreenHeightPixels},
    {"field_width", kFieldWidthPixels},
    {"horizon_y", kHorizonY},
    {"box", kBoxPixels},
    {"ship_start_x", kShipStartX},
    {"ship_y", kShipY},
    {"ship_step", kShipStepPixels},
    {"message_y", kMessageY},
    {"ready_x", kReadyX},
    {"paused_x", kPausedX},
    {"paused_y", kPausedY},
    {"panel_x", kPanelTextX},
    {"score_y", kScoreY},
    {"hi_score_y", kHiScoreY},
    {"level_y", kLevelY},
    {"bonus_y", kBonusY},
    {"cell", kCellSize},
    {"digit_zero_x", glyphCellX('0')},
    {"frames_per_second", kFramesPerSecond},
};

// Each code becomes a key of "failures", written as its decimal number in quotes, with the message
// the game gives for it.
constexpr int kCodes[] = {kGraphicMissing,   kSoundMissing,    kLibraryFailed,
                          kKeyboardFailed,   kTimerFailed,     kScreenFailed,
                          kBackBufferFailed, kTimerTickFailed, kOutOfMemory};

struct Problem {
    const char* name;
    FileProblem problem;
};

// Each problem is noted in turn against both file codes in the "unloadable" object, under these
// keys.
constexpr Problem kProblems[] = {
    {"missing", FileProblem::missing},
    {"unreadable", FileProblem::unreadable},
    {"not_a_file", FileProblem::notAFile},
    {"damaged_picture", FileProblem::damagedPicture},
    {"damaged_sound", FileProblem::damagedSound},
    {"refused", FileProblem::refusedByLibrary},
};

}  // namespace

int main(int argc, char** argv) {
    // Status 2 for a wrong command line, kept apart from 1 for a failure while running.
    if (argc != 2) {
        std::fprintf(stderr, "usage: quasarkin-facts FILE.json\n");
        return 2;
    }
    char directory[4096];
    // getcwd fails when the working directory's path does not fit in the 4096 bytes, and the tool
    // then stops with status 1.
    if (getcwd(directory, sizeof directory) == nullptr) {
        std::perror("getcwd");
        return 1;
    }
    std::string json = "{\n  \"geometry\": {";
    // No comma before the first entry and one before each later entry, so the object never ends
    // with a trailing comma; reset before every object.
    const char* comma = "";
    for (const Number& number : kGeometry) {
        json += std::string(comma) + "\n    " + quoted(number.name) + ": " +
                std::to_string(number.value);
        comma = ",";
    }
    // With the library's reason as the stand-in; the game shows it where it has one.
    std::strcpy(allegro_error, kReason);
    json += "\n  },\n  \"failures\": {";
    comma = "";
    for (int code : kCodes) {
        // Cleared before each message, so a message never carries a note made for an earlier one.
        clearFailureNote();
        json += std::string(comma) + "\n    " + quoted(std::to_string(code)) + ": " +
                quoted(failureMessage(code));
        comma = ",";
    }
    // Codes 40 and 15 with the line that names the file, for each problem; the
    // game writes its working directory there, here the stand-in.
    json += "\n  },\n  \"unloadable\": {";
    comma = "";
    for (int code : {kGraphicMissing, kSoundMissing}) {
        json += std::string(comma) + "\n    " + quoted(std::to_string(code)) + ": {";
        const char* inner = "";
        for (const Problem& problem : kProblems) {
            clearFailureNote();
            // The note is made before failureMessage is asked, so the message includes the line
            // about the file.
            noteUnloadableFile(kFile, problem.problem);
            json += std::string(inner) + "\n      " + quoted(problem.name) + ": " +
                    quoted(replaced(failureMessage(code), directory, kDirectory));
            inner = ",";
        }
        json += "\n    }";
        comma = ",";
    }
    clearFailureNote();
    // Same code as a missing sound, but with this note in place of a file note.
    noteNoSoundDevice();
    json += "\n  },\n  \"no_sound_device\": " + quoted(failureMessage(kSoundMissing)) + "\n}\n";

    std::FILE* out = std::fopen(argv[1], "w");
    // A failure to open, write or close is reported against the output path, with status 1.
    if (out == nullptr || std::fputs(json.c_str(), out) < 0 || std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
