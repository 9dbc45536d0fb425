#!/usr/bin/env bash
# Prints every sound's length, peak, loudness as the game plays it against the
# laser, and its share of energy below 150 Hz, with the background loop's level
# and seam: the table in docs/README-sounds.md. --check also tests the balance.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exec /usr/bin/python3 "$root/tools/sound-report/sound_report.py" "$root" "$@"
