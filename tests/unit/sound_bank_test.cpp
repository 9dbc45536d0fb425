// The game's eight samples: loaded in a fixed order before the driver, effects
// restarted at one volume, the background loop started only while silent.
#include <allegro.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assets/asset_manifest.h"
#include "assets/sound_bank.h"
#include "fixture.h"
#include "game/game_state.h"
#include "manifest_files.h"
#include "platform/failure.h"

namespace fs = std::filesystem;

namespace {
namespace QUASARKIN_TEST_FILE {

using SampleFile = FieldFile<SAMPLE * SoundBank::*>;

// The bank's samples, each paired with the manifest's sound file in the same
// place, so that a sample loaded from another file than its own shows.
std::vector<SampleFile> sampleFiles() {
    SAMPLE* SoundBank::*fields[std::size(kSamples)];
    for (std::size_t i = 0; i < std::size(kSamples); ++i) {
        fields[i] = kSamples[i].field;
    }
    return pairWithManifest(AssetKind::sound, fields);
}

const std::vector<SampleFile> kSampleFiles = sampleFiles();
constexpr int kFileCount = 8;

// Each file gets its own length, so a sample shows which file it came from.
int framesOfFile(int index) {
    return 10 * (index + 1);
}

void putLittleEndian(std::ofstream& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// A valid 16-bit mono PCM WAV file of a short ramp.
void writeWav(const std::string& path, int frames) {
    constexpr std::uint32_t kRate = 11025;
    const auto dataBytes = static_cast<std::uint32_t>(frames * 2);
    std::ofstream out(path, std::ios::binary);
    out << "RIFF";
    putLittleEndian(out, 36 + dataBytes, 4);
    out << "WAVEfmt ";
    putLittleEndian(out, 16, 4);         // format chunk size
    putLittleEndian(out, 1, 2);          // PCM
    putLittleEndian(out, 1, 2);          // mono
    putLittleEndian(out, kRate, 4);      // frames a second
    putLittleEndian(out, kRate * 2, 4);  // bytes a second
    putLittleEndian(out, 2, 2);          // bytes a frame
    putLittleEndian(out, 16, 2);         // bits a sample
    out << "data";
    putLittleEndian(out, dataBytes, 4);
    for (int i = 0; i < frames; ++i) {
        putLittleEndian(out, static_cast<std::uint32_t>(i * 100), 2);
    }
}

class SoundBankTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        installLibrary();
        emptyAssetFolder("sound");
        for (int i = 0; i < kFileCount; ++i) {
            writeWav(kSampleFiles[i].path, framesOfFile(i));
        }
    }

    void TearDown() override {
        discardSamples();
        GameTest::TearDown();
    }

    void discardSamples() { discardLoaded(bank, kSampleFiles, destroy_sample); }

    // The code start-up throws, 0 when it succeeds.
    int startUpCode() {
        return thrownCode([this] { bank.startUp(); });
    }

    // Starts the bank and forgets the calls start-up made.
    void startBank() {
        ASSERT_EQ(startUpCode(), 0);
        headless::script.soundCalls.clear();
    }

