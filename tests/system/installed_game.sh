#!/usr/bin/env bash
# The game as a player gets it: installed with DESTDIR under /usr, started by
# its launcher with a fresh HOME. The launcher makes the player's own directory
# and links the installed pictures and sounds into it; Enter starts a game, Q
# ends it with exit code 0 and hi.dat lands in the player's directory, read
# back on the next start; a second player's score is their own. The installed
# desktop entry, metadata and manual page pass their own checkers.
#   installed_game.sh GAME_BINARY DATA_DIR   (the build folder holds the game)
set -euo pipefail
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/harness.sh"
harness_start "$@"
build=$(dirname "$harness_game")
replay=$build/quasarkin-replay

stage=$scratch/stage
if ! DESTDIR=$stage cmake --install "$build" --prefix /usr >"$scratch/install.log" 2>&1; then
    cat "$scratch/install.log"
    fail "cmake --install failed"
    finish
fi

# Everything installed is one of these; tests and tools stay out.
expected_paths=(
    usr/games/quasarkin
    usr/lib/games/quasarkin/quasarkin
    'usr/share/games/quasarkin/(sprites|font|sound)/.*\.(bmp|wav)'
    usr/share/applications/example.brindlecove.quasarkin.desktop
    usr/share/metainfo/example.brindlecove.quasarkin.metainfo.xml
    'usr/share/icons/hicolor/[0-9]+x[0-9]+/apps/quasarkin.png'
    usr/share/man/man6/quasarkin.6
    usr/share/doc/quasarkin/README.md
    usr/share/doc/quasarkin/copyright
)
pattern="^($(IFS='|'; echo "${expected_paths[*]}"))\$"
unexpected=$(find "$stage" -type f -printf '%P\n' | grep -Ev "$pattern" || true)
if [ -n "$unexpected" ]; then
    fail "installed beyond the game's files: $(echo "$unexpected" | tr '\n' ' ')"
fi
for size in 16 24 32 48 64 128 256; do
    icon=$stage/usr/share/icons/hicolor/${size}x$size/apps/quasarkin.png
    shown=$(identify -format '%wx%h' "$icon" 2>&1 || true)
    if [ "$shown" != "${size}x$size" ]; then
        fail "icon for ${size} px: $shown"
    fi
done
for part in sprites font sound; do
    if ! diff -r "$harness_data/$part" "$stage/usr/share/games/quasarkin/$part" >/dev/null; then
        fail "the installed $part differ from data/$part"
    fi
done

# The checkers, each on the staged file; any word from them is a fault.
desktop=$stage/usr/share/applications/example.brindlecove.quasarkin.desktop
metainfo=$stage/usr/share/metainfo/example.brindlecove.quasarkin.metainfo.xml
manual=$stage/usr/share/man/man6/quasarkin.6
if ! said=$(desktop-file-validate "$desktop" 2>&1) || [ -n "$said" ]; then
    fail "desktop-file-validate: $said"
fi
if ! said=$(appstreamcli validate --no-net "$metainfo" 2>&1) ||
    grep -Eq '^(E|W):' <<<"$said"; then
    fail "appstreamcli validate: $said"
fi
if ! said=$(man --warnings -l "$manual" 2>&1 >/dev/null) || [ -n "$said" ]; then
    fail "man --warnings: $said"
fi
if ! grep -qx 'Categories=Game;ArcadeGame;' "$desktop"; then
    fail "the desktop entry's categories: $(grep Categories "$desktop")"
fi

