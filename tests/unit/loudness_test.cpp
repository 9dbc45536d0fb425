// How loud the game is heard: the volume and mute at the library's mixer, the M
// key, the start without a sound device, and the loudest the mix can get.
#include <allegro.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "assets/sound_bank.h"
#include "field/starship.h"
#include "fixture.h"
#include "game/frame_loop.h"
#include "platform/failure.h"
#include "player.h"
#include "state/game_state.h"
#include "store/choices.h"

namespace {
namespace QUASARKIN_TEST_FILE {

constexpr int kEffectVolume = 235;     // what the bank plays every effect with
constexpr int kBackgroundVolume = 20;  // and the loop

// A centred voice's gain in the library's mixer as 4.4.3 computes it (its
// mixer.c: the play volume times the digital volume in whole steps, then the
// per-voice scale), on the right channel, the louder by a step; 1 is full scale.
double voiceGain(int playVolume) {
    int volume = playVolume * headless::script.mixerVolume / 255;
    int right = volume * 128;
    right += right >> 7;
    return std::min((right << 1) >> headless::script.voiceScale, 65535) / 65536.0;
}

double decibels(double ratio) {
    return 20 * std::log10(ratio);
}

class LoudnessTest : public GameTest {
  protected:
    // Starts the game again from nothing, with `choices` for this run.
    void restartGame(const Choices& choices) {
        stopGame();
        headless::reset();
        resetGameState();
        game.choices = choices;
        startGame();
    }

