#include "screens/side_panel.h"

#include <allegro.h>

#include "assets/number_text.h"
#include "field/geometry.h"
#include "game/game_state.h"
#include "platform/system.h"

namespace {

enum class Shows { label, score, hiScore, level, ufosLeft, reserveShips };

// Every step stands in the panel's column of text but the reserve ships, which
// stand beside the score's label.
struct PanelStep {
    Shows shows;
    const char* label;  // for Shows::label
    BITMAP* FontSet::*sheet;
    int y;
};

constexpr int kReserveShipsX = kPanelTextX + 4 * kCellSize;

// In drawing order. The copyright notice: the © byte and the year, then the
// maker's name a word a line.
constexpr PanelStep kPanelSteps[] = {
    {Shows::label, "1UP", &FontSet::red, kScoreY - kCellSize},
    {Shows::score, nullptr, &FontSet::plain, kScoreY},
    {Shows::reserveShips, nullptr, nullptr, kScoreY - kCellSize},
    {Shows::label, "Hi-score", &FontSet::green, kHiScoreY - kCellSize},
    {Shows::hiScore, nullptr, &FontSet::plain, kHiScoreY},
    {Shows::label, "Level", &FontSet::yellow, kLevelY - kCellSize},
    {Shows::level, nullptr, &FontSet::plain, kLevelY},
    {Shows::label, "UFOs", &FontSet::other, 256},
    {Shows::ufosLeft, nullptr, &FontSet::plain, 272},
    {Shows::label, "Press X", &FontSet::plain, 320},
    {Shows::label, "or Q to", &FontSet::plain, 336},
    {Shows::label, "exit.", &FontSet::plain, 352},
    {Shows::label,
     "\xA9"
     "2026",
     &FontSet::plain, 416},
    {Shows::label, "Velto", &FontSet::plain, 432},
    {Shows::label, "Marsk", &FontSet::plain, 448},
    {Shows::label, "Quasarkin", &FontSet::red, 400},
};

constexpr int kMaxReserveShips = 5;
constexpr int kIconSize = 16;       // pixels, the icon is drawn scaled to this
constexpr int kBonusStepMs = 1000;  // one unit of bonus a second
constexpr int kBonusLabelY = kBonusY - kCellSize;

void drawReserveShips(BITMAP* target, int x, int y) {
    int reserve = game.starship.lives - 1;
    if (reserve > kMaxReserveShips) {
        reserve = kMaxReserveShips;
    }
    for (int k = 0; k < reserve; ++k) {
        stretch_sprite(target, game.livesIcon, x + kIconSize * k, y, kIconSize, kIconSize);
    }
}

int shownValue(Shows shows) {
    switch (shows) {
        case Shows::score:
            return game.starship.score;
        case Shows::hiScore:
            return game.hiScore;
        case Shows::level:
            return game.level;
        case Shows::ufosLeft:
            // -1 marks a finished wave: nothing is left to destroy.
            return game.ufosLeft > 0 ? game.ufosLeft : 0;
        default:
            return 0;
    }
}

// Milliseconds from an earlier clock reading to a later one, right across the
// wrap of the 32-bit clock.
unsigned elapsedMs(int earlier, int later) {
    return static_cast<unsigned>(later) - static_cast<unsigned>(earlier);
}

// The bonus is shown, and counted down, only while the ship is in play.
void drawBonusAndCountDown(BITMAP* target) {
    if (game.starship.explosionTimer < 0) {
        return;
    }
    FontSet& fonts = game.fontSet;
    fonts.use(fonts.blue);
    if (game.bonus <= 0) {
        fonts.drawText(target, "No bonus.", kPanelTextX, kBonusLabelY);
        return;
    }
    fonts.drawText(target, "Bonus", kPanelTextX, kBonusLabelY);
    fonts.use(fonts.plain);
    fonts.drawText(target, NumberText(game.bonus).view(), kPanelTextX, kBonusY);
    bool waveRunning = game.waveEndTimer == -1;
    if (waveRunning && elapsedMs(game.bonusClock, platform::clock()) >= kBonusStepMs) {
        --game.bonus;
        game.bonusClock = platform::clock();
    }
}

}  // namespace

void drawSidePanel(BITMAP* target) {
    rectfill(target, kFieldWidthPixels, 0, kFieldWidthPixels + 1, kScreenHeightPixels - 1,
             makecol(63, 0, 127));
    FontSet& fonts = game.fontSet;
    for (const PanelStep& step : kPanelSteps) {
        if (step.shows == Shows::reserveShips) {
            drawReserveShips(target, kReserveShipsX, step.y);
            continue;
        }
        fonts.use(fonts.*step.sheet);
        if (step.shows == Shows::label) {
            fonts.drawText(target, step.label, kPanelTextX, step.y);
        } else {
            fonts.drawText(target, NumberText(shownValue(step.shows)).view(), kPanelTextX, step.y);
        }
    }
    drawBonusAndCountDown(target);
}
