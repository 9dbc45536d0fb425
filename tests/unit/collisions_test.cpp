// The hit tests of the play field and what each hit does: shots destroy UFOs,
// bullets and rams destroy the ship, the ship catches claws; then the hi-score
// and the extra lives.
#include <allegro.h>

#include <string>
#include <vector>

#include "field/collisions.h"
#include "field/geometry.h"
#include "field_scene.h"
#include "game/game_state.h"

namespace {
namespace QUASARKIN_TEST_FILE {

constexpr int kShipX = kShipStartX;  // where enterPlay puts the ship

// Each helper makes one object active and places it in the game's own arrays, then returns it so a
// test can check it afterwards.
class CollisionsTest : public FieldTest {
  protected:
    // The default band 3 gives the widest hit window in the table that follows.
    static LaserShot& shotAt(int slot, int x, int y, int band = 3) {
        LaserShot& shot = game.starship.shots[slot];
        shot.active = true;
        shot.x = x;
        shot.y = y;
        shot.band = band;
        return shot;
    }

    // A bullet belongs to one UFO's bullet slot, so a test chooses both the UFO and the slot.
    static UfoBullet& bulletAt(int ufo, int slot, int x, int y) {
        UfoBullet& bullet = game.ufos[ufo].bullets[slot];
        bullet.active = true;
        bullet.place(x, y);
        return bullet;
    }

    static Claw& clawAt(int slot, int x, int y) {
        Claw& claw = game.claws[slot];
        claw.active = true;
        claw.place(x, y);
        return claw;
    }

