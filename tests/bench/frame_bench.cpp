// What one frame of each kind costs, against the 16.7 ms a frame may take at
// 60 frames a second; and start-up plus shutdown without a display.
#include <allegro.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "field/claw.h"
#include "field/starship.h"
#include "field/ufo.h"
#include "game/frame_loop.h"
#include "game/startup.h"
#include "headless.h"
#include "state/game_state.h"

namespace fs = std::filesystem;

namespace {

// Runs in a scratch directory that sees the assets, as the game runs in data/.
fs::path enterScratchDirectory() {
    std::string pattern = (fs::temp_directory_path() / "quasarkin-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    for (const char* folder : {"sprites", "font", "sound"}) {
        fs::create_directory_symlink(fs::path(QUASARKIN_DATA_DIR) / folder,
                                     fs::path(pattern) / folder);
    }
    fs::current_path(pattern);
    return pattern;
}

void startTheGame() {
    headless::reset();
    headless::script.echoMessages = false;
    resetGameState();
    startUp();
}

// A wave in full swing: eight UFOs in flight, all 24 bullets, four shots, three
// claws, five reserve ships and long numbers in the panel. Nothing is close
// enough to collide, so every frame does the same work.
void crowdTheField() {
    game.attractMode = false;
    game.level = 12;
    game.ufosLeft = 30;
    game.ufosActive = 8;
    game.waveEndTimer = -1;
    game.bonus = 42;
    game.hiScore = 1234567;
    Starship& ship = game.starship;
    ship.lives = 7;
    ship.score = 987654;
    ship.explosionTimer = 0;
    ship.x = 16;
    for (int i = 0; i < kShotCount; ++i) {
        ship.shots[i].active = true;
        ship.shots[i].x = 16;
        ship.shots[i].y = 300 + 30 * i;
        ship.shots[i].band = 3;
    }
    for (int i = 0; i < kUfoCount; ++i) {
        Ufo& ufo = game.ufos[i];
        ufo.active = true;
        ufo.exploding = false;
        ufo.x = 120 + 36 * i;
        ufo.y = 250 + 4 * i;
        ufo.dx = 2;
        for (int b = 0; b < kBulletsPerUfo; ++b) {
            UfoBullet& bullet = ufo.bullets[b];
            bullet.active = true;
            bullet.place(200 + 20 * b, 290 + 8 * i);
            bullet.vx = 0.25;
            bullet.vy = 0.5;
        }
    }
    for (int i = 0; i < kClawCount; ++i) {
        game.claws[i].active = true;
        game.claws[i].x = 300 + 40 * i;
        game.claws[i].y = 100;
    }
}

void quietField() {
    game.attractMode = false;
    game.level = 1;
    game.ufosLeft = 30;
    game.ufosActive = 0;
    game.waveEndTimer = -1;
    game.starship.lives = 3;
    game.starship.explosionTimer = 0;
    for (Ufo& ufo : game.ufos) {
        ufo.park();
    }
}

// Runs one kind of frame over and over from the same state.
template <typename Prepare, typename Frame>
void repeatFrame(benchmark::State& state, Prepare prepare, Frame frame) {
    startTheGame();
    prepare();
    GameState saved;
    auto keep = [&] {
        saved.starship = game.starship;
        std::copy(std::begin(game.ufos), std::end(game.ufos), std::begin(saved.ufos));
        std::copy(std::begin(game.claws), std::end(game.claws), std::begin(saved.claws));
    };
    keep();
    const int level = game.level;
    const int ufosActive = game.ufosActive;
    const int attractCounter = game.attractCounter;
    const int messageCounter = game.messageCounter;
    for (auto _ : state) {
        game.starship = saved.starship;
        std::copy(std::begin(saved.ufos), std::end(saved.ufos), std::begin(game.ufos));
        std::copy(std::begin(saved.claws), std::end(saved.claws), std::begin(game.claws));
        game.level = level;
        game.ufosActive = ufosActive;
        game.attractCounter = attractCounter;
        game.messageCounter = messageCounter;
        frame();
        benchmark::ClobberMemory();
    }
    shutDown();
}

void crowdedPlayFrame(benchmark::State& state) {
    repeatFrame(state, crowdTheField, playFrame);
}
void quietPlayFrame(benchmark::State& state) {
    repeatFrame(state, quietField, playFrame);
}

void betweenLivesFrameBench(benchmark::State& state) {
    repeatFrame(
        state,
        [] {
            quietField();
            game.starship.explosionTimer = -1;
            game.messageCounter = 60;
        },
        betweenLivesFrame);
}

void attractFrameBench(benchmark::State& state) {
    // The title page: the prompt, the copyright line and the stretched logo.
    repeatFrame(
        state, [] { game.attractCounter = 300; }, attractFrame);
}

void startUpAndShutDown(benchmark::State& state) {
    for (auto _ : state) {
        startTheGame();
        shutDown();
    }
}

}  // namespace

BENCHMARK(crowdedPlayFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(quietPlayFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(betweenLivesFrameBench)->Name("betweenLivesFrame")->Unit(benchmark::kMicrosecond);
BENCHMARK(attractFrameBench)->Name("attractFrame")->Unit(benchmark::kMicrosecond);
BENCHMARK(startUpAndShutDown)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    const fs::path scratch = enterScratchDirectory();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(scratch);
    return 0;
}
