#!/usr/bin/env bash
# Fails when a committed asset differs from what the generator makes of the
# sources, or when the generator makes a file that is not committed (or back).
set -euo pipefail
generator=$1 sources=$2 committed=$3
fresh=$(mktemp -d)
trap 'rm -rf "$fresh"' EXIT
"$generator" "$sources" "$fresh"
status=0
for folder in sprites font sound; do
    diff -r "$fresh/$folder" "$committed/$folder" || status=1
done
diff "$fresh/manifest.tsv" "$committed/manifest.tsv" || status=1
if [ "$status" -ne 0 ]; then
    echo "data/ is not what tools/assetgen makes: run 'cmake --build build --target assets'" >&2
fi
exit "$status"
