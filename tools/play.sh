#!/usr/bin/env bash
# Builds the game and starts it in data/, where its pictures and sounds live,
# with the options given (tools/play.sh --window, say).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh play
cmake -S . -B build -DQUASARKIN_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target quasarkin quasarkin-replay
cd data
exec ../build/quasarkin "$@"