    // One frame pass with M down or up.
    static void frameWithM(bool down) {
        key[KEY_M] = down ? 1 : 0;
        runFramePass();
    }
};

TEST_F(LoudnessTest, EveryVolumeScalesEffectsAndLoopTogether) {
    startGame();
    game.soundBank.setLoudness(100, false);
    const double fullEffect = voiceGain(kEffectVolume);
    const double balance = decibels(double(kBackgroundVolume) / kEffectVolume);
    for (int percent = 1; percent <= 100; ++percent) {
        SCOPED_TRACE("volume " + std::to_string(percent));
        game.soundBank.setLoudness(percent, false);
        double effect = voiceGain(kEffectVolume);
        double loop = voiceGain(kBackgroundVolume);
        ASSERT_GT(loop, 0) << "the loop is lost";
        // Amplitude in proportion: 50 is 6 dB under 100.
        EXPECT_NEAR(decibels(effect / fullEffect), decibels(percent / 100.0), 0.5);
        EXPECT_NEAR(decibels(loop / effect), balance, 1.5);
    }
    game.soundBank.setLoudness(0, false);
    EXPECT_EQ(voiceGain(kEffectVolume), 0);
    EXPECT_EQ(voiceGain(kBackgroundVolume), 0);
}

TEST_F(LoudnessTest, MutingSilencesEveryVoiceAndUnmutingBringsBackTheSameLoudness) {
    startGame();
    for (int percent : {100, 37, 0}) {
        SCOPED_TRACE("volume " + std::to_string(percent));
        game.soundBank.setLoudness(percent, false);
        double effect = voiceGain(kEffectVolume);
        double loop = voiceGain(kBackgroundVolume);
        int digital = headless::script.mixerVolume;

        game.soundBank.setLoudness(percent, true);
        EXPECT_EQ(voiceGain(kEffectVolume), 0);
        EXPECT_EQ(voiceGain(kBackgroundVolume), 0);
        // The digital volume stays: the library would lose the voices' own volumes.
        EXPECT_EQ(headless::script.mixerVolume, digital);

        game.soundBank.setLoudness(percent, false);
        EXPECT_EQ(voiceGain(kEffectVolume), effect);
        EXPECT_EQ(voiceGain(kBackgroundVolume), loop);
    }
}

TEST_F(LoudnessTest, StartUpPlaysAtTheChosenVolumeAndMute) {
    game.choices.volume = 50;
    startGame();
    double half = voiceGain(kEffectVolume);
    restartGame(Choices{});
    EXPECT_NEAR(decibels(half / voiceGain(kEffectVolume)), -6.0, 0.2);
    Choices muted;
    muted.muted = true;
    restartGame(muted);
    EXPECT_EQ(voiceGain(kEffectVolume), 0);
}

TEST_F(LoudnessTest, MTogglesMuteOncePerPressInEveryFrameAndTheFileKeepsIt) {
    startGame();
    game.keptChoices.volume = 80;  // the file's, under a --volume of 100 for this run
    double heard = voiceGain(kEffectVolume);
    ASSERT_GT(heard, 0);

    frameWithM(true);  // attract
    EXPECT_TRUE(game.choices.muted);
    EXPECT_EQ(voiceGain(kEffectVolume), 0);
    for (int held = 0; held < 3; ++held) {
        frameWithM(true);
    }
    EXPECT_TRUE(game.choices.muted) << "held, M counts once";
    Choices kept = readChoices();
    EXPECT_TRUE(kept.muted);
    EXPECT_EQ(kept.volume, 80) << "only the mute changes in the file";

    frameWithM(false);
    key[KEY_ENTER] = 1;
    frameWithM(false);  // the new game
    key[KEY_ENTER] = 0;
    frameWithM(true);  // play
    EXPECT_FALSE(game.choices.muted);
    EXPECT_FALSE(game.keptChoices.muted);
    EXPECT_EQ(voiceGain(kEffectVolume), heard);
    EXPECT_FALSE(readChoices().muted);

    frameWithM(false);
    game.starship.explosionTimer = -1;
    frameWithM(true);  // between lives
    EXPECT_TRUE(game.choices.muted);
}

// The samples started, with their play arguments, over a stretch of scripted
// play in which M is pressed or not.
std::vector<std::string> soundsOfAGame(bool pressM) {
    std::vector<std::string> sounds;
    key[KEY_ENTER] = 1;
    runFramePass();
    key[KEY_ENTER] = 0;
    for (int frame = 0; frame < 1500; ++frame) {
        aimAndFire();
        key[KEY_M] = pressM && frame % 100 < 3 ? 1 : 0;
        runFramePass();
        headless::script.clockMs += 17;
    }
    releaseKeys();
    for (const headless::SoundCall& call : headless::script.soundCalls) {
        sounds.push_back(std::string(call.started ? "play " : "stop ") +
                         game.soundBank.nameOf(call.sample) + " " + std::to_string(call.volume));
    }
    return sounds;
}

TEST_F(LoudnessTest, MuteAndVolumeLeaveTheSamplesStartedAsTheyWere) {
    startGame();
    std::vector<std::string> plain = soundsOfAGame(false);
    Choices quiet;
    quiet.volume = 10;
    restartGame(quiet);
    std::vector<std::string> muting = soundsOfAGame(true);
    EXPECT_GT(plain.size(), 100u) << "the stretch played hardly anything";
    EXPECT_EQ(muting, plain);
}

TEST_F(LoudnessTest, WithoutASoundDeviceTheGameStartsAndPlaysSilently) {
    game.soundOn = false;
    headless::script.failing = headless::Step::installSound;  // no device to be had
    startGame();
    EXPECT_EQ(headless::script.soundInstalls, 0);
    key[KEY_ENTER] = 1;
    runFramePass();
    key[KEY_ENTER] = 0;
    int frames = 0;
    while (runFramePass() != FrameKind::play && ++frames < 1000) {
    }
    EXPECT_EQ(startedSamples(), (std::vector<std::string>{"gameStart", "background"}));
    frameWithM(true);
    EXPECT_TRUE(game.choices.muted);
}

TEST_F(LoudnessTest, WithoutASoundDeviceADamagedSampleIsStillError15) {
    emptyAssetFolder("sound");  // every sample missing
    game.soundOn = false;
    int code = thrownCode([] { game.soundBank.startUp(false); });
    EXPECT_EQ(code, platform::kSoundMissing);
    EXPECT_EQ(headless::script.soundInstalls, 0);
}

// The loudest sample the mixer can write at full volume when any of the
// effects start in the same moment over the loop at its loudest: started
// together, the voices run side by side, so at each instant their gains times
// their values add up, the positive ones and the negative ones apart.
TEST_F(LoudnessTest, EveryEffectAtOnceOverTheLoopStaysUnderMinus1dBFS) {
    startGame();
    const SoundBank& bank = game.soundBank;
    const SAMPLE* effects[] = {
        bank.laser,    bank.ufoBullet, bank.enemyExplosion, bank.playerExplosion, bank.gameStart,
        bank.levelEnd, bank.claw};
    // 16-bit samples, stored unsigned about 0x8000.
    auto value = [](const SAMPLE* sample, unsigned long i) {
        return i < sample->len ? static_cast<const unsigned short*>(sample->data)[i] - 0x8000 : 0;
    };
    unsigned long longest = 0;
    for (const SAMPLE* sample : effects) {
        ASSERT_EQ(sample->bits, 16);
        longest = std::max(longest, sample->len);
    }
    const double effectGain = voiceGain(kEffectVolume);
    double loudest = 0;
    for (unsigned long i = 0; i < longest; ++i) {
        double up = 0;
        double down = 0;
        for (const SAMPLE* sample : effects) {
            double v = effectGain * value(sample, i);
            (v > 0 ? up : down) += v;
        }
        loudest = std::max({loudest, up, -down});
    }
    int loopPeak = 0;
    for (unsigned long i = 0; i < bank.background->len; ++i) {
        loopPeak = std::max(loopPeak, std::abs(value(bank.background, i)));
    }
    loudest += voiceGain(kBackgroundVolume) * loopPeak;

    EXPECT_LT(decibels(loudest / 32768), -1.0);
    // And not far under it: the game is as loud as it can be and keep the bound.
    EXPECT_GT(decibels(loudest / 32768), -2.0);
}

}  // namespace QUASARKIN_TEST_FILE
}  // namespace
