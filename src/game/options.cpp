/*
 * Reads the command line into Options, lays it over the kept choices for one run, and writes the
 * help and version texts. Each number option borrows its name and range from the kept choice line
 * of the same name, so parsing, the error messages and the help all show the same limits. Parsing
 * stops at the first error, and answerWithoutPlaying then puts that error ahead of --help, and
 * --help ahead of --version.
 */
#include "game/options.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/controls.h"

#ifndef QUASARKIN_VERSION
#error "The build names the version"
#endif

namespace {

// The exit status answerWithoutPlaying returns for a bad command line.
constexpr int kBadCommandLineStatus = 2;

// An option that takes a whole number within the range of the kept choice of
// the same name.
struct NumberOption {
    const char* name;
    // The Options member that parseOptions writes the parsed value through.
    std::optional<int> Options::*field;
    // The kept choice whose lowest and highest values bound this option.
    const char* choice;
    const char* help;  // for --help, before the range
};

constexpr NumberOption kNumberOptions[] = {
    {"--scale", &Options::scale, "scale", "in a window, each game pixel N by N screen pixels"},
    {"--volume", &Options::volume, "volume", "sound volume"},
};

const ChoiceLine& choiceOf(const NumberOption& number) {
    // Dereferenced without a check: each choice name in kNumberOptions must have a line that
    // findChoiceLine finds.
    return *findChoiceLine(number.choice);
}

// Where the second column of --help's options and of its choices begins.
constexpr std::size_t kOptionsColumn = 17;
constexpr std::size_t kChoicesColumn = 36;

std::string helpLine(std::string left, const std::string& right, std::size_t column) {
    // Pads the left part to the column with at least one space: "  --scale N" is 11 characters,
    // padded to 17 before the help; a left part of 17 or more gets a single space.
    left.resize(std::max(left.size() + 1, column), ' ');
    return left + right + "\n";
}

// `lead` and the names between commas, broken into lines of the help's width,
// then `end`.
std::string wrapped(const std::string& lead, const std::vector<std::string>& names,
                    const std::string& end) {
    constexpr std::size_t kWidth = 80;
    std::string text;
    std::string line = lead;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string word = names[i] + (i + 1 < names.size() ? "," : "");
        // A run's name ("A to Z") stays on one line.
        if (line.size() + 1 + word.size() > kWidth && line != lead) {
            text += line + "\n";
            line.clear();
        } else if (line != lead) {
            line += ' ';
        }
        line += word;
    }
    // The last line has no newline of its own; end supplies the closing text.
    return text + line + end;
}

struct FlagOption {
    const char* name;
    bool Options::*field;
};

constexpr FlagOption kFlagOptions[] = {
    {"--mute", &Options::mute},
    {"--nosound", &Options::noSound},
    {"--help", &Options::help},
    {"--version", &Options::version},
};

}  // namespace

Options parseOptions(int argc, const char* const* argv) {
    Options options;
    // Stops at the first error; a repeated option otherwise overwrites the earlier value.
    for (int i = 0; i < argc && options.error.empty(); ++i) {
        std::string_view argument = argv[i];
        bool known = false;
        if (argument == "--window" || argument == "--fullscreen") {
            options.show = argument == "--window" ? ShowMode::window : ShowMode::fullScreen;
            known = true;
        }
        for (const FlagOption& flag : kFlagOptions) {
            // "-h" sets the same field as "--help".
            if (argument == flag.name || (argument == "-h" && flag.field == &Options::help)) {
                options.*flag.field = true;
                known = true;
            }
        }
        for (const NumberOption& number : kNumberOptions) {
            std::string_view name = number.name;
            // The joined form "--scale=3": the name must be followed by '=' exactly, so "--scalex"
            // matches neither form and is reported as unknown.
            bool joined = argument.size() > name.size() &&
                          argument.substr(0, name.size()) == name && argument[name.size()] == '=';
            if (argument != name && !joined) {
                continue;
            }
            known = true;
            std::string_view value;
            if (joined) {
                value = argument.substr(name.size() + 1);
            } else if (i + 1 < argc) {
                // The separate form takes the next argument as its value and skips it, whatever
                // that argument looks like.
                value = argv[++i];
            } else {
                // Leaves the number loop; the error set here also ends the outer loop.
                options.error = std::string(name) + " needs a number";
                break;
            }
            const ChoiceLine& choice = choiceOf(number);
            options.*number.field = wholeNumberWithin(value, choice.lowest, choice.highest);
            // An empty result from wholeNumberWithin is taken as a value that is not a whole
            // number within the range, and becomes the error.
            if (!(options.*number.field)) {
                options.error = std::string(name) + " takes a whole number from " +
                                std::to_string(choice.lowest) + " to " +
                                std::to_string(choice.highest) + ", not \"" + std::string(value) +
                                "\"";
            }
        }
        // Every known option sets known, so only an argument that matches none of them lands here.
        if (!known) {
            options.error = "unknown option \"" + std::string(argument) + "\"";
        }
    }
    return options;
}

