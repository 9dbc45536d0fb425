// What showing a frame costs on a 32-bit screen at each whole scale: every
// pixel of the 640 x 480 picture written (a frame unlike the last), and a play
// frame after the one before it, where only what moved is written again.
#include <allegro.h>
#include <benchmark/benchmark.h>

#include "field/starship.h"
#include "game/frame_loop.h"
#include "game/startup.h"
#include "platform/display.h"
#include "platform/enlargement.h"
#include "platform/headless/headless.h"
#include "state/game_state.h"

namespace {

constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;
constexpr int kScreenDepth = 32;

void startTheGame() {
    headless::reset();
    headless::script.echoMessages = false;
    resetGameState();
    startUp();
}

// A play frame in the game's back buffer, drawn by the game itself.
void drawPlayFrame(int frames) {
    game.attractMode = false;
    game.starship.explosionTimer = 0;
    for (int i = 0; i < frames; ++i) {
        playFrame();
    }
}

BITMAP* makeScreen(int scale) {
    set_color_depth(kScreenDepth);
    BITMAP* screenBitmap = create_bitmap(scale * kPictureWidth, scale * kPictureHeight);
    set_color_depth(platform::kPictureDepth);
    clear_bitmap(screenBitmap);
    return screenBitmap;
}

void wholePicture(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    startTheGame();
    drawPlayFrame(1);
    BITMAP* target = makeScreen(scale);
    platform::Enlargement plan = platform::planEnlargement(kPictureWidth, kPictureHeight, target);
    for (auto _ : state) {
        plan.shownValid = false;
        benchmark::DoNotOptimize(platform::enlarge(plan, game.backBuffer, target));
        benchmark::ClobberMemory();
    }
    destroy_bitmap(target);
    shutDown();
}

void changesOfAPlayFrame(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    startTheGame();
    drawPlayFrame(1);
    BITMAP* before = create_bitmap(kPictureWidth, kPictureHeight);
    blit(game.backBuffer, before, 0, 0, 0, 0, kPictureWidth, kPictureHeight);
    drawPlayFrame(1);
    BITMAP* target = makeScreen(scale);
    platform::Enlargement plan = platform::planEnlargement(kPictureWidth, kPictureHeight, target);
    for (auto _ : state) {
        state.PauseTiming();
        platform::enlarge(plan, before, target);
        state.ResumeTiming();
        benchmark::DoNotOptimize(platform::enlarge(plan, game.backBuffer, target));
        benchmark::ClobberMemory();
    }
    destroy_bitmap(target);
    destroy_bitmap(before);
    shutDown();
}

}  // namespace

BENCHMARK(wholePicture)
    ->Name("enlargeWholePicture")
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(changesOfAPlayFrame)
    ->Name("enlargePlayFrameChanges")
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Unit(benchmark::kMicrosecond);
