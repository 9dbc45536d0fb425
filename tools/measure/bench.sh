#!/usr/bin/env bash
# Measures what each kind of frame costs and prints it as a share of the
# 16.7 ms that a frame may take at 60 frames a second.
set -euo pipefail
# --record: the report also goes into docs/measurements.md, dated.
if [ "${1:-}" = --record ]; then shift; exec "$(dirname "$0")/record.py" "$0" "$@"; fi
cd "$(dirname "$0")/../.."
tools/install-deps.sh test
cmake -S . -B build -DQUASARKIN_TESTS=ON >/dev/null
cmake --build build -j"$(nproc)" --target quasarkin_bench >/dev/null
build/quasarkin_bench --benchmark_format=csv --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true "$@" 2>/dev/null |
    awk -F, '
        /_median"?,/ {
            name = $1; gsub(/"/, "", name); sub(/_median$/, "", name)
            cpu = $4; unit = $5; gsub(/"/, "", unit)
            scale = unit == "ns" ? 1e-6 : unit == "us" ? 1e-3 : unit == "ms" ? 1 : 1000
            ms = cpu * scale
            rows[++n] = sprintf("| %s | %.3f ms | %.2f %% |", name, ms, 100 * ms / (1000 / 60))
        }
        END {
            print "| benchmark (median of 5, CPU time) | time | share of a 16.7 ms frame |"
            print "|---|---|---|"
            for (i = 1; i <= n; i++) print rows[i]
        }'
