// Reads a .sound file: "key = value unit" lines under [sound], [instrument NAME]
// and [voice] headers, and # comments. Every number is checked against its
// unit and range.
#include "synth_source.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

namespace {

// Each row ties a key name to its exact unit, an inclusive range and the member it fills. This
// lets `setNumber` handle every numeric key of one record type.
template <typename Record>
struct NumberKey {
    const char* name;
    const char* unit;  // "" for a plain number
    double low;
    double high;
    double Record::*field;
};

// A key that is not written keeps its default from `SoundSource`.
constexpr NumberKey<SoundSource> kSoundKeys[] = {
    {"peak", "dB", -20, -0.1, &SoundSource::peak},
    {"fade", "s", 0.001, 0.1, &SoundSource::fade},
    {"length", "s", 0.01, 30, &SoundSource::length},
};

// A key that is not written keeps the `Voice` default, or the value copied from an instrument.
constexpr NumberKey<Voice> kVoiceKeys[] = {
    {"start", "s", 0, 30, &Voice::start},
    {"volume", "", 0, 1, &Voice::volume},
    {"duty", "", 0.05, 0.95, &Voice::duty},
    {"duty_sweep", "/s", -20, 20, &Voice::dutySweep},
    {"attack", "s", 0, 10, &Voice::attack},
    {"sustain", "s", 0, 30, &Voice::sustain},
    {"punch", "", 0, 1, &Voice::punch},
    {"decay", "s", 0, 10, &Voice::decay},
    {"frequency", "Hz", 1, 20000, &Voice::frequency},
    {"slide", "oct/s", -100, 100, &Voice::slide},
    {"delta_slide", "oct/s/s", -1000, 1000, &Voice::deltaSlide},
    {"vibrato_depth", "semitones", 0, 12, &Voice::vibratoDepth},
    {"vibrato_speed", "Hz", 0.01, 100, &Voice::vibratoSpeed},
    {"arpeggio", "x", 0.1, 10, &Voice::arpeggio},
    {"arpeggio_time", "s", 0, 30, &Voice::arpeggioTime},
    {"lowpass", "Hz", 10, 20000, &Voice::lowpass},
    {"lowpass_sweep", "oct/s", -100, 100, &Voice::lowpassSweep},
    {"resonance", "", 0, 1, &Voice::resonance},
    {"highpass", "Hz", 10, 20000, &Voice::highpass},
    {"highpass_sweep", "oct/s", -100, 100, &Voice::highpassSweep},
};

// A voice key that means nothing without another one.
struct KeyNeed {
    const char* key;
    const char* needs;
};

// These rules are checked against `keysSet` when a voice closes, so a key taken from an instrument
// meets a need too. The pairs listed both ways make arpeggio and vibrato all-or-nothing.
constexpr KeyNeed kVoiceNeeds[] = {
    {"lowpass_sweep", "lowpass"},       {"resonance", "lowpass"},
    {"highpass_sweep", "highpass"},     {"arpeggio", "arpeggio_time"},
    {"arpeggio_time", "arpeggio"},      {"vibrato_depth", "vibrato_speed"},
    {"vibrato_speed", "vibrato_depth"},
};

struct WaveName {
    const char* name;
    Wave wave;
};

constexpr WaveName kWaveNames[] = {
    {"square", Wave::square},
    {"sawtooth", Wave::sawtooth},
    {"sine", Wave::sine},
    {"noise", Wave::noise},
};

// Semitones above C of each letter, A to G.
constexpr int kLetterSemitones[] = {9, 11, 0, 2, 4, 5, 7};
// A4 is octave 4 times 12 plus the 9 semitones of A, which is 57. So "A4" gives exactly 440 Hz.
constexpr double kConcertA = 440;  // Hz of A4
constexpr int kConcertAKey = 57;   // A4 counted in semitones from C0

// `none` lasts until the first header, and keys are refused while it holds.
enum class Section { none, sound, instrument, voice };

// Voice keys shared by the voices that name it, each free to change any of them.
struct Instrument {
    std::string name;
    Voice voice;
    // These are the keys the instrument's section set, recorded when it closes. They are copied
    // into a voice's `keysSet` when the voice uses the instrument.
    std::vector<std::string> keys;
};

bool contains(const std::vector<std::string>& keys, const std::string& key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Holds the state of one parse. `name`, `sound` and `error` refer to the caller's arguments.
// `keysWritten` catches repeated keys and places "instrument" first. `keysSet` feeds the checks in
// `closeSection`.
struct Reader {
    const std::string& name;
    SoundSource& sound;
    std::string& error;
    Section section = Section::none;
    int sectionLine = 0;
    bool soundSeen = false;
    std::vector<Instrument> instruments = {};
    std::vector<std::string> keysWritten = {};  // in the open section
    std::vector<std::string> keysSet = {};      // written, or taken from an instrument

    bool fail(int line, const std::string& what) {
        error = name + ":" + std::to_string(line) + ": " + what;
        return false;
    }
    bool set(const std::string& key) const { return contains(keysSet, key); }
    // Called only outside [sound]. `readLine` has already refused keys before any section, so here
    // the section is a voice or an instrument.
    Voice& voice() {
        return section == Section::voice ? sound.voices.back() : instruments.back().voice;
    }
};

std::string trimmed(const std::string& text) {
    // Stripping '\r' lets files with CRLF line ends read the same.
    const char* space = " \t\r";
    size_t first = text.find_first_not_of(space);
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// A number and the unit written after it; false when the number does not read.
bool splitNumber(const std::string& value, double& number, std::string& unit) {
    // The number ends at the first space or tab, so "0.5 s" splits into "0.5" and "s".
    // `from_chars` must use every character of that part, so "0.5s" is not a number. Infinities
    // and NaN are refused as well.
    size_t end = value.find_first_of(" \t");
    std::string digits = value.substr(0, end);
    const char* last = digits.data() + digits.size();
    auto [stop, status] = std::from_chars(digits.data(), last, number);
    if (status != std::errc() || stop != last || !std::isfinite(number)) {
        return false;
    }
    unit = end == std::string::npos ? std::string() : trimmed(value.substr(end));
    return true;
}

template <typename Record, size_t kCount>
const NumberKey<Record>* findKey(const NumberKey<Record> (&keys)[kCount], const std::string& key) {
    for (const NumberKey<Record>& row : keys) {
        if (key == row.name) {
            return &row;
        }
    }
    return nullptr;
}

template <typename Record>
bool setNumber(Reader& reader, int line, const NumberKey<Record>& row, const std::string& value,
               Record& record) {
    double number = 0;
    std::string unit;
    if (!splitNumber(value, number, unit)) {
        return reader.fail(line, std::string(row.name) + " wants a number, not '" + value + "'");
    }
    // The unit must match exactly. Plain numbers have "" as their unit, so "volume = 0.5 x" fails.
    if (unit != row.unit) {
        std::string wanted = *row.unit ? std::string("in ") + row.unit : "as a plain number";
        std::string written = unit.empty() ? "no unit" : "'" + unit + "'";
        return reader.fail(
            line, std::string(row.name) + " is written " + wanted + ", not with " + written);
    }
    // The bounds are inclusive. For example, a peak of -0.1 dB passes and 0 dB fails.
    if (number < row.low || number > row.high) {
        std::ostringstream range;
        range << row.name << " must be within " << row.low << ".." << row.high << " " << row.unit;
        // `trimmed` removes the trailing space left when the unit is "".
        return reader.fail(line, trimmed(range.str()));
    }
    record.*row.field = number;
    return true;
}

// "A4" is 440 Hz; a '#' or 'b' after the letter raises or lowers it a semitone.
bool noteFrequency(const std::string& note, double& frequency) {
    // `kLetterSemitones` is indexed by letter, so the range check must come first. For example,
    // C#5 gives semitone 0+1, key 5*12+1=61, and about 554.37 Hz. Cb4 gives key 47, the same as
    // B3.
    if (note.size() < 2 || note[0] < 'A' || note[0] > 'G') {
        return false;
    }
    int semitone = kLetterSemitones[note[0] - 'A'];
    size_t at = 1;
    if (note[at] == '#' || note[at] == 'b') {
        semitone += note[at] == '#' ? 1 : -1;
        ++at;
    }
    // Exactly one octave digit must end the note.
    if (at + 1 != note.size() || note[at] < '0' || note[at] > '9') {
        return false;
    }
    int key = (note[at] - '0') * 12 + semitone;
    frequency = kConcertA * std::pow(2.0, (key - kConcertAKey) / 12.0);
    return true;
}

bool setVoiceWord(Reader& reader, int line, const std::string& key, const std::string& value,
                  Voice& voice) {
    if (key == "wave") {
        for (const WaveName& row : kWaveNames) {
            if (value == row.name) {
                voice.wave = row.wave;
                return true;
            }
        }
        return reader.fail(line, "wave is square, sawtooth, sine or noise, not '" + value + "'");
    }
    // Only "wave" and "note" reach this function, so any key other than "wave" is read as a note.
    // The note writes straight into `frequency`.
    if (!noteFrequency(value, voice.frequency)) {
        return reader.fail(line,
                           "note is a letter, an optional # or b, and an octave digit "
                           "(A4, C#5, Bb3), not '" +
                               value + "'");
    }
    return true;
}

// Starts the open voice as a copy of a named instrument.
bool useInstrument(Reader& reader, int line, const std::string& name) {
    if (reader.section != Section::voice) {
        return reader.fail(line, "only a [voice] can use an instrument");
    }
    // `readLine` has already recorded "instrument" itself, so one key written means nothing came
    // before it.
    if (reader.keysWritten.size() > 1) {
        return reader.fail(line, "instrument comes first in its voice");
    }
    for (const Instrument& instrument : reader.instruments) {
        if (instrument.name == name) {
            // The whole voice is copied, then its line is set back to the [voice] header so later
            // errors point there. `keysSet` may now hold a key twice, which `contains` does not
            // mind.
            reader.sound.voices.back() = instrument.voice;
            reader.sound.voices.back().line = reader.sectionLine;
            reader.keysSet.insert(reader.keysSet.end(), instrument.keys.begin(),
                                  instrument.keys.end());
            return true;
        }
    }
    return reader.fail(line, "no instrument named '" + name + "' above this voice");
}

bool setKey(Reader& reader, int line, const std::string& key, const std::string& value) {
    if (reader.section == Section::sound) {
        if (key == "loop") {
            if (value != "yes" && value != "no") {
                return reader.fail(line, "loop is yes or no, not '" + value + "'");
            }
            reader.sound.loop = value == "yes";
            return true;
        }
        if (const NumberKey<SoundSource>* row = findKey(kSoundKeys, key)) {
            return setNumber(reader, line, *row, value, reader.sound);
        }
        return reader.fail(line, "unknown key '" + key + "' in [sound]");
    }
    // Inside an [instrument] section this key still goes to `useInstrument`, which refuses it.
    if (key == "instrument") {
        return useInstrument(reader, line, value);
    }
    Voice& voice = reader.voice();
    const std::vector<std::string>& written = reader.keysWritten;
    // This checks `keysWritten` rather than `keysSet`, so a voice may give a frequency over its
    // instrument's note.
    if ((key == "note" && contains(written, "frequency")) ||
        (key == "frequency" && contains(written, "note"))) {
        return reader.fail(line, "a voice has a frequency or a note, not both");
    }
    if (key == "wave" || key == "note") {
        return setVoiceWord(reader, line, key, value, voice);
    }
    if (const NumberKey<Voice>* row = findKey(kVoiceKeys, key)) {
        return setNumber(reader, line, *row, value, voice);
    }
    const char* section = reader.section == Section::voice ? "[voice]" : "an instrument";
    return reader.fail(line, "unknown key '" + key + "' in " + section);
}

// The checks that need the whole section.
bool closeSection(Reader& reader) {
    // Errors found here are reported at the section's header line.
    int line = reader.sectionLine;
    if (reader.section == Section::sound) {
        // `mix` wraps a loop's voices onto its length, and the length must be written, not left at
        // its default.
        if (reader.sound.loop && !reader.set("length")) {
            return reader.fail(line, "a loop needs its length");
        }
        if (reader.sound.loop && reader.set("fade")) {
            return reader.fail(line, "a loop has no fade: its seam joins its start");
        }
        return true;
    }
    if (reader.section == Section::instrument) {
        // This must run before `openSection` clears `keysSet`. That is why `openSection` closes
        // the previous section first.
        reader.instruments.back().keys = reader.keysSet;
        return true;
    }
    if (reader.section != Section::voice) {
        return true;
    }
    const Voice& voice = reader.sound.voices.back();
    if (!reader.set("frequency") && !reader.set("note")) {
        return reader.fail(line, "a voice needs a frequency or a note");
    }
    // With all three at zero, `renderVoice` would make no samples.
    if (voice.attack + voice.sustain + voice.decay <= 0) {
        return reader.fail(line, "a voice needs an attack, a sustain or a decay");
    }
    // `keysSet` counts inherited keys too, so a sine voice built on an instrument that sets duty
    // fails here.
    if (voice.wave != Wave::square && (reader.set("duty") || reader.set("duty_sweep"))) {
        return reader.fail(line, "duty belongs to square waves only");
    }
    for (const KeyNeed& rule : kVoiceNeeds) {
        if (reader.set(rule.key) && !reader.set(rule.needs)) {
            return reader.fail(line, std::string(rule.key) + " needs " + rule.needs);
        }
    }
    return true;
}

bool openSection(Reader& reader, int line, const std::string& header) {
    if (!closeSection(reader)) {
        return false;
    }
    // `header` cannot be empty here, because `readLine` only sends text starting with '['.
    if (header.back() != ']') {
        return reader.fail(line, "a section header ends with ']'");
    }
    reader.keysWritten.clear();
    reader.keysSet.clear();
    reader.sectionLine = line;
    if (header == "[voice]") {
        reader.section = Section::voice;
        reader.sound.voices.emplace_back();
        reader.sound.voices.back().line = line;
        return true;
    }
    const std::string instrument = "[instrument ";
    // "[instrument]" with no space does not match this prefix and ends up as an unknown section.
    if (header.compare(0, instrument.size(), instrument) == 0) {
        // The name is the text between the prefix and the closing ']', trimmed. So "[instrument
        // lead ]" names "lead".
        std::string name =
            trimmed(header.substr(instrument.size(), header.size() - 1 - instrument.size()));
        if (name.empty() || name.find_first_of(" \t[]") != std::string::npos) {
            return reader.fail(line, "an instrument's name is one word: [instrument NAME]");
        }
        for (const Instrument& known : reader.instruments) {
            if (known.name == name) {
                return reader.fail(line, "a second instrument named '" + name + "'");
            }
        }
        reader.section = Section::instrument;
        reader.instruments.push_back({name, Voice{}, {}});
        return true;
    }
    if (header != "[sound]") {
        return reader.fail(line,
                           "unknown section " + header + ": [sound], [instrument NAME] or [voice]");
    }
    if (reader.soundSeen) {
        return reader.fail(line, "a second [sound] section");
    }
    reader.section = Section::sound;
    reader.soundSeen = true;
    return true;
}

bool readLine(Reader& reader, int line, const std::string& text) {
    // Only non-empty text is passed in, so `text[0]` exists.
    if (text[0] == '[') {
        return openSection(reader, line, text);
    }
    size_t equals = text.find('=');
    if (equals == std::string::npos) {
        return reader.fail(line, "expected 'key = value', a [section] or a # comment");
    }
    std::string key = trimmed(text.substr(0, equals));
    std::string value = trimmed(text.substr(equals + 1));
    // The key is split out first so that this message can name it.
    if (reader.section == Section::none) {
        return reader.fail(line, "'" + key + "' comes before any section");
    }
    if (key.empty() || value.empty()) {
        return reader.fail(line, "expected 'key = value'");
    }
    // Only keys written in this section count as repeats, so overriding an instrument's key is
    // allowed.
    if (contains(reader.keysWritten, key)) {
        return reader.fail(line, "'" + key + "' given twice in one section");
    }
    reader.keysWritten.push_back(key);
    reader.keysSet.push_back(key);
    return setKey(reader, line, key, value);
}

// A '#' opens a comment at the start of a line or after a space; in "C#5" it is
// part of the note.
size_t commentStart(const std::string& line) {
    // In "note = C#5 # lead", the first '#' follows 'C' and is kept. The second follows a space
    // and starts the comment.
    for (size_t at = line.find('#'); at != std::string::npos; at = line.find('#', at + 1)) {
        if (at == 0 || line[at - 1] == ' ' || line[at - 1] == '\t') {
            return at;
        }
    }
    return std::string::npos;
}

}  // namespace

// Stops at the first fault and writes `error` only then. `sound` is reset first, but a failed
// parse may leave it partly filled.
bool parseSoundSource(const std::string& text, const std::string& name, SoundSource& sound,
                      std::string& error) {
    sound = SoundSource{};
    Reader reader{name, sound, error};
    std::istringstream lines(text);
    std::string raw;
    int line = 0;
    while (std::getline(lines, raw)) {
        ++line;
        // With no comment, `substr` with npos keeps the whole line.
        std::string content = trimmed(raw.substr(0, commentStart(raw)));
        if (!content.empty() && !readLine(reader, line, content)) {
            return false;
        }
    }
    // No header follows the last section, so it is closed here.
    if (!closeSection(reader)) {
        return false;
    }
    if (sound.voices.empty()) {
        // A source with no voice is reported at its last line.
        return reader.fail(line, "no [voice] section: nothing to sound");
    }
    return true;
}
