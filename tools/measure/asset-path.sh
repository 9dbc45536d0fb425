#!/usr/bin/env bash
# Prints the path of one asset, found in the manifest by the name the game's
# code gives it: its file name without extension, and its kind (picture, font
# or sound), as kLaserSound is "laser sound". The manifest is the one list of
# asset paths; scripts ask it rather than spell a path again.
#   asset-path.sh NAME KIND [DATA_DIR]
set -euo pipefail
name=$1 kind=$2
data=${3:-$(cd "$(dirname "$0")/../../data" && pwd)}
path=$(awk -F'\t' -v name="$name" -v kind="$kind" '
    /^#/ { next }
    { stem = $2; sub(/.*\//, "", stem); sub(/\.[^.]*$/, "", stem) }
    stem == name && $3 == kind { print $2; exit }' "$data/manifest.tsv")
if [ -z "$path" ]; then
    echo "asset-path.sh: no $kind named $name in $data/manifest.tsv" >&2
    exit 1
fi
echo "$path"
