// The game's sounds as the library loads them from data/sound, and the asset
// generator's synthesiser refusing a source it cannot read.
#include <allegro.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "assets/asset_manifest.h"
#include "fixture.h"
#include "synth_render.h"
#include "synth_source.h"

namespace {
namespace QUASARKIN_TEST_FILE {

// One sound file to check. longestSeconds is an upper bound on its length, len / freq.
struct SoundFile {
    const char* path;
    double longestSeconds;
    bool loop;  // played looped: its end must run on into its start
};

// The parameter list for SoundFileTest. fileName expects six characters before each path's stem.
const SoundFile kSoundFiles[] = {
    {asset::kLaserSound, 0.3, false},          {asset::kBgsoundSound, 8, true},
    {asset::kUfobulletSound, 0.3, false},      {asset::kPlayerexplosionSound, 1.5, false},
    {asset::kEnemyexplosionSound, 1.5, false}, {asset::kClawSound, 1, false},
    {asset::kGamestartSound, 2.5, false},      {asset::kLevelendSound, 2.5, false},
};

constexpr int kLowestRate = 22050;  // Hz
// About 2% of full scale: the limit for the very first and very last sample.
constexpr double kNearZero = 0.02 * kFullScale;
// 20 * log10(0.1) is -20, so this limit is a tenth of full scale.
constexpr double kQuietEdge = 0.1 * kFullScale;  // -20 dBFS
// At 22050 Hz this window is 22 samples, and at 44100 Hz it is 44 samples.
constexpr double kEdgeSeconds = 0.001;

double decibels(double sample) {
    // Gives the level relative to full scale, so half of full scale is about -6.02 dB. A peak of 0
    // gives minus infinity, so a silent file fails the -15 floor.
    return 20 * std::log10(sample / kFullScale);
}

class SoundFileTest : public GameTest, public ::testing::WithParamInterface<SoundFile> {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        installLibrary();
        sample = load_sample(GetParam().path);
        ASSERT_NE(sample, nullptr) << GetParam().path << " does not load";
        // Only 16-bit mono is accepted, because the loop below reads one unsigned short per
        // sample.
        ASSERT_EQ(sample->bits, 16);
        ASSERT_EQ(sample->stereo, 0);
        // The library keeps 16-bit data unsigned, offset by 0x8000.
        const auto* data = static_cast<const unsigned short*>(sample->data);
        for (unsigned long i = 0; i < sample->len; ++i) {
            // Stored 0x8000 becomes 0, which is silence, 0xFFFF becomes 32767 and 0 becomes
            // -32768.
            samples.push_back(int(data[i]) - 0x8000);
        }
        // Later checks read the first and last sample and index the data, which needs at least one
        // sample.
        ASSERT_FALSE(samples.empty());
    }

    void TearDown() override {
        destroy_sample(sample);
        GameTest::TearDown();
    }

    // The loudest sample among count of them from first on.
    int peakOf(size_t first, size_t count) const {
        // first + count must not pass samples.size(). A count of 0 gives 0.
        int peak = 0;
        for (size_t i = first; i < first + count; ++i) {
            peak = std::max(peak, std::abs(samples[i]));
        }
        return peak;
    }

