// The player's choices that outlast a run: how the game is shown and how loud
// it plays, kept as a few "name = value" lines in the player's configuration
// folder ($XDG_CONFIG_HOME/quasarkin/choices, else ~/.config/quasarkin/choices).
#pragma once

#include <optional>
#include <string>
#include <string_view>

enum class ShowMode { fullScreen, window };

constexpr int kLoudestVolume = 100;
// Beyond any monitor's need: 16 times 640 is 10,240 pixels.
constexpr int kLargestScale = 16;

struct Choices {
    ShowMode show = ShowMode::fullScreen;
    int scale = 0;                // the window's whole-number enlargement; 0: the largest that fits
    int volume = kLoudestVolume;  // 0..kLoudestVolume, effects and background loop together
    bool muted = false;
};

bool operator==(const Choices& a, const Choices& b);

// A whole number from `lowest` to `highest` written in plain digits, as the
// file and the command line take them; empty for anything else.
std::optional<int> wholeNumberWithin(std::string_view text, int lowest, int highest);

// The file's path from the environment's XDG_CONFIG_HOME and HOME; empty when
// neither gives an absolute folder.
std::string choicesPath(const char* configHome, const char* home);

// The choices the text holds, each one missing taking its default; empty, with
// `problem` saying what is wrong on which line, when any line is not one the
// game writes.
std::optional<Choices> parseChoices(std::string_view text, std::string& problem);
// The file's text for the choices, as parseChoices reads it back.
std::string choicesText(const Choices& choices);

// The choices the player's file keeps: the defaults when there is none; the
// defaults and a line on standard error when it cannot be read or is damaged.
Choices readChoices();
// Replaces the player's file with `kept`, whole or not at all, making its
// folder where missing; a failure is reported on standard error and the game
// goes on.
void keepChoices(const Choices& kept);
