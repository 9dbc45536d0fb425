#!/usr/bin/env bash
# Writes the game's data from the sources, with the manifest in the order the
# game's own start-up loads the files. The pictures and sounds are made first,
# then start-up runs on them laid over the committed data (so that a file the
# game still loads but no source makes is named as such, not as a failed
# start-up), and last the generator writes them again with the manifest in the
# order recorded.
# usage: generate.sh GENERATOR RECORDER SOURCE_DIR COMMITTED_DATA OUTPUT_DIR [--unloaded-last]
set -euo pipefail
generator=$1 recorder=$2 sources=$3 committed=$4 output=$5
shift 5
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$generator" "$sources" "$scratch/files"
"$recorder" "$scratch/load_order.txt" "$committed" "$scratch/files"
"$generator" --load-order "$scratch/load_order.txt" "$@" "$sources" "$output"
