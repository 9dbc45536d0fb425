#include "store/choices.h"

#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>

#include "store/whole_file.h"

namespace {

constexpr const char* kFolderName = "quasarkin";
constexpr const char* kFileName = "choices";
// A file the game wrote is a few dozen bytes; anything much bigger is no such file.
constexpr std::size_t kReadLimitBytes = 64 * 1024;

std::string_view trimmed(std::string_view text) {
    const char* space = " \t\r";
    std::size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// Takes one "name = value" into the choices; false when the name is unknown or
// the value not one it can have.
bool takeChoice(std::string_view name, std::string_view value, Choices& choices) {
    if (name == "display") {
        if (value != "fullscreen" && value != "window") {
            return false;
        }
        choices.show = value == "window" ? ShowMode::window : ShowMode::fullScreen;
        return true;
    }
    if (name == "scale") {
        std::optional<int> scale =
            value == "largest" ? std::optional<int>(0) : wholeNumberWithin(value, 1, kLargestScale);
        choices.scale = scale.value_or(choices.scale);
        return scale.has_value();
    }
    if (name == "volume") {
        std::optional<int> volume = wholeNumberWithin(value, 0, kLoudestVolume);
        choices.volume = volume.value_or(choices.volume);
        return volume.has_value();
    }
    if (name == "mute") {
        if (value != "yes" && value != "no") {
            return false;
        }
        choices.muted = value == "yes";
        return true;
    }
    return false;
}

// Makes the folder and any missing parent, private to the player as a
// configuration folder should be.
bool makeFolders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        struct stat info {};
        if (::stat(part.c_str(), &info) != 0 && ::mkdir(part.c_str(), 0700) != 0) {
            return false;
        }
        if (slash == std::string::npos) {
            return true;
        }
    }
}

std::string currentPath() {
    return choicesPath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

}  // namespace

std::optional<int> wholeNumberWithin(std::string_view text, int lowest, int highest) {
    if (text.empty() || text.size() > 9) {
        return std::nullopt;
    }
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    if (value < lowest || value > highest) {
        return std::nullopt;
    }
    return value;
}

bool operator==(const Choices& a, const Choices& b) {
    return a.show == b.show && a.scale == b.scale && a.volume == b.volume && a.muted == b.muted;
}

std::string choicesPath(const char* configHome, const char* home) {
    std::string folder;
    // A relative XDG_CONFIG_HOME is to be ignored, as the base directory rules say.
    if (configHome != nullptr && configHome[0] == '/') {
        folder = configHome;
    } else if (home != nullptr && home[0] == '/') {
        folder = std::string(home) + "/.config";
    } else {
        return {};
    }
    return folder + "/" + kFolderName + "/" + kFileName;
}

std::optional<Choices> parseChoices(std::string_view text, std::string& problem) {
    Choices choices;
    int lineNumber = 0;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNumber;
        line = trimmed(line);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::size_t equals = line.find('=');
        if (equals == std::string_view::npos ||
            !takeChoice(trimmed(line.substr(0, equals)), trimmed(line.substr(equals + 1)),
                        choices)) {
            problem = "line " + std::to_string(lineNumber) + " is not a choice the game knows: \"" +
                      std::string(line.substr(0, 60)) + "\"";
            return std::nullopt;
        }
    }
    return choices;
}

std::string choicesText(const Choices& choices) {
    std::string text = "# Quasarkin's choices, rewritten by the game when one changes.\n";
    text += "# display: fullscreen or window; scale: largest or 1 to " +
            std::to_string(kLargestScale) + "; volume: 0 to " + std::to_string(kLoudestVolume) +
            "; mute: yes or no.\n";
    text += std::string("display = ") +
            (choices.show == ShowMode::window ? "window" : "fullscreen") + "\n";
    text +=
        "scale = " + (choices.scale == 0 ? std::string("largest") : std::to_string(choices.scale)) +
        "\n";
    text += "volume = " + std::to_string(choices.volume) + "\n";
    text += std::string("mute = ") + (choices.muted ? "yes" : "no") + "\n";
    return text;
}

Choices readChoices() {
    std::string path = currentPath();
    std::string text;
    if (path.empty()) {
        return Choices{};
    }
    switch (readWholeFile(path.c_str(), kReadLimitBytes, text)) {
        case FileReading::missing:
            return Choices{};
        case FileReading::unreadable:
            std::fprintf(stderr, "quasarkin: cannot read %s; playing with the usual choices\n",
                         path.c_str());
            return Choices{};
        case FileReading::read:
            break;
    }
    std::string problem;
    std::optional<Choices> choices = parseChoices(text, problem);
    if (!choices) {
        std::fprintf(stderr,
                     "quasarkin: %s is damaged (%s); playing with the usual choices, and the "
                     "file stays as it is until a choice changes\n",
                     path.c_str(), problem.c_str());
        return Choices{};
    }
    return *choices;
}

void keepChoices(const Choices& kept) {
    std::string path = currentPath();
    if (path.empty()) {
        std::fprintf(stderr,
                     "quasarkin: neither XDG_CONFIG_HOME nor HOME is set; the choices "
                     "are not kept\n");
        return;
    }
    if (!makeFolders(path.substr(0, path.rfind('/'))) ||
        !replaceFileWhole(path.c_str(), choicesText(kept))) {
        std::fprintf(stderr, "quasarkin: cannot write %s; the choices are not kept\n",
                     path.c_str());
    }
}
