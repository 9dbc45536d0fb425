#include "game/options.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#ifndef QUASARKIN_VERSION
#error "The build names the version"
#endif

namespace {

constexpr int kBadCommandLineStatus = 2;

struct NumberOption {
    const char* name;
    std::optional<int> Options::*field;
    int lowest;
    int highest;
};

constexpr NumberOption kNumberOptions[] = {
    {"--scale", &Options::scale, 1, kLargestScale},
    {"--volume", &Options::volume, 0, kLoudestVolume},
};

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
    for (int i = 0; i < argc && options.error.empty(); ++i) {
        std::string_view argument = argv[i];
        bool known = false;
        if (argument == "--window" || argument == "--fullscreen") {
            options.show = argument == "--window" ? ShowMode::window : ShowMode::fullScreen;
            known = true;
        }
        for (const FlagOption& flag : kFlagOptions) {
            if (argument == flag.name || (argument == "-h" && flag.field == &Options::help)) {
                options.*flag.field = true;
                known = true;
            }
        }
        for (const NumberOption& number : kNumberOptions) {
            std::string_view name = number.name;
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
                value = argv[++i];
            } else {
                options.error = std::string(name) + " needs a number";
                break;
            }
            options.*number.field = wholeNumberWithin(value, number.lowest, number.highest);
            if (!(options.*number.field)) {
                options.error = std::string(name) + " takes a whole number from " +
                                std::to_string(number.lowest) + " to " +
                                std::to_string(number.highest) + ", not \"" + std::string(value) +
                                "\"";
            }
        }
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
    run.muted = run.muted || options.mute;
    return run;
}

const char* usageText() {
    return "Usage: quasarkin [OPTION]...\n"
           "Shoot the UFOs that dive from the horizon, catch the claws, clear waves of 30.\n"
           "\n"
           "  --fullscreen   full screen on one monitor (the usual)\n"
           "  --window       in a window, as large as fits the monitor\n"
           "  --scale N      in a window, each game pixel N by N screen pixels (1 to 16)\n"
           "  --volume N     sound volume from 0 to 100 (the usual 100)\n"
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
           "Window or full screen, scale, volume and mute are kept in\n"
           "$XDG_CONFIG_HOME/quasarkin/choices (else ~/.config/quasarkin/choices);\n"
           "the options above override them for one run.\n";
}

std::string versionText() {
    return std::string("quasarkin ") + QUASARKIN_VERSION + "\n";
}

std::optional<int> answerWithoutPlaying(const Options& options) {
    if (!options.error.empty()) {
        std::fprintf(stderr, "quasarkin: %s; try \"quasarkin --help\"\n", options.error.c_str());
        return kBadCommandLineStatus;
    }
    if (options.help) {
        std::fputs(usageText(), stdout);
        return 0;
    }
    if (options.version) {
        std::fputs(versionText().c_str(), stdout);
        return 0;
    }
    return std::nullopt;
}