    SAMPLE* sample = nullptr;
    std::vector<int> samples;
};

TEST_P(SoundFileTest, PlaysAtFullRateWithinItsLength) {
    EXPECT_GE(sample->freq, kLowestRate);
    // 44100 samples at 22050 Hz is 2 seconds, for example.
    EXPECT_LE(double(sample->len) / sample->freq, GetParam().longestSeconds);
}

// The sounds are balanced by loudness (tools/measure/sound-report.py --check), so their
// peaks differ; none may clip, and none may have come out all but silent.
TEST_P(SoundFileTest, PeaksBelowClippingAndAboveNearSilence) {
    double peak = decibels(peakOf(0, samples.size()));
    // -15 dB is about 18% of full scale, and -0.5 dB is about 94%.
    EXPECT_GE(peak, -15);
    EXPECT_LE(peak, -0.5);
}

TEST_P(SoundFileTest, BeginsAndEndsAtSilence) {
    EXPECT_LE(std::abs(samples.front()), kNearZero);
    if (GetParam().loop) {
        return;  // its end runs on into its start: the seam, checked below
    }
    EXPECT_LE(std::abs(samples.back()), kNearZero);
    // The window is truncated to whole samples, and the last window starts edge samples before the
    // end.
    size_t edge = size_t(kEdgeSeconds * sample->freq);
    EXPECT_LE(peakOf(0, edge), kQuietEdge) << "the first millisecond is loud";
    EXPECT_LE(peakOf(samples.size() - edge, edge), kQuietEdge) << "the last millisecond is loud";
}

std::string fileName(const ::testing::TestParamInfo<SoundFile>& file) {
    std::string name = file.param.path;
    // Drops the first six characters and everything from the first dot on, leaving a stem that
    // gtest accepts as the case name.
    return name.substr(6, name.find('.') - 6);
}

INSTANTIATE_TEST_SUITE_P(EveryFile, SoundFileTest, ::testing::ValuesIn(kSoundFiles), fileName);

// Keeps only the looped files, so LoopFileTest is instantiated just for them.
std::vector<SoundFile> loopFiles() {
    std::vector<SoundFile> loops;
    std::copy_if(std::begin(kSoundFiles), std::end(kSoundFiles), std::back_inserter(loops),
                 [](const SoundFile& file) { return file.loop; });
    return loops;
}

using LoopFileTest = SoundFileTest;

// A click is a sudden change of slope: across the seam the wave must bend no
// more sharply than it does anywhere inside the loop.
TEST_P(LoopFileTest, RunsOnIntoItsStartWithoutAClick) {
    auto bend = [&](size_t at) {
        size_t n = samples.size();
        // The absolute second difference. Indices wrap modulo n, so at 0 and n - 1 the bend spans
        // the seam. For example, 0, 10, 20 bends by 0, and 0, 10, 0 bends by 20.
        return std::abs(samples[(at + 1) % n] - 2 * samples[at] + samples[(at + n - 1) % n]);
    };
    int sharpestInside = 0;
    // Inside the loop the indices 1 to n - 2 never wrap, so only the wave's own bends are measured
    // here.
    for (size_t i = 1; i + 1 < samples.size(); ++i) {
        sharpestInside = std::max(sharpestInside, bend(i));
    }
    // The seam touches both the last and the first sample, so the bend at each must be no sharper
    // than any inside.
    EXPECT_LE(bend(samples.size() - 1), sharpestInside);
    EXPECT_LE(bend(0), sharpestInside);
}

INSTANTIATE_TEST_SUITE_P(Loops, LoopFileTest, ::testing::ValuesIn(loopFiles()), fileName);

struct BadSoundSource {
    const char* text;
    const char* message;  // what parseSoundSource must say, after "bad.sound:"
};

const BadSoundSource kBadSoundSources[] = {
    {"wave = sine\n", "1: 'wave' comes before any section"},
    {"[voise]\n", "1: unknown section [voise]: [sound], [instrument NAME] or [voice]"},
    {"[voice]\nwave = sine\nfrequncy = 440 Hz\n", "3: unknown key 'frequncy' in [voice]"},
    {"[voice]\nfrequency = 0.44 kHz\n", "2: frequency is written in Hz, not with 'kHz'"},
    {"[voice]\nfrequency = 440 Hz\nsustain = 0.1\n",
     "3: sustain is written in s, not with no unit"},
    {"[voice]\nfrequency = 440 Hz\nsustain = short s\n",
     "3: sustain wants a number, not 'short s'"},
    {"[voice]\nfrequency = 440 Hz\nduty = 1.5\n", "3: duty must be within 0.05..0.95"},
    {"[voice]\nwave = triangle\n", "2: wave is square, sawtooth, sine or noise, not 'triangle'"},
    {"[voice]\nnote = H4\n", "2: note is a letter, an optional # or b, and an octave digit"},
    {"[voice]\nnote = A4\nsustain = 1 s\nsustain = 2 s\n",
     "4: 'sustain' given twice in one section"},
    {"[voice]\nnote = A4\nfrequency = 440 Hz\n", "3: a voice has a frequency or a note, not both"},
    {"# laser\n\n[voice]\nwave = sine\nsustain = 1 s\n", "3: a voice needs a frequency or a note"},
    {"[voice]\nnote = A4\n", "1: a voice needs an attack, a sustain or a decay"},
    {"[voice]\nnote = A4\ndecay = 1 s\nwave = sine\nduty = 0.2\n",
     "1: duty belongs to square waves only"},
    {"[voice]\nnote = A4\ndecay = 1 s\nresonance = 0.5\n", "1: resonance needs lowpass"},
    {"[voice]\ninstrument = lead\n", "2: no instrument named 'lead' above this voice"},
    {"[sound]\nloop = yes\n[voice]\nnote = A4\ndecay = 1 s\n", "1: a loop needs its length"},
    {"[sound]\npeak = -1 dB\n", "2: no [voice] section: nothing to sound"},
};

TEST(SoundSourceTest, RefusesAFaultNamingItsFileAndLine) {
    for (const BadSoundSource& bad : kBadSoundSources) {
        SCOPED_TRACE(bad.text);
        SoundSource sound;
        std::string error;
        EXPECT_FALSE(parseSoundSource(bad.text, "bad.sound", sound, error));
        EXPECT_EQ(error.rfind(std::string("bad.sound:") + bad.message, 0), 0u) << error;
    }
}

TEST(SoundSourceTest, ReadsNotesAndLetsAVoiceChangeItsInstrument) {
    const char* text =
        "[instrument lead]\n"
        "wave = sawtooth\n"
        "note = A4\n"
        "sustain = 0.1 s  # a comment\n"
        "\n"
        "[voice]\n"
        "instrument = lead\n"
        "\n"
        "[voice]\n"
        "instrument = lead\n"
        "start = 0.5 s\n"
        "note = C#5\n"
        "\n"
        "[voice]\n"
        "note = Bb2\n"
        "decay = 0.2 s\n";
    SoundSource sound;
    std::string error;
    // An [instrument] section sets defaults and makes no voice, so the three [voice] sections give
    // three voices.
    ASSERT_TRUE(parseSoundSource(text, "good.sound", sound, error)) << error;
    ASSERT_EQ(sound.voices.size(), 3u);
    // A4 is 440 Hz. C#5 is four semitones higher, 440 * 2^(4/12) = 554.37, and Bb2 is 23 semitones
    // lower, 116.54.
    EXPECT_NEAR(sound.voices[0].frequency, 440, 0.01);
    EXPECT_EQ(sound.voices[0].wave, Wave::sawtooth);
    EXPECT_NEAR(sound.voices[1].frequency, 554.37, 0.01);
    // The second voice inherits the instrument's wave and sustain but replaces its note and adds a
    // start time.
    EXPECT_EQ(sound.voices[1].wave, Wave::sawtooth);
    EXPECT_DOUBLE_EQ(sound.voices[1].sustain, 0.1);
    EXPECT_DOUBLE_EQ(sound.voices[1].start, 0.5);
    EXPECT_NEAR(sound.voices[2].frequency, 116.54, 0.01);
    // The third voice has no instrument, so it gets the square wave and no sustain.
    EXPECT_EQ(sound.voices[2].wave, Wave::square);
    EXPECT_DOUBLE_EQ(sound.voices[2].sustain, 0);
}

}  // namespace QUASARKIN_TEST_FILE
}  // namespace