# The side panel's hi-score line as the replay tool draws it with a given
# hi.dat, a little after Enter: what the real game must show.
panel_line=176x16+464+96
reference() {
    local value=$1 dir=$scratch/reference-$1
    mkdir -p "$dir/snaps"
    cp -R "$harness_data/sprites" "$harness_data/font" "$harness_data/sound" "$dir"
    printf '%s' "$value" >"$dir/hi.dat"
    printf '10 ENTER\n20\n' >"$dir/keys.txt"
    (cd "$dir" && "$replay" --frames 41 --input keys.txt --snap 40 --snap-dir snaps) >/dev/null
    convert "$dir/snaps/40.bmp" -crop "$panel_line" +repage "$scratch/hi-score-$value.png"
}
reference 10000
reference 12300
same_picture() {
    [ "$(compare -metric AE -fuzz 5% "$1" "$2" null: 2>&1)" = 0 ]
}
if same_picture "$scratch/hi-score-10000.png" "$scratch/hi-score-12300.png"; then
    fail "the two hi-scores look alike on the panel: the check below could not tell them apart"
fi

start_xvfb
harness_game=$stage/usr/games/quasarkin
mkdir "$scratch/elsewhere"

# Starts the launcher from an unrelated folder as the player with HOME (and
# XDG_DATA_HOME, when given), presses Enter, waits for the panel to show
# HI_SCORE and quits with Q. Sets game_status.
play_once() {
    local what=$1 home=$2 hi_score=$3 xdg=${4:-}
    export HOME=$home
    if [ -n "$xdg" ]; then
        export XDG_DATA_HOME=$xdg
    else
        unset XDG_DATA_HOME
    fi
    start_game "$scratch/elsewhere" 45
    if ! wait_for_window 20 || ! wait_for_first_frame 10; then
        fail "$what: the game showed no frame"
        wait_for_game_exit
        return
    fi
    # Held until the panel shows: a tap could fall between two frames.
    xdotool keydown Return
    local deadline=$(($(now_ms) + 30000)) shown=false
    while game_alive && (($(now_ms) < deadline)); do
        capture "$scratch/shot.ppm"
        convert "$scratch/shot.ppm" -crop "$panel_line" +repage "$scratch/shot-line.png"
        if same_picture "$scratch/shot-line.png" "$scratch/hi-score-$hi_score.png"; then
            shown=true
            break
        fi
        # Leaves the processor to the game and to other tests between looks.
        sleep 0.1
    done
    xdotool keyup Return
    if ! $shown; then
        fail "$what: the panel did not show the hi-score $hi_score after Enter"
    fi
    quit_from_play
}

# holds_score FILE VALUE: the file holds exactly VALUE.
holds_score() {
    if ! printf '%s' "$2" | cmp -s - "$1"; then
        fail "$1 holds '$(cat "$1" 2>/dev/null)', expected '$2'"
    fi
}

player_a=$scratch/home-a
player_b=$scratch/home-b
mkdir "$player_a" "$player_b"
own_dir=$player_a/.local/share/quasarkin

play_once "first start" "$player_a" 10000
holds_score "$own_dir/hi.dat" 10000
for part in sprites font sound; do
    target=$(readlink "$own_dir/$part" || true)
    if [ "$target" != "$stage/usr/share/games/quasarkin/$part" ]; then
        fail "$own_dir/$part links to '$target', expected the installed $part"
    fi
done
left=$(find "$stage" "$scratch/elsewhere" -name 'hi.dat*')
if [ -n "$left" ]; then
    fail "hi.dat written outside the player's directory: $left"
fi

# A short test game cannot beat 10000, so the player's earlier best is put in
# the file; and a link left by an install elsewhere must be replaced.
printf '12300' >"$own_dir/hi.dat"
ln -sfn "$scratch/gone" "$own_dir/sprites"
play_once "second start" "$player_a" 12300
holds_score "$own_dir/hi.dat" 12300

play_once "another player" "$player_b" 10000 "$scratch/xdg-b"
holds_score "$scratch/xdg-b/quasarkin/hi.dat" 10000
holds_score "$own_dir/hi.dat" 12300
if [ -e "$player_b/.local" ]; then
    fail "with XDG_DATA_HOME set, the launcher still made $player_b/.local"
fi

finish
