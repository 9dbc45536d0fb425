#!/usr/bin/env bash
# Runs the system test of the game's endings (tests/system/test_endings.py:
# each signal in the attract frames, the "READY!" frames and play, a signal
# during start-up, nohup, and the X server killed in play) again and again, 10
# times unless told otherwise, and sums up: cases kept, failures, and how long
# the game took to end without its X server.
#   tools/measure/endings-10x.sh [RUNS]    after building build/ (its game and system-facts.json)
set -uo pipefail
# --record: the report also goes into docs/measurements.md, dated.
if [ "${1:-}" = --record ]; then shift; exec "$(dirname "$0")/record.py" "$0" "$@"; fi
root=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-10}
game=$root/build/quasarkin
if [ ! -x "$game" ] || [ ! -f "$root/build/system-facts.json" ]; then
    echo "build the game first: cmake --build build --target quasarkin quasarkin_facts" >&2
    exit 2
fi
log=$(mktemp "${TMPDIR:-/tmp}/endings-10x.XXXXXX")
trap 'rm -f "$log"' EXIT

passed=0
kept=0
failed=0
times=()
for run in $(seq 1 "$runs"); do
    started=$(date +%s)
    PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -m pytest -p no:cacheprovider -q -s -rf \
        "$root/tests/system/test_endings.py" --game "$game" --data "$root/data" >"$log" 2>&1
    status=$?
    # pytest's progress dots may stand before a case's own line.
    ok=$(grep -c 'ok: ' "$log")
    bad=$(grep -c '^FAILED ' "$log")
    took=$(sed -n 's/^.*checked: the X server killed in play: the game ended after \([0-9]*\) ms$/\1/p' "$log")
    kept=$((kept + ok))
    failed=$((failed + bad))
    [ -n "$took" ] && times+=("$took")
    if ((status == 0)); then
        passed=$((passed + 1))
        echo "run $run: passed, $ok cases kept the best score, the game ended ${took:-?} ms" \
            "after its X server ($(($(date +%s) - started)) s)"
    else
        echo "run $run: FAILED (status $status):"
        grep -E '^(FAILED|E |    \|)' "$log" | sed 's/^/    /'
    fi
done
echo "$passed of $runs runs passed; $kept cases kept the best score, $failed cases failed"
if ((${#times[@]} > 0)); then
    sorted=$(printf '%s\n' "${times[@]}" | sort -n | tr '\n' ' ')
    echo "the X server killed in play: the game ended after (ms, sorted): $sorted"
fi
((passed == runs))
