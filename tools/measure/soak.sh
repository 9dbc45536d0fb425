#!/usr/bin/env bash
# Plays the headless game for a million frames (or FRAMES), every frame checked
# against the rules that always hold, and prints what the session went through:
# frames, games, waves cleared, ships lost, the highest level and the time taken.
#   tools/measure/soak.sh [FRAMES]
set -euo pipefail
# --record: the report also goes into docs/measurements.md, dated.
if [ "${1:-}" = --record ]; then shift; exec "$(dirname "$0")/record.py" "$0" "$@"; fi
cd "$(dirname "$0")/../.."
frames=${1:-1000000}
tools/install-deps.sh test
cmake -S . -B build -DQUASARKIN_TESTS=ON >/dev/null
cmake --build build -j2 --target quasarkin_soak >/dev/null
QUASARKIN_SOAK_FRAMES=$frames build/quasarkin_soak --gtest_filter='SoakTest.*' --gtest_brief=1
