// The screen and the play field. Positions are pixels from the screen's top
// left with y growing downwards; sizes say their unit in their names.
#pragma once

#include "assets/asset_manifest.h"

constexpr int kScreenWidthPixels = 640;
constexpr int kScreenHeightPixels = 480;

// The play field is x 0..447 with its horizon at y 280; the side panel is the rest.
constexpr int kFieldWidthPixels = 448;
constexpr int kFieldRightX = kFieldWidthPixels - 1;
constexpr int kHorizonY = 280;
// Depth bands, from the horizon down: 1 to these rows, then 2, then 3 to the
// bottom. The same rows set the steps of the shots and of the horizon lines.
constexpr int kFarBandBottomY = 320;
constexpr int kMiddleBandBottomY = 400;

// Ship, UFOs and claws are square boxes the size of their pictures, UFO
// bullets smaller ones; each is placed by its top-left corner.
constexpr int kBoxPixels = asset::kStarship1PictureWidth;
constexpr int kBulletBoxPixels = asset::kUfobulletPictureWidth;
static_assert(kBoxPixels == asset::kStarship1PictureHeight &&
                  kBoxPixels == asset::kUfo1PictureWidth &&
                  kBoxPixels == asset::kUfo1PictureHeight &&
                  kBoxPixels == asset::kClawPictureWidth &&
                  kBoxPixels == asset::kClawPictureHeight &&
                  kBulletBoxPixels == asset::kUfobulletPictureHeight,
              "the field's boxes are square and the size of their pictures");

constexpr int kShipStartX = 304;
constexpr int kShipY = 440;  // the ship's line: it never leaves it
constexpr int kShipLeftmostX = 16;
constexpr int kShipRightmostX = 400;
constexpr int kShipStepPixels = 4;       // a frame's move
constexpr int kShotAboveShipPixels = 8;  // between the ship's top and a new shot's
// A UFO's box at this x touches the field's right edge, and the UFO turns.
constexpr int kUfoTurnRightX = kFieldWidthPixels - kBoxPixels;

// "READY!" and "GAME OVER." between lives, one row of cells centred in the field.
constexpr int kMessageY = 224;
constexpr int kReadyX = 176;     // 6 cells
constexpr int kGameOverX = 144;  // 10 cells
// "PAUSED" over a paused game: 6 cells centred in the field, in the sky.
constexpr int kPausedX = 176;
constexpr int kPausedY = 128;

// The side panel's column of text, and the rows of the values read most; each
// value's label is one cell above it.
constexpr int kPanelTextX = 464;
constexpr int kScoreY = 48;
constexpr int kHiScoreY = 96;
constexpr int kLevelY = 176;
constexpr int kBonusY = 224;

constexpr int kFramesPerSecond = 60;