    // Every sound call in order: "+name" started, "-name" stopped.
    static std::vector<std::string> soundCalls() {
        std::vector<std::string> calls;
        for (const headless::SoundCall& call : headless::script.soundCalls) {
            calls.push_back((call.started ? "+" : "-") +
                            std::string(headless::sampleName(call.sample)));
        }
        return calls;
    }
};

using Names = std::vector<std::string>;

// Offsets of a box's corner from the ship's for the ram and catch window: the
// top 16 rows of the ship.
struct Touch {
    int dx;
    int dy;
    bool touches;
};
// The box ranges over columns −31 to 31 and rows −31 to 15: the full 32 columns of the ship, but
// below the corner only rows 0 to 15.
constexpr Touch kShipTopCases[] = {
    {31, 0, true},  {32, 0, false},  {-31, 0, true}, {-32, 0, false},
    {0, -31, true}, {0, -32, false}, {0, 15, true},  {0, 16, false},
};

// For band 3, a UFO up to 31 pixels away in any direction is hit. Above the shot, band 2 reaches
// only to −15 and band 1 to −7. Band 0 hits only a UFO 1 to 31 rows below.
TEST_F(CollisionsTest, AShotHitsAUfoInsideItsWindowByDepthBand) {
    struct Case {
        int band;
        int dx;  // the UFO's corner from the shot's
        int dy;
        bool hit;
    };
    const Case cases[] = {
        {3, 31, 0, true},  {3, 32, 0, false},  {3, -31, 0, true}, {3, -32, 0, false},
        {3, 0, -31, true}, {3, 0, -32, false}, {3, 0, 31, true},  {3, 0, 32, false},
        {2, 0, -15, true}, {2, 0, -16, false}, {1, 0, -7, true},  {1, 0, -8, false},
        {0, 0, 1, true},   {0, 0, 0, false},   {0, 0, 31, true},  {0, 0, 32, false},
    };
    for (const Case& c : cases) {
        // Each case re-enters play so that the previous case's hit does not carry over.
        enterPlay(1);
        LaserShot& shot = shotAt(0, 200, 360, c.band);
        Ufo& ufo = ufoAt(0, 200 + c.dx, 360 + c.dy);
        // A hit takes one roll to decide whether a claw drops, so each case scripts a roll that
        // drops none.
        headless::script.rolls = {kNoClawRoll};
        resolveHits();
        EXPECT_EQ(ufo.exploding, c.hit) << "band " << c.band << " at " << c.dx << ", " << c.dy;
        EXPECT_EQ(ufo.active, !c.hit) << "band " << c.band << " at " << c.dx << ", " << c.dy;
        EXPECT_EQ(shot.active, !c.hit) << "band " << c.band << " at " << c.dx << ", " << c.dy;
    }
}

// The UFO count goes from 30 to 29 and the wave goes on: waveEndTimer stays −1. The shot uses
// exactly one roll, for the claw, and no claw drops.
TEST_F(CollisionsTest, AShotDestroysTheUfoAndScoresAHundred) {
    LaserShot& shot = shotAt(1, 200, 360);
    Ufo& ufo = ufoAt(3, 210, 350);
    UfoBullet& bullet = bulletAt(3, 1, 100, 300);
    headless::script.rolls = {kNoClawRoll};
    resolveHits();
    EXPECT_FALSE(shot.active);
    EXPECT_FALSE(ufo.active);
    EXPECT_TRUE(ufo.exploding);
    EXPECT_TRUE(bullet.active);  // its bullets fly on
    EXPECT_EQ(game.ufosActive, 0);
    EXPECT_EQ(game.ufosLeft, 29);
    EXPECT_EQ(game.waveEndTimer, -1);
    EXPECT_EQ(game.starship.score, 100);
    EXPECT_EQ(headless::startedSamples(), Names{"enemyExplosion"});
    EXPECT_EQ(headless::script.randCalls, 1);
    for (const Claw& claw : game.claws) {
        EXPECT_FALSE(claw.active);
    }
}

TEST_F(CollisionsTest, AShotUfoDropsAClawOnTwoInTen) {
    // A roll drops a claw when it leaves 0 or 1 after division by 10: 11 drops, while 12 and 9 do
    // not.
    const int cases[][2] = {{0, true}, {1, true}, {2, false}, {9, false}, {11, true}, {12, false}};
    for (const auto& [roll, drops] : cases) {
        enterPlay(1);
        game.claws[0].active = true;  // a drop takes the first free slot
        shotAt(0, 200, 360);
        ufoAt(0, 202, 350);
        headless::script.rolls = {roll};
        resolveHits();
        const Claw& claw = game.claws[1];
        EXPECT_EQ(claw.active, drops) << "roll " << roll;
        if (drops) {
            EXPECT_EQ(claw.x, 202);
            EXPECT_EQ(claw.y, 350);
        }
    }
}

// When one shot overlaps two UFOs, UFO 1 is hit and UFO 6 stays. When two shots overlap one UFO,
// shot 1 is used and shot 3 flies on. Each hit scores 100 once.
TEST_F(CollisionsTest, TheLowerIndexWinsOnBothSidesOfAHit) {
    LaserShot& shot = shotAt(0, 200, 360);
    Ufo& lower = ufoAt(1, 200, 360);
    Ufo& higher = ufoAt(6, 204, 356);
    headless::script.rolls = {kNoClawRoll};
    resolveHits();
    EXPECT_FALSE(shot.active);
    EXPECT_TRUE(lower.exploding);
    EXPECT_TRUE(higher.active);
    EXPECT_EQ(game.starship.score, 100);

    enterPlay(1);
    LaserShot& lowerShot = shotAt(1, 200, 360);
    LaserShot& higherShot = shotAt(3, 204, 356);
    Ufo& ufo = ufoAt(4, 200, 360);
    headless::script.rolls = {kNoClawRoll};
    resolveHits();
    EXPECT_TRUE(ufo.exploding);
    EXPECT_FALSE(lowerShot.active);
    EXPECT_TRUE(higherShot.active);  // flies on
    EXPECT_EQ(game.starship.score, 100);
}

// The bullet hits from 7 pixels left of or above the ship's corner to 31 pixels right of or below
// it. No roll is scripted, since a bullet hit takes none.
TEST_F(CollisionsTest, ABulletHitsTheShipWhenTheirBoxesOverlap) {
    const Touch cases[] = {
        {-8, 0, false}, {-7, 0, true}, {31, 0, true}, {32, 0, false},
        {0, -8, false}, {0, -7, true}, {0, 31, true}, {0, 32, false},
    };
    for (const Touch& c : cases) {
        enterPlay(1);
        // UFO 3 is free: a bullet hits whatever became of its UFO.
        UfoBullet& bullet = bulletAt(3, 1, kShipX + c.dx, kShipY + c.dy);
        resolveHits();
        EXPECT_EQ(game.starship.exploding, c.touches) << "at " << c.dx << ", " << c.dy;
        EXPECT_EQ(bullet.active, !c.touches) << "at " << c.dx << ", " << c.dy;
        EXPECT_EQ(headless::startedSamples(), c.touches ? Names{"playerExplosion"} : Names{});
    }
}

TEST_F(CollisionsTest, OnlyTheFirstBulletInTestOrderIsUsedUp) {
    // Slot 0 of every UFO is tested before slot 1 of any.
    UfoBullet& later = bulletAt(1, 1, kShipX, kShipY);
    UfoBullet& first = bulletAt(3, 0, kShipX + 4, kShipY);
    UfoBullet& sameSlot = bulletAt(5, 0, kShipX, kShipY + 4);
    resolveHits();
    EXPECT_TRUE(game.starship.exploding);
    EXPECT_FALSE(first.active);
    EXPECT_TRUE(later.active);
    EXPECT_TRUE(sameSlot.active);
    EXPECT_EQ(headless::startedSamples(), Names{"playerExplosion"});
}

// The sounds show the order of the tests: whichever of the shot UFO and the bullet's UFO has the
// lower index sounds first.
TEST_F(CollisionsTest, EachBulletSlotIsTestedRightAfterTheShotOfTheSameIndex) {
    struct Case {
        int shotUfo;
        int bulletUfo;
        Names sounds;
    };
    const Case cases[] = {
        {5, 2, {"playerExplosion", "enemyExplosion"}},
        {2, 5, {"enemyExplosion", "playerExplosion"}},
    };
    for (const Case& c : cases) {
        enterPlay(1);
        shotAt(0, 100, 300);
        ufoAt(c.shotUfo, 100, 300);
        bulletAt(c.bulletUfo, 0, kShipX, kShipY);
        headless::script.rolls = {kNoClawRoll};
        resolveHits();
        EXPECT_EQ(headless::startedSamples(), c.sounds) << "shot UFO " << c.shotUfo;
    }
}

// Once a bullet has hit, the UFO does not ram and the claw is not caught, so no UFO is counted and
// nothing scores.
TEST_F(CollisionsTest, ABulletHitPreventsARamAndACatchInTheSameFrame) {
    bulletAt(0, 2, kShipX, kShipY);
    Ufo& ufo = ufoAt(6, kShipX, kShipY - 10);
    Claw& claw = clawAt(1, kShipX, kShipY);
    resolveHits();
    EXPECT_TRUE(game.starship.exploding);
    EXPECT_TRUE(ufo.active);
    EXPECT_TRUE(claw.active);
    EXPECT_EQ(game.ufosLeft, 30);
    EXPECT_EQ(game.starship.score, 0);
    EXPECT_EQ(headless::startedSamples(), Names{"playerExplosion"});
}

TEST_F(CollisionsTest, AUfoRamsTheShipThroughTheTopHalfOfItsBox) {
    for (const Touch& c : kShipTopCases) {
        enterPlay(1);
        Ufo& ufo = ufoAt(2, kShipX + c.dx, kShipY + c.dy);
        resolveHits();
        EXPECT_EQ(game.starship.exploding, c.touches) << "at " << c.dx << ", " << c.dy;
        EXPECT_EQ(ufo.active, !c.touches) << "at " << c.dx << ", " << c.dy;
    }
}

// The ram counts the UFO off, even the last one, but starts no wave end: the timer stays −1 and
// the background plays on. It scores nothing and takes no claw roll. Each sound is stopped before
// it is started again.
TEST_F(CollisionsTest, ARamCostsTheShipAndGivesNothing) {
    game.ufosLeft = 1;  // even the wave's last UFO does not end the wave here
    game.soundBank.startBackground();
    headless::script.soundCalls.clear();
    Ufo& ufo = ufoAt(4, kShipX + 10, kShipY - 10);
    Claw& claw = clawAt(0, kShipX, kShipY);  // too late: the ship is already exploding
    resolveHits();
    EXPECT_TRUE(claw.active);
    EXPECT_FALSE(ufo.active);
    EXPECT_TRUE(ufo.exploding);
    EXPECT_TRUE(game.starship.exploding);
    EXPECT_EQ(game.ufosLeft, 0);
    EXPECT_EQ(game.ufosActive, 0);
    EXPECT_EQ(game.waveEndTimer, -1);
    EXPECT_TRUE(game.soundBank.backgroundPlaying);
    EXPECT_EQ(game.starship.score, 0);
    EXPECT_EQ(headless::script.randCalls, 0);  // no claw roll
    EXPECT_EQ(soundCalls(), (Names{"-enemyExplosion", "+enemyExplosion", "-playerExplosion",
                                   "+playerExplosion"}));
}

// The last UFO shot starts the wave-end timer at 0, stops the background and starts levelEnd. Roll
// 0 drops a claw into slot 0.
TEST_F(CollisionsTest, TheWavesLastUfoShotEndsTheWave) {
    game.ufosLeft = 1;
    game.soundBank.startBackground();
    headless::script.soundCalls.clear();
    shotAt(0, 200, 360);
    ufoAt(7, 200, 360);
    headless::script.rolls = {0};
    resolveHits();
    EXPECT_EQ(game.ufosLeft, 0);
    EXPECT_EQ(game.ufosActive, 0);
    EXPECT_EQ(game.waveEndTimer, 0);
    EXPECT_FALSE(game.soundBank.backgroundPlaying);
    EXPECT_EQ(game.starship.score, 100);
    EXPECT_TRUE(game.claws[0].active);
    EXPECT_EQ(soundCalls(), (Names{"-enemyExplosion", "+enemyExplosion", "-background", "-levelEnd",
                                   "+levelEnd"}));
}

// Roll 1 drops a claw in slot 0 where the UFO was. The same call catches it: 100 + 500 = 600.
TEST_F(CollisionsTest, AClawDroppedNextToTheShipIsCaughtInTheSameFrame) {
    shotAt(0, kShipX, 410);
    Ufo& ufo = ufoAt(0, kShipX, 420);  // would ram, but the shot takes it first
    headless::script.rolls = {1};
    resolveHits();
    EXPECT_TRUE(ufo.exploding);
    EXPECT_FALSE(game.starship.exploding);
    EXPECT_FALSE(game.claws[0].active);
    EXPECT_EQ(game.starship.score, 600);
    EXPECT_EQ(headless::startedSamples(), (Names{"enemyExplosion", "claw"}));
}

// The catch window is the same as the ram window, and each claw caught is worth 500.
TEST_F(CollisionsTest, TheShipCatchesClawsOverTheTopHalfOfItsBox) {
    for (const Touch& c : kShipTopCases) {
        enterPlay(1);
        Claw& claw = clawAt(2, kShipX + c.dx, kShipY + c.dy);
        catchClaws();
        EXPECT_EQ(claw.active, !c.touches) << "at " << c.dx << ", " << c.dy;
        EXPECT_EQ(game.starship.score, c.touches ? 500 : 0) << "at " << c.dx << ", " << c.dy;
        EXPECT_EQ(headless::startedSamples(), c.touches ? Names{"claw"} : Names{});
    }
}

// Claws at −20 and at (20, −20) are both inside the window, so both are caught: 1000 points. The
// claw at column 100 is too far away.
TEST_F(CollisionsTest, EveryClawTouchingTheShipIsCaught) {
    Claw& first = clawAt(0, kShipX - 20, kShipY);
    Claw& away = clawAt(1, 100, kShipY);
    Claw& last = clawAt(2, kShipX + 20, kShipY - 20);
    catchClaws();
    EXPECT_FALSE(first.active);
    EXPECT_TRUE(away.active);
    EXPECT_FALSE(last.active);
    EXPECT_EQ(game.starship.score, 1000);
    EXPECT_EQ(headless::startedSamples(), (Names{"claw", "claw"}));
}

// The shot still scores 100, but the ramming UFO, the bullet and the claw are all left as they
// were.
TEST_F(CollisionsTest, WhileTheShipExplodesShotsStillScoreButNothingElseTouchesIt) {
    game.starship.exploding = true;
    shotAt(0, 100, 300);
    Ufo& shotUfo = ufoAt(0, 100, 300);
    Ufo& rammer = ufoAt(1, kShipX, kShipY - 10);
    UfoBullet& bullet = bulletAt(2, 0, kShipX, kShipY);
    Claw& claw = clawAt(0, kShipX, kShipY);
    headless::script.rolls = {kNoClawRoll};
    resolveHits();
    EXPECT_TRUE(shotUfo.exploding);
    EXPECT_EQ(game.starship.score, 100);
    EXPECT_TRUE(rammer.active);
    EXPECT_TRUE(bullet.active);
    EXPECT_TRUE(claw.active);
    EXPECT_EQ(headless::startedSamples(), Names{"enemyExplosion"});
}

TEST_F(CollisionsTest, TheHiScoreFollowsTheScoreAndALifeComesPastEachStep) {
    struct Case {
        int score;
        int hiScore;
        int nextLifeScore;
        int expectedHiScore;
        int expectedNextLifeScore;
        int livesGained;
    };
    // The hi-score becomes the larger of the score and the hi-score. A life comes only when the
    // score is strictly past nextLifeScore, which then rises by 60000: 30100 gives 90000, and
    // 90100 gives 150000.
    const Case cases[] = {
        {5000, 10000, 30000, 10000, 30000, 0},  {10100, 10000, 30000, 10100, 30000, 0},
        {30000, 40000, 30000, 40000, 30000, 0}, {30100, 40000, 30000, 40000, 90000, 1},
        {90000, 95000, 90000, 95000, 90000, 0}, {90100, 95000, 90000, 95000, 150000, 1},
        {30100, 30000, 30000, 30100, 90000, 1},
    };
    for (const Case& c : cases) {
        game.starship.score = c.score;
        game.starship.lives = 2;
        game.hiScore = c.hiScore;
        game.nextLifeScore = c.nextLifeScore;
        updateHiScoreAndLives();
        EXPECT_EQ(game.hiScore, c.expectedHiScore) << "score " << c.score;
        EXPECT_EQ(game.nextLifeScore, c.expectedNextLifeScore) << "score " << c.score;
        EXPECT_EQ(game.starship.lives, 2 + c.livesGained) << "score " << c.score;
    }
}

// From 200000, each call gives at most one life. The threshold goes 90000, 150000, 210000, and at
// 210000 the score is no longer past it.
TEST_F(CollisionsTest, AtMostOneLifeComesAFrame) {
    game.starship.score = 200000;
    game.starship.lives = 1;
    game.nextLifeScore = 30000;
    const int steps[][2] = {{2, 90000}, {3, 150000}, {4, 210000}, {4, 210000}};
    for (const auto& [lives, next] : steps) {
        updateHiScoreAndLives();
        EXPECT_EQ(game.starship.lives, lives);
        EXPECT_EQ(game.nextLifeScore, next);
    }
    EXPECT_EQ(game.hiScore, 200000);
}

}  // namespace QUASARKIN_TEST_FILE
}  // namespace
