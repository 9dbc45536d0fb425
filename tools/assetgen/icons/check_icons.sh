#!/usr/bin/env bash
# Fails when a committed icon differs from what quasarkin-icons makes of the
# source, or when one is made that is not committed (or back).
set -euo pipefail
generator=$1 source=$2 committed=$3
fresh=$(mktemp -d)
trap 'rm -rf "$fresh"' EXIT
"$generator" "$source" "$fresh"
if ! diff -r "$fresh" "$committed"; then
    echo "icons/ is not what tools/assetgen/icons makes: run 'cmake --build build --target icons'" >&2
    exit 1
fi
