// Points and lives: what each catch and kill is worth, and when a life is won.
#pragma once

constexpr int kUfoPoints = 100;
constexpr int kClawPoints = 500;
constexpr int kPointsPerBonusUnit = 100;  // paid for each unit left at the wave's end

constexpr int kFirstExtraLifeScore = 30000;
constexpr int kExtraLifeStepPoints = 60000;  // between extra lives after the first

// Start-up gives the ship three lives; a new game four, because its opening
// "READY!" takes one away.
constexpr int kStartUpLives = 3;
constexpr int kNewGameLives = 4;