    // The bank the game plays through: the headless wraps name its samples.
    SoundBank& bank = game.soundBank;
};

using Calls = std::vector<std::string>;

// The recorded calls as "play laser 235 128 1000 0" and "stop laser".
Calls soundCalls() {
    Calls calls;
    for (const headless::SoundCall& call : headless::script.soundCalls) {
        std::string name = headless::sampleName(call.sample);
        if (call.started) {
            calls.push_back("play " + name + " " + std::to_string(call.volume) + " " +
                            std::to_string(call.pan) + " " + std::to_string(call.frequency) + " " +
                            std::to_string(call.loop));
        } else {
            calls.push_back("stop " + name);
        }
    }
    return calls;
}

TEST_F(SoundBankTest, LoadsEveryFieldFromItsOwnFile) {
    ASSERT_EQ(startUpCode(), 0);

    EXPECT_EQ(bank.volume, 235);
    EXPECT_FALSE(bank.backgroundPlaying);
    for (int i = 0; i < kFileCount; ++i) {
        const SAMPLE* sample = bank.*kSampleFiles[i].field;
        ASSERT_NE(sample, nullptr) << kSampleFiles[i].path;
        EXPECT_EQ(sample->len, static_cast<unsigned long>(framesOfFile(i))) << kSampleFiles[i].path;
    }
    EXPECT_TRUE(headless::script.soundCalls.empty());
}

TEST_F(SoundBankTest, FirstUnloadableFileStopsStartUpWithCode15) {
    for (int missing = 0; missing < kFileCount; ++missing) {
        for (bool garbled : {false, true}) {
            SCOPED_TRACE(std::string(kSampleFiles[missing].path) +
                         (garbled ? " not a WAV" : " missing"));
            fs::remove(kSampleFiles[missing].path);
            if (garbled) {
                std::ofstream(kSampleFiles[missing].path) << "not a sound at all";
            }

            EXPECT_EQ(startUpCode(), kSoundMissing);
            // The files before it are loaded; it and every later one are not tried.
            for (int i = 0; i < kFileCount; ++i) {
                EXPECT_EQ(bank.*kSampleFiles[i].field != nullptr, i < missing)
                    << kSampleFiles[i].path;
            }

            discardSamples();
            writeWav(kSampleFiles[missing].path, framesOfFile(missing));
        }
    }
}

TEST_F(SoundBankTest, DriverThatCannotBeInstalledGivesCode15AfterTheSamplesAreLoaded) {
    headless::script.failing = headless::Step::installSound;

    EXPECT_EQ(startUpCode(), kSoundMissing);
    for (const SampleFile& file : kSampleFiles) {
        EXPECT_NE(bank.*file.field, nullptr) << file.path;
    }
}

TEST_F(SoundBankTest, EffectRestartsFromItsBeginningAtTheBankVolume) {
    startBank();

    bank.play(bank.laser);
    bank.play(bank.enemyExplosion);
    bank.play(bank.laser);

    EXPECT_EQ(soundCalls(), (Calls{"stop laser", "play laser 235 128 1000 0", "stop enemyExplosion",
                                   "play enemyExplosion 235 128 1000 0", "stop laser",
                                   "play laser 235 128 1000 0"}));
}

TEST_F(SoundBankTest, BackgroundLoopStartsQuietlyOnlyWhileSilentAndAlwaysStops) {
    startBank();

    bank.startBackground();
    bank.startBackground();
    EXPECT_TRUE(bank.backgroundPlaying);
    bank.stopBackground();
    EXPECT_FALSE(bank.backgroundPlaying);
    bank.stopBackground();
    bank.startBackground();
    EXPECT_TRUE(bank.backgroundPlaying);

    EXPECT_EQ(soundCalls(), (Calls{"play background 20 128 1000 1", "stop background",
                                   "stop background", "play background 20 128 1000 1"}));
}

TEST_F(SoundBankTest, ShutDownStopsEverySampleInOrderAndLetsThemGo) {
    startBank();
    bank.startBackground();
    headless::script.soundCalls.clear();
    std::vector<const SAMPLE*> stopOrder = {
        bank.background,      bank.laser,     bank.ufoBullet, bank.enemyExplosion,
        bank.playerExplosion, bank.gameStart, bank.levelEnd,  bank.claw};

    bank.shutDown();

    EXPECT_FALSE(bank.backgroundPlaying);
    std::vector<const SAMPLE*> stopped;
    for (const headless::SoundCall& call : headless::script.soundCalls) {
        EXPECT_FALSE(call.started);
        stopped.push_back(call.sample);
    }
    EXPECT_EQ(stopped, stopOrder);
    for (const SampleFile& file : kSampleFiles) {
        EXPECT_EQ(bank.*file.field, nullptr) << file.path;
    }
}

TEST_F(SoundBankTest, StopAllSilencesEverySampleAndTheLoopStartsAgainAfter) {
    startBank();
    bank.startBackground();
    bank.play(bank.laser);
    headless::script.soundCalls.clear();

    bank.stopAll();

    EXPECT_FALSE(bank.backgroundPlaying);
    EXPECT_EQ(soundCalls(),
              (Calls{"stop background", "stop laser", "stop ufoBullet", "stop enemyExplosion",
                     "stop playerExplosion", "stop gameStart", "stop levelEnd", "stop claw"}));
    for (const SampleFile& file : kSampleFiles) {
        EXPECT_NE(bank.*file.field, nullptr) << file.path;
    }
    headless::script.soundCalls.clear();
    bank.startBackground();
    EXPECT_EQ(soundCalls(), Calls{"play background 20 128 1000 1"});
}

}  // namespace QUASARKIN_TEST_FILE
}  // namespace
