#!/usr/bin/env bash
# Plays the game on a Wayland desktop, as a player of one would: sway's
# headless backend with the pixman renderer, two 1920 x 1080 outputs side by
# side, the game on Xwayland. Checks that the game's full screen fills one
# output with the picture at 2x and leaves the other, and that keys typed on
# the compositor's own keyboard reach the game after a switch to another
# workspace and back: Enter starts a game, Q ends it with exit status 0.
#   tools/check/wayland.sh
# Needs root (it installs sway, Xwayland, grim and wayvnc, whose virtual
# keyboard lives as long as the compositor, with a full keymap). sway will not
# run as root, and its Xwayland takes the lowest free display from :0, so all
# of it runs as the unprivileged user nobody in mount and network namespaces of
# its own, with a private /tmp; nothing of it outlives the run. Takes about a
# minute once built.
set -euo pipefail
cd "$(dirname "$0")/../.."

if [ "${1:-}" = --inside ]; then
    # A private /tmp for the X and Wayland sockets, and the loopback for the
    # keyboard's connection, in the namespaces alone.
    mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs /tmp
    ip link set lo up
    exec /usr/bin/python3 tools/check/wayland_session.py "${@:2}"
fi

[ "$(id -u)" -eq 0 ] || { echo "wayland.sh: run it as root" >&2; exit 1; }
tools/install-deps.sh play
DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
    --no-install-recommends sway xwayland grim wayvnc iproute2 python3 python3-numpy >/dev/null
cmake -S . -B build-wayland -DQUASARKIN_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-wayland -j"$(nproc)" --target quasarkin quasarkin_facts >/dev/null
echo "sway $(sway --version | awk '{print $3}'), Xwayland $(dpkg-query -W -f='${Version}' xwayland)," \
    "wayvnc $(dpkg-query -W -f='${Version}' wayvnc)"
exec unshare --mount --net --fork -- "$0" --inside "$PWD/build-wayland/quasarkin" "$PWD/data" \
    "$PWD/build-wayland/system-facts.json"