Choices choicesForRun(const Choices& kept, const Options& options) {
    Choices run = kept;
    // A scale asks for a window, unless full screen is asked for as well.
    if (options.scale) {
        run.scale = *options.scale;
        run.show = ShowMode::window;
    }
    run.show = options.show.value_or(run.show);
    run.volume = options.volume.value_or(run.volume);
    // The command line can mute but never unmute: a mute kept in the file stays.
    run.muted = run.muted || options.mute;
    return run;
}

std::string usageText() {
    std::string text =
        "Usage: quasarkin [OPTION]...\n"
        "Shoot the UFOs that dive from the horizon, catch the claws, clear waves of 30.\n"
        "\n"
        "  --fullscreen   full screen on one monitor (the usual)\n"
        "  --window       in a window, as large as fits the monitor\n";
    for (const NumberOption& number : kNumberOptions) {
        const ChoiceLine& choice = choiceOf(number);
        text += helpLine(std::string("  ") + number.name + " N",
                         std::string(number.help) + " (" + std::to_string(choice.lowest) + " to " +
                             std::to_string(choice.highest) + ")",
                         kOptionsColumn);
    }
    text +=
        "  --mute         start with the sound muted\n"
        "  --nosound      play without a sound device\n"
        "  --help         show this help and end\n"
        "  --version      show the version and end\n"
        "\n"
        "Keys: Left and Right steer, left Ctrl fires, Enter starts a game, P or Pause\n"
        "pauses, M mutes, Alt+Enter switches window and full screen, Q or X quits.\n"
        "A pad steers with its left stick or D-pad, fires and starts with south,\n"
        "pauses with Start; Select held a second quits.\n"
        "\n"
        "Kept in $XDG_CONFIG_HOME/quasarkin/choices (else ~/.config/quasarkin/choices),\n"
        "one \"name = value\" line each, the usual value in brackets; the options above\n"
        "override them for one run, M and Alt+Enter change them:\n";
    // Built with its starting values, which the help shows in brackets as the usual ones.
    const Choices usual;
    for (const ChoiceLine& line : kChoiceLines) {
        text += helpLine(std::string("  ") + line.name + " = " + choiceValues(line),
                         "(" + choiceValue(line, usual) + ")", kChoicesColumn);
    }
    text += "Several names go between spaces: \"fire = LeftControl Space\".\n";
    text += wrapped("Key names: ", platform::keyNameList(), ".\n");
    text += wrapped("Pad button names: ", platform::padButtonNameList(), ".\n");
    return text;
}

std::string versionText() {
    return std::string("quasarkin ") + QUASARKIN_VERSION + "\n";
}

std::optional<int> answerWithoutPlaying(const Options& options) {
    // An error comes before --help and --version, so "--help --bogus" prints only the error.
    if (!options.error.empty()) {
        std::fprintf(stderr, "quasarkin: %s; try \"quasarkin --help\"\n", options.error.c_str());
        return kBadCommandLineStatus;
    }
    if (options.help) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::fputs(versionText().c_str(), stdout);
        return 0;
    }
    return std::nullopt;
}
