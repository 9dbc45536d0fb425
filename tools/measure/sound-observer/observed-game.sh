# Sourced by the measuring commands that play the real game with the sound
# observer: checks the build and the tools, makes a scratch copy of data/ and a
# private X server (exported as DISPLAY), and ends whatever the command started
# (own_pids) when it exits. Reads root and build; sets game, observer, session
# and scratch.
game=${GAME:-$build/quasarkin}
observer=$build/quasarkin-sound-observer.so
session=$root/tools/measure/sound-observer/session.py
if [ ! -x "$game" ] || [ ! -f "$observer" ]; then
    echo "build first: cmake --build build --target quasarkin quasarkin-sound-observer" >&2
    exit 2
fi
for tool in Xvfb sox; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool is missing: tools/install-deps.sh test installs it" >&2
        exit 2
    fi
done
if ! /usr/bin/python3 -c 'import Xlib.ext.xtest, numpy' 2>/dev/null; then
    echo "python3-xlib or python3-numpy is missing: tools/install-deps.sh test installs them" >&2
    exit 2
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/quasarkin-sound.XXXXXX")
own_pids=()
cleanup() {
    for pid in "${own_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

cp -r "$root/data" "$scratch/data"
started=$(/usr/bin/python3 "$root/tests/system/xservers.py" start 640x480x16 --log "$scratch/xvfb.log")
own_pids+=("${started#* }")
DISPLAY=${started% *}
export DISPLAY
