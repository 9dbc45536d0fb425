#!/usr/bin/env bash
# Builds everything and runs every test: once on the normal build, then on a
# build with AddressSanitizer and UndefinedBehaviorSanitizer; last, the fuzz
# targets on a clang build, each for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh test
jobs=$(nproc)

cmake -S . -B build -DQUASARKIN_TESTS=ON >/dev/null
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs")

cmake -S . -B build-sanitize -DQUASARKIN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-sanitize -j"$jobs"
(cd build-sanitize && ctest --output-on-failure -j"$jobs" -LE system)
# The real game under the sanitizers too. The X and sound libraries keep a few
# blocks to the end that are not ours to free, so leaks are proven on the
# headless build above instead.
(cd build-sanitize && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j"$jobs" -L system)

# The hi-score reader and text drawing on any bytes (tests/fuzz). A crash, a
# sanitizer report or a wrong result fails the run, and the input that did it
# is left in build-fuzz/tests/fuzz/NAME/.
fuzz_seconds=20
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DQUASARKIN_FUZZ=ON -DQUASARKIN_TESTS=OFF \
    -DQUASARKIN_FUZZ_SECONDS="$fuzz_seconds" >/dev/null
cmake --build build-fuzz -j"$jobs" --target quasarkin_fuzz_hi_score quasarkin_fuzz_text
echo "Fuzzing the hi-score reader and text drawing, ${fuzz_seconds} s each"
(cd build-fuzz && ctest --output-on-failure -j"$jobs" -L fuzz)
