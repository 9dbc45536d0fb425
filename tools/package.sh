#!/usr/bin/env bash
# Builds the Debian package into dist/ and checks it with lintian.
#   tools/package.sh                 build the package and check it
#   tools/package.sh --install-test  then, on a throwaway machine: install it with
#                                    apt, play it as a new user under Xvfb, purge it
#                                    and show that only the player's hi.dat is left
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
case ${1:-} in
"" | --install-test) ;;
*)
    echo "usage: tools/package.sh [--install-test]" >&2
    exit 2
    ;;
esac
tools/install-deps.sh package
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)

version=$(dpkg-parsechangelog -S Version)
arch=$(dpkg --print-architecture)
work=$(mktemp -d)
chmod 755 "$work"
# What the tools leave in their temporary folder goes with ours (Debian 12's
# lintian leaves a file in /tmp).
export TMPDIR=$work
xvfb_pid=""
user=""
installed=false
# A failed install test leaves the machine as it found it: no game running, no
# test user, no package.
cleanup() {
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    if [ -n "$user" ]; then
        "${sudo[@]}" pkill -KILL -u "$user" 2>/dev/null || true
        "${sudo[@]}" userdel --remove "$user" 2>/dev/null || true
    fi
    if $installed && dpkg-query -W -f='${Status}' quasarkin 2>/dev/null | grep -q ' installed$'; then
        echo "Purging quasarkin after the failed install test"
        DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 purge -y -qq \
            quasarkin >/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# Built from a copy, so the tree is left as it was and its build folders stay out.
source_dir=$work/quasarkin-$version
mkdir "$source_dir"
tar -C "$top" --exclude=./.git --exclude='./build*' --exclude=./dist --exclude='./obj-*' \
    -cf - . | tar -C "$source_dir" -xf -
export DEB_BUILD_OPTIONS=${DEB_BUILD_OPTIONS:-parallel=$(nproc)}
(cd "$source_dir" && dpkg-buildpackage -b -us -uc)

mkdir -p dist
rm -f dist/quasarkin_* dist/quasarkin-dbgsym_*
mv "$work"/quasarkin*_"$version"_* dist/
deb=dist/quasarkin_${version}_${arch}.deb
echo "Built:"
ls -l dist/
echo "lintian $deb:"
lintian --info --fail-on error,warning "$deb"
echo "lintian: no error, no warning"

[ "${1:-}" = --install-test ] || exit 0

# The rest changes this machine: a package installed and purged, a user made
# and removed. Meant for a throwaway machine.
echo "== Installing $deb with apt"
installed=true
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y \
    "$top/$deb"
dpkg-query -L quasarkin >"$work/package-files"
echo "$(wc -l <"$work/package-files") paths in the package"

"${sudo[@]}" useradd --create-home --shell /bin/sh "quasarkin-test-$$"
user=quasarkin-test-$$
home=$(getent passwd "$user" | cut -d: -f6)
echo "== Playing as the new user $user (home $home)"

# No sound card here: ALSA's null device stands in, readable by the user.
printf 'pcm.!default { type null }\n' >"$work/alsa-null.conf"
chmod 644 "$work/alsa-null.conf"
read -r DISPLAY xvfb_pid < <(/usr/bin/python3 tests/system/xservers.py start 640x480x16 \
    --any-user --log "$work/xvfb.log")
export DISPLAY

desktop_file=$(dpkg-query -L quasarkin | grep '^/usr/share/applications/.*\.desktop$')
exec_line=$(sed -n 's/^Exec=//p' "$desktop_file")
echo "Exec line of $desktop_file: $exec_line"
# A login shell, as a desktop session would have, with its PATH.
"${sudo[@]}" runuser -l "$user" -c \
    "DISPLAY=$DISPLAY ALSA_CONFIG_PATH=$work/alsa-null.conf timeout 60 $exec_line" \
    >"$work/game.out" 2>&1 &
game_pid=$!

# Counts the pixels of the side panel's purple divider (x 448, 480 rows of 2):
# the panel shows only in a game, never on the title pages. The pixels are read
# as plain bytes, which ImageMagick 6 and 7 write alike.
divider_pixels() {
    xwd -root -silent | convert xwd:- -crop 2x480+448+0 +repage -depth 8 rgb:- |
        od -An -v -tu1 -w3 |
        awk '$1 > 0.15 * 255 && $1 < 0.32 * 255 && $2 < 0.08 * 255 &&
             $3 > 0.39 * 255 && $3 < 0.59 * 255 { n++ } END { print n + 0 }'
}
wait_until() {
    local what=$1 seconds=$2
    shift 2
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        if ! kill -0 "$game_pid" 2>/dev/null || ((SECONDS > deadline)); then
            echo "FAIL: $what" >&2
            cat "$work/game.out" >&2
            exit 1
        fi
        sleep 0.1
    done
}
window_shown() { xdotool search --name '^Quasarkin$' >/dev/null 2>&1; }
in_a_game() { (($(divider_pixels) == 960)); }
wait_until "no window titled Quasarkin" 20 window_shown
echo "The game's window is up; Enter"
xdotool keydown Return
wait_until "no game began after Enter" 10 in_a_game
xdotool keyup Return
echo "A game is on (the side panel shows); Q"
xdotool keydown q
status=0
wait "$game_pid" || status=$?
xdotool keyup q
echo "The game ended with status $status"
[ "$status" = 0 ] || { cat "$work/game.out" >&2; exit 1; }
hi_dat=$home/.local/share/quasarkin/hi.dat
saved=$("${sudo[@]}" cat "$hi_dat")
echo "$hi_dat holds '$saved'"
[ "$saved" = 10000 ] || { echo "FAIL: expected the best score 10000" >&2; exit 1; }
ls -l "$home/.local/share/quasarkin"

echo "== Purging the package"
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 purge -y quasarkin
left=0
while IFS= read -r path; do
    [ -e "$path" ] || [ -L "$path" ] || continue
    # Folders such as /usr/share belong to other packages too, and the list starts with "/.".
    if [ -d "$path" ] && { [ "$path" = /. ] || dpkg-query -S "$path" >/dev/null 2>&1; }; then
        continue
    fi
    echo "left behind: $path"
    left=$((left + 1))
done <"$work/package-files"
echo "Of the package's $(wc -l <"$work/package-files") paths, $left left behind"
((left == 0)) || exit 1
[ "$("${sudo[@]}" cat "$hi_dat")" = 10000 ] || { echo "FAIL: $hi_dat is gone" >&2; exit 1; }
echo "The player's $hi_dat is still there, holding 10000"
echo "install test passed"
