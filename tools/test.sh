#!/usr/bin/env bash
# Builds everything and runs every test: once on the normal build, then on a
# build with AddressSanitizer and UndefinedBehaviorSanitizer; last, the fuzz
# targets on a clang build, each for a bounded time. At the end, each stage's
# wall time and processor time (user + system, its child processes included).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh test
jobs=$(nproc)

stages=()
# Runs COMMAND... as the stage NAME and notes its times.
stage() {
    local name=$1
    shift
    local before_wall before_cpu
    before_wall=$(date +%s%N)
    before_cpu=$(cpu_ticks)
    "$@"
    local wall=$((($(date +%s%N) - before_wall) / 1000000))
    local cpu=$((($(cpu_ticks) - before_cpu) * 1000 / $(getconf CLK_TCK)))
    stages+=("$(printf '%-28s %7d.%01d s %7d.%01d s' "$name" $((wall / 1000)) $((wall % 1000 / 100)) \
        $((cpu / 1000)) $((cpu % 1000 / 100)))")
}
# The user and system time of this shell's finished children, in clock ticks.
cpu_ticks() {
    awk '{ print $16 + $17 }' "/proc/$$/stat"
}
print_stages() {
    printf '\n%-28s %11s %11s\n' stage wall processor
    printf '%s\n' "${stages[@]}"
}
trap print_stages EXIT

in_dir() { (cd "$1" && shift && "$@"); }

# Configures the build tree DIR with the cmake OPTIONS... and builds it, or
# only the targets in `targets`.
targets=()
build_tree() {
    local dir=$1
    shift
    cmake -S . -B "$dir" "$@" >/dev/null
    cmake --build "$dir" -j"$jobs" ${targets[@]+--target "${targets[@]}"}
}

stage "build" build_tree build -DQUASARKIN_TESTS=ON
stage "tests" in_dir build ctest --output-on-failure -j"$jobs"

# The sanitizers watch our compiled code run: the game, its tests and the
# replay tool. The tools' checks (label "tools": the generated assets and
# icons, the sound balance, the benchmarks) ran on the build above.
targets=(quasarkin quasarkin-replay quasarkin_facts quasarkin_tests quasarkin_soak quasarkin_platform_test
    quasarkin_fake_pad)
stage "sanitizers: build" build_tree build-sanitize -DQUASARKIN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
stage "sanitizers: tests" in_dir build-sanitize ctest --output-on-failure -j"$jobs" -LE "system|tools"
# The real game under the sanitizers too. The X and sound libraries keep a few
# blocks to the end that are not ours to free, so leaks are proven on the
# headless build above instead.
stage "sanitizers: system tests" in_dir build-sanitize \
    env ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j"$jobs" -L system

# The hi-score reader and text drawing on any bytes (tests/fuzz). A crash, a
# sanitizer report or a wrong result fails the run, and the input that did it
# is left in build-fuzz/tests/fuzz/NAME/.
fuzz_seconds=20
targets=(quasarkin_fuzz_hi_score quasarkin_fuzz_text)
stage "fuzz: build" build_tree build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DQUASARKIN_FUZZ=ON \
    -DQUASARKIN_TESTS=OFF -DQUASARKIN_FUZZ_SECONDS="$fuzz_seconds"
echo "Fuzzing the hi-score reader and text drawing, ${fuzz_seconds} s each"
stage "fuzz: run" in_dir build-fuzz ctest --output-on-failure -j"$jobs" -L fuzz
