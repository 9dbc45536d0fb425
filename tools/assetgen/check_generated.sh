#!/usr/bin/env bash
# Fails when a committed asset differs from what the generator makes of the
# sources in the order the game's start-up loads them, or when the generator
# makes a file that is not committed (or back).
# usage: check_generated.sh GENERATOR RECORDER SOURCE_DIR COMMITTED_DATA
set -euo pipefail
generator=$1 recorder=$2 sources=$3 committed=$4
fresh=$(mktemp -d)
trap 'rm -rf "$fresh"' EXIT
"$(dirname "$0")/generate.sh" "$generator" "$recorder" "$sources" "$committed" "$fresh"
status=0
for folder in sprites font sound; do
    diff -r "$fresh/$folder" "$committed/$folder" || status=1
done
diff "$fresh/manifest.tsv" "$committed/manifest.tsv" || status=1
if [ "$status" -ne 0 ]; then
    echo "data/ is not what tools/assetgen makes: run 'cmake --build build --target assets'" >&2
fi
exit "$status"
