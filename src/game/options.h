// The command line: choices for this run only, over the ones the file keeps,
// and the requests answered without starting the game.
#pragma once

#include <optional>
#include <string>

#include "store/choices.h"

struct Options {
    std::optional<ShowMode> show;
    std::optional<int> scale;
    std::optional<int> volume;
    bool mute = false;
    bool noSound = false;  // no sound device opened: the game plays silently
    bool help = false;
    bool version = false;
    std::string error;  // the line that says what is wrong; empty when the line is good
};

// Reads the arguments after the program's name.
Options parseOptions(int argc, const char* const* argv);
// The choices for this run: the kept ones with the command line's over them.
Choices choicesForRun(const Choices& kept, const Options& options);

// What --help prints: the options, the keys and the kept choices.
std::string usageText();
// What --version prints.
std::string versionText();

// Answers --help, --version and a bad command line on the standard streams:
// the exit status when the game is not to start, else empty.
std::optional<int> answerWithoutPlaying(const Options& options);
