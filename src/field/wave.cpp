/*
 * Runs the wave slot of each play frame. While waveEndTimer is negative, the UFO phase spawns,
 * moves and draws UFOs and claws and resolves hits. Once the wave's UFOs are all gone, the
 * wave-end phase counts waveEndTimer up while the blinking message and bonus line show.
 * startNextWave then pays the bonus and resets the field, and game.ufosLeft and waveEndTimer carry
 * this state between frames.
 */
#include "field/wave.h"

#include <allegro.h>

#include "assets/font_set.h"
#include "assets/number_text.h"
#include "assets/sound_bank.h"
#include "field/claw.h"
#include "field/collisions.h"
#include "field/scoring.h"
#include "field/starship.h"
#include "field/ufo.h"
#include "state/game_state.h"

namespace {

constexpr int kWaveEndFrames = 400;
// With 10, the message shows while waveEndTimer % 10 is 5 to 9: five frames on, five off.
constexpr int kWaveEndBlinkFrames = 10;  // frames; the message shows in the second half

void runUfoPhase(BITMAP* target) {
    game.soundBank.startBackground();
    spawnUfo();
    updateUfos(target);
    for (Claw& claw : game.claws) {
        claw.update();
        claw.draw(target);
    }
    resolveHits();
}

void drawBonusLine(BITMAP* target) {
    FontSet& fonts = game.fontSet;
    if (game.bonus < 1) {
        fonts.drawText(target, "No bonus awarded", 90, 80);
        return;
    }
    // The line reads "Bonus: <bonus> x <unit>...<points>", with points being bonus times 100, so a
    // bonus of 12 gives 1200.
    NumberText bonus(game.bonus);
    NumberText unit(kPointsPerBonusUnit);
    NumberText points(game.bonus * kPointsPerBonusUnit);
    TextLine line;
    line.append("Bonus: ").append(bonus.view()).append(" x ").append(unit.view());
    line.append("...").append(points.view());
    fonts.drawText(target, line.view(), 48, 80);
}

void runWaveEndPhase(BITMAP* target) {
    for (int i = 0; i < kUfoCount; ++i) {
        Ufo& ufo = game.ufos[i];
        for (UfoBullet& bullet : ufo.bullets) {
            bullet.update();
            bullet.draw(target);
        }
        ufo.animate(target);
        // On the first wave-end frame (timer 0), every bullet still in flight is dropped after its
        // last update and draw.
        if (game.waveEndTimer == 0) {
            for (UfoBullet& bullet : ufo.bullets) {
                bullet.active = false;
            }
        }
        if (i < kClawCount) {
            game.claws[i].update();
            game.claws[i].draw(target);
        }
    }
    FontSet& fonts = game.fontSet;
    if (game.waveEndTimer % kWaveEndBlinkFrames >= kWaveEndBlinkFrames / 2) {
        fonts.use(fonts.red);
        fonts.drawText(target, "Wave Defeated! Nice!", 60, 48);
    }
    fonts.use(fonts.plain);
    drawBonusLine(target);
    // The timer rises after drawing, so the 400th call of this phase reaches 400 and starts the
    // next wave.
    ++game.waveEndTimer;
    catchClaws();
    if (game.waveEndTimer == kWaveEndFrames) {
        startNextWave();
    }
}

}  // namespace

void updateWave(BITMAP* target) {
    if (game.ufosLeft == 0 && game.ufosActive == 0) {
        // -1 marks the end as registered, so that this check fires only once.
        game.waveEndTimer = 0;
        game.ufosLeft = -1;
    }
    if (game.waveEndTimer < 0) {
        runUfoPhase(target);
    } else {
        runWaveEndPhase(target);
    }
}

void endWave() {
    game.waveEndTimer = 0;
    game.soundBank.stopBackground();
    game.soundBank.play(game.soundBank.levelEnd);
}

void startNextWave() {
    // The bonus is paid before it is reset to kWaveBonus for the new wave.
    game.starship.score += game.bonus * kPointsPerBonusUnit;
    // -1 sends updateWave back to the UFO phase on the next frame.
    game.waveEndTimer = -1;
    ++game.level;
    game.bonus = kWaveBonus;
    game.ufosLeft = kWaveUfos;
    game.ufosActive = 0;
    game.soundBank.startBackground();
    // Parking leaves every UFO exploding above the screen, so its record turns free only as that
    // explosion runs out during the new wave.
    clearUfosAndClaws();
}

void clearUfosAndClaws() {
    for (Ufo& ufo : game.ufos) {
        ufo.park();
    }
    for (Claw& claw : game.claws) {
        claw.active = false;
    }
}
