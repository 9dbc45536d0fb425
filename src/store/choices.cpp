/*
 * Reads, describes and writes the player's choices file, a text of name = value lines under the
 * XDG configuration folder. parseChoices splits the text into lines, matches each name against
 * kChoiceLines and takes the value by the line's form; a bad value leaves the choice as it was and
 * adds a message. rewrittenChoicesText keeps the old text byte for byte and replaces only the last
 * line of each name whose value differs from the kept choices, appending lines for names the text
 * lacks. readChoices first waits on waitForKeptChoices before reading; writeChoicesFile writes
 * nothing when the text would not change.
 */
#include "store/choices.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>

#include "store/whole_file.h"

namespace {

// Joined into the path as folder/kFolderName/kFileName under the configuration folder.
constexpr const char* kFolderName = "quasarkin";
constexpr const char* kFileName = "choices";
// A file the game wrote is a few dozen bytes; anything much bigger is no such file.
constexpr std::size_t kReadLimitBytes = 64 * 1024;

// Strips spaces, tabs and carriage returns at both ends, so a file with CRLF line ends reads like
// one with LF; an all-blank text gives an empty view.
std::string_view trimmed(std::string_view text) {
    const char* space = " \t\r";
    std::size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// Makes the folder and any missing parent, private to the player as a
// configuration folder should be.
bool makeFolders(const std::string& path) {
    // The search starts at index 1 so that a leading '/' does not yield an empty first part; each
    // prefix is made in turn and the last round (npos) makes the whole path. For /a/b the rounds
    // make /a, then /a/b; a part that exists is left alone.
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

// One line of the text as the reader splits it.
struct TextLine {
    std::string_view whole;  // without its '\n'
    std::string_view name;   // empty for a blank line, a comment or a line without "="
    std::string_view value;
};

// Every line, the last one after the last '\n' too: joined again with '\n'
// they are the text.
std::vector<TextLine> splitLines(std::string_view text) {
    std::vector<TextLine> lines;
    for (;;) {
        // A text ending in '\n' yields an empty last line, so joining with '\n' gives the final
        // newline back; an empty text gives one empty line.
        std::size_t end = text.find('\n');
        TextLine line{text.substr(0, end), {}, {}};
        std::string_view content = trimmed(line.whole);
        std::size_t equals = content.find('=');
        // Only a line with an '=' and no leading '#' gets a name; a line such as "= x" gets an
        // empty name, as a comment does.
        if (!content.empty() && content[0] != '#' && equals != std::string_view::npos) {
            // Only the first '=' splits, so "a = b=c" gives name a and value b=c.
            line.name = trimmed(content.substr(0, equals));
            line.value = trimmed(content.substr(equals + 1));
        }
        lines.push_back(line);
        if (end == std::string_view::npos) {
            return lines;
        }
        text = text.substr(end + 1);
    }
}

// Returns the first match; nullptr for an unknown or empty name, which parseChoices then passes
// over without a message.
const ChoiceLine* knownLine(std::string_view name) {
    for (const ChoiceLine& line : kChoiceLines) {
        if (name == line.name) {
            return &line;
        }
    }
    return nullptr;
}

bool isLetterOrDigit(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// One or more names of letters and digits between spaces; empty for anything else.
std::optional<std::vector<std::string>> namesIn(std::string_view value) {
    std::vector<std::string> names;
    std::size_t at = 0;
    while (at < value.size()) {
        // Splits at each single space or tab, so a run of them yields empty names that are
        // skipped: "Left  Right" gives Left, an empty name, then Right. Any other byte, a comma
        // say, refuses the whole value.
        std::size_t end = value.find_first_of(" \t", at);
        std::string_view name = value.substr(at, end - at);
        for (char c : name) {
            if (!isLetterOrDigit(c)) {
                return std::nullopt;
            }
        }
        if (!name.empty()) {
            names.emplace_back(name);
        }
        at = end == std::string_view::npos ? value.size() : end + 1;
    }
    // A value of separators alone has no names and is refused like a bad one.
    if (names.empty()) {
        return std::nullopt;
    }
    return names;
}

// Takes the line's value into the choices; false, leaving them as they were,
// when it is not one the line can have.
bool takeValue(const ChoiceLine& line, std::string_view value, int lineNumber, Choices& choices) {
    switch (line.form) {
        case ChoiceForm::showMode:
            if (value != "fullscreen" && value != "window") {
                return false;
            }
            choices.show = value == "window" ? ShowMode::window : ShowMode::fullScreen;
            return true;
        case ChoiceForm::wholeNumber: {
            // The line's word for zero, where it has one, stands for 0 even when 0 lies outside
            // lowest to highest.
            std::optional<int> number = line.wordForZero != nullptr && value == line.wordForZero
                                            ? std::optional<int>(0)
                                            : wholeNumberWithin(value, line.lowest, line.highest);
            // On a bad number value_or writes the old value back, so the choice is left unchanged.
            choices.*line.number = number.value_or(choices.*line.number);
            return number.has_value();
        }
        case ChoiceForm::yesOrNo:
            if (value != "yes" && value != "no") {
                return false;
            }
            choices.*line.yesOrNo = value == "yes";
            return true;
        case ChoiceForm::names:
            if (std::optional<std::vector<std::string>> names = namesIn(value)) {
                // The binding keeps the line number along with its names.
                choices.*line.binding = Binding{*names, lineNumber};
                return true;
            }
            return false;
    }
    return false;
}

}  // namespace

std::optional<int> wholeNumberWithin(std::string_view text, int lowest, int highest) {
    // At most nine digits keep the value below 10^9, so it cannot overflow an int; signs and
    // spaces are refused. "0042" within 0 to 100 gives 42.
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

std::string keptChoicesPath() {
    return choicesPath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

// A relative or absent XDG_CONFIG_HOME falls back to HOME/.config: with none set and HOME /home/p
// the path is /home/p/.config/quasarkin/choices. A relative or absent HOME gives an empty path,
// which readChoices takes as no file.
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

// The allowed values as a phrase for messages: a whole-number line with the word off and range 1
// to 9 gives "off or 1 to 9".
std::string choiceValues(const ChoiceLine& line) {
    switch (line.form) {
        case ChoiceForm::showMode:
            return "fullscreen or window";
        case ChoiceForm::wholeNumber:
            return (line.wordForZero != nullptr ? std::string(line.wordForZero) + " or " : "") +
                   std::to_string(line.lowest) + " to " + std::to_string(line.highest);
        case ChoiceForm::yesOrNo:
            return "yes or no";
        case ChoiceForm::names:
            return std::string(line.namesOf) + " names";
    }
    return {};
}

// The value as the file spells it, so that what is printed parses back the same; a zero with a
// word for zero prints the word, and names are joined by single spaces.
std::string choiceValue(const ChoiceLine& line, const Choices& choices) {
    switch (line.form) {
        case ChoiceForm::showMode:
            return choices.show == ShowMode::window ? "window" : "fullscreen";
        case ChoiceForm::wholeNumber: {
            int number = choices.*line.number;
            return number == 0 && line.wordForZero != nullptr ? line.wordForZero
                                                              : std::to_string(number);
        }
        case ChoiceForm::yesOrNo:
            return choices.*line.yesOrNo ? "yes" : "no";
        case ChoiceForm::names: {
            std::string names;
            for (const std::string& name : (choices.*line.binding).names) {
                names += (names.empty() ? "" : " ") + name;
            }
            return names;
        }
    }
    return {};
}

// Compares the printed values line by line, so a binding's line number plays no part in equality.
bool operator==(const Choices& a, const Choices& b) {
    for (const ChoiceLine& line : kChoiceLines) {
        if (choiceValue(line, a) != choiceValue(line, b)) {
            return false;
        }
    }
    return true;
}

// Starts from the default Choices, and a later line of a name overrides an earlier one. A message
// holds the line number, at most 60 bytes of the value, the allowed values and the value the
// choice keeps.
Choices parseChoices(std::string_view text, std::vector<std::string>& problems) {
    Choices choices;
    int lineNumber = 0;
    for (const TextLine& textLine : splitLines(text)) {
        ++lineNumber;
        const ChoiceLine* line = knownLine(textLine.name);
        // Unknown names, blank lines and comments pass, as does a known name whose value is taken.
        if (line == nullptr || takeValue(*line, textLine.value, lineNumber, choices)) {
            continue;
        }
        problems.push_back("line " + std::to_string(lineNumber) + ": \"" +
                           std::string(textLine.value.substr(0, 60)) + "\" is not " +
                           choiceValues(*line) + "; " + line->name + " keeps " +
                           choiceValue(*line, choices));
    }
    return choices;
}

// A fresh file: the header, then one line for each entry of kChoiceLines in its order.
std::string choicesText(const Choices& choices) {
    std::string text =
        "# Quasarkin's choices (quasarkin --help lists them). The game rewrites a value\n"
        "# when a key changes it, and leaves every other line as it stands.\n";
    for (const ChoiceLine& line : kChoiceLines) {
        text += std::string(line.name) + " = " + choiceValue(line, choices) + "\n";
    }
    return text;
}

std::string rewrittenChoicesText(std::string_view old, const Choices& kept) {
    // Empty or all-white-space old text is replaced by a fresh file instead.
    if (old.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        return choicesText(kept);
    }
    std::vector<std::string> ignored;
    // The old text's own reading, with its problems dropped, tells which values already match and
    // need no new line.
    const Choices was = parseChoices(old, ignored);
    const std::vector<TextLine> lines = splitLines(old);
    std::vector<std::string> texts;
    for (const TextLine& line : lines) {
        texts.emplace_back(line.whole);
    }
    std::string added;
    for (const ChoiceLine& line : kChoiceLines) {
        std::string value = choiceValue(line, kept);
        if (value == choiceValue(line, was)) {
            continue;
        }
        std::string text = std::string(line.name) + " = " + value;
        // The reader takes the last line of a name, so that is the one to change.
        auto last = std::find_if(lines.rbegin(), lines.rend(),
                                 [&](const TextLine& l) { return l.name == line.name; });
        // A name the old text lacks is appended after it.
        if (last == lines.rend()) {
            added += text + "\n";
            continue;
        }
        // A line that ended in CRLF keeps its '\r', so the file's line ends stay alike.
        const bool crlf = !last->whole.empty() && last->whole.back() == '\r';
        // rend() - last counts from the front: for the text's first line it is 1, giving index 0.
        texts[static_cast<std::size_t>(lines.rend() - last) - 1] = text + (crlf ? "\r" : "");
    }
    std::string text;
    // Joining the lines with '\n' gives back the old text exactly, apart from the replaced lines.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        text += (i == 0 ? "" : "\n") + texts[i];
    }
    // Old text without a final newline gets one first, so the first appended line does not run on
    // into its last line.
    if (!added.empty() && !text.empty() && text.back() != '\n') {
        text += '\n';
    }
    return text + added;
}

Choices readChoices() {
    // The file as this process last handed it over, not as it stood before.
    waitForKeptChoices();
    std::string path = keptChoicesPath();
    std::string text;
    // Without a folder to look in there is no file, and the game plays with the defaults.
    if (path.empty()) {
        return Choices{};
    }
    switch (readWholeFile(path.c_str(), kReadLimitBytes, text)) {
        // A missing file is the usual first run and is not reported.
        case FileReading::missing:
            return Choices{};
        case FileReading::unreadable:
            std::fprintf(stderr, "quasarkin: cannot read %s; playing with the usual choices\n",
                         path.c_str());
            return Choices{};
        case FileReading::read:
            break;
    }
    std::vector<std::string> problems;
    Choices choices = parseChoices(text, problems);
    // Each bad line is reported with the file's path; the lines that could be read still count.
    for (const std::string& problem : problems) {
        std::fprintf(stderr, "quasarkin: %s %s\n", path.c_str(), problem.c_str());
    }
    return choices;
}

void writeChoicesFile(const std::string& path, const Choices& kept) {
    std::string old;
    const bool read = readWholeFile(path.c_str(), kReadLimitBytes, old) == FileReading::read;
    if (!read) {
        old.clear();  // a file that cannot be read is replaced whole
    }
    std::string text = rewrittenChoicesText(old, kept);
    // A readable file whose text would not change is not written at all.
    if (read && text == old) {
        return;
    }
    // The folders are made first; if that or the write fails, the message says so and the choices
    // stay in memory only.
    if (!makeFolders(path.substr(0, path.rfind('/'))) || !replaceFileWhole(path.c_str(), text)) {
        std::fprintf(stderr, "quasarkin: cannot write %s; the choices are not kept\n",
                     path.c_str());
    }
}
