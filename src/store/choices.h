// The player's choices that outlast a run: how the game is shown, how loud it
// plays and which keys and pad buttons do what, kept as "name = value" lines in
// the player's configuration folder ($XDG_CONFIG_HOME/quasarkin/choices, else
// ~/.config/quasarkin/choices). Lines the game does not know are kept as they
// stand, so that a later version's choices outlast an earlier version's run.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class ShowMode { fullScreen, window };

constexpr int kLoudestVolume = 100;
// Beyond any monitor's need: 16 times 640 is 10,240 pixels.
constexpr int kLargestScale = 16;

// A binding line as the file holds it: the names it lists, in order, and the
// line they came from, for messages (0: the default, not from the file).
struct Binding {
    std::vector<std::string> names;
    int line = 0;
};

struct Choices {
    ShowMode show = ShowMode::fullScreen;
    int scale = 0;                // the window's whole-number enlargement; 0: the largest that fits
    int volume = kLoudestVolume;  // 0..kLoudestVolume, effects and background loop together
    bool muted = false;
    // Key and pad button names; the store checks only their form, the
    // controls what they name.
    Binding fireKeys{{"LeftControl"}};
    Binding leftKeys{{"Left"}};
    Binding rightKeys{{"Right"}};
    Binding pauseKeys{{"P", "Pause"}};
    Binding fireButtons{{"South"}};
    Binding pauseButtons{{"Start"}};
};

// The same choices: a binding's line, where it was read, is no part of it.
bool operator==(const Choices& a, const Choices& b);

// What a line's value is.
enum class ChoiceForm {
    showMode,     // fullscreen or window
    wholeNumber,  // from lowest to highest, or the word for 0
    yesOrNo,
    names,  // one or more names of letters and digits, separated by spaces
};

// One line of the file. The reader, the writer and --help all go by these rows.
struct ChoiceLine {
    const char* name;
    ChoiceForm form;
    int Choices::*number;     // wholeNumber
    int lowest;               // wholeNumber
    int highest;              // wholeNumber
    const char* wordForZero;  // wholeNumber: the word that stands for 0, or none
    bool Choices::*yesOrNo;
    Binding Choices::*binding;
    const char* namesOf;  // names: what they name, "key" or "pad button"
};

constexpr ChoiceLine showModeLine(const char* name) {
    return {name, ChoiceForm::showMode, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr};
}
constexpr ChoiceLine numberLine(const char* name, int Choices::*field, int lowest, int highest,
                                const char* wordForZero) {
    return {name,   ChoiceForm::wholeNumber, field, lowest, highest, wordForZero, nullptr, nullptr,
            nullptr};
}
constexpr ChoiceLine yesOrNoLine(const char* name, bool Choices::*field) {
    return {name, ChoiceForm::yesOrNo, nullptr, 0, 0, nullptr, field, nullptr, nullptr};
}
constexpr ChoiceLine namesLine(const char* name, Binding Choices::*field, const char* namesOf) {
    return {name, ChoiceForm::names, nullptr, 0, 0, nullptr, nullptr, field, namesOf};
}

// In the order a new file has them.
inline constexpr ChoiceLine kChoiceLines[] = {
    showModeLine("display"),
    numberLine("scale", &Choices::scale, 1, kLargestScale, "largest"),
    numberLine("volume", &Choices::volume, 0, kLoudestVolume, nullptr),
    yesOrNoLine("mute", &Choices::muted),
    namesLine("fire", &Choices::fireKeys, "key"),
    namesLine("left", &Choices::leftKeys, "key"),
    namesLine("right", &Choices::rightKeys, "key"),
    namesLine("pause", &Choices::pauseKeys, "key"),
    namesLine("fire button", &Choices::fireButtons, "pad button"),
    namesLine("pause button", &Choices::pauseButtons, "pad button"),
};

// What the line may hold, in words: "largest or 1 to 16", "key names".
std::string choiceValues(const ChoiceLine& line);
// The line's value in `choices`, as the file has it.
std::string choiceValue(const ChoiceLine& line, const Choices& choices);

// A whole number from `lowest` to `highest` written in plain digits, as the
// file and the command line take them; empty for anything else.
std::optional<int> wholeNumberWithin(std::string_view text, int lowest, int highest);

// The file's path from the environment's XDG_CONFIG_HOME and HOME; empty when
// neither gives an absolute folder.
std::string choicesPath(const char* configHome, const char* home);
// The file's path in this process's environment.
std::string keptChoicesPath();

// The choices the text holds, each one missing taking its default. A line
// whose name the game does not know is ignored; one with a known name and a
// value it cannot have is ignored too, and adds "line N: ..." to `problems`.
Choices parseChoices(std::string_view text, std::vector<std::string>& problems);
// A new file's text: every line with its value in `choices`.
std::string choicesText(const Choices& choices);
// The file's `old` text with the values that differ in `kept` from what it
// reads as replaced in their lines, and those it lacks added; every other
// line stays as it stands. A new file's text where `old` holds nothing.
std::string rewrittenChoicesText(std::string_view old, const Choices& kept);

// The choices the player's file keeps: the defaults when there is none or it
// cannot be read, with a line on standard error for an unreadable file and for
// each bad value. Waits for the choices this process has handed to keepChoices.
Choices readChoices();
// Rewrites the player's file at `path` at once for `kept`
// (rewrittenChoicesText), making its folder where missing; a failure is
// reported on standard error.
void writeChoicesFile(const std::string& path, const Choices& kept);

// Hands `kept` to the store's writer, which rewrites the player's file off the
// caller's thread, the latest choices handed over first: the frame never
// waits on the disk. A failure is reported on standard error and the game
// goes on. (src/store/choices_writer.cpp)
void keepChoices(const Choices& kept);
// Returns once every choice handed over is on the disk. From any thread.
void waitForKeptChoices();
// Writes what is left and ends the writer's thread; keepChoices starts
// another when needed. From the thread that calls keepChoices.
void finishKeepingChoices();
