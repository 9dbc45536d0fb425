#!/usr/bin/env bash
# Installs the Debian packages the build needs, when they are missing.
#   install-deps.sh play     what building and playing needs
#   install-deps.sh test     that, and what the tests need
#   install-deps.sh package  that, and what building, checking and (with
#                            tools/package.sh --install-test) playing the package needs
# Written for Debian 12 "bookworm" and Debian 13 "trixie". When another package
# manager is busy (an apt-get elsewhere, a desktop's automatic updates) it waits
# for it, up to 10 minutes, instead of failing.
set -euo pipefail
mode=${1:-play}
packages=(cmake make g++ pkg-config liballegro4-dev libx11-dev libxrandr-dev libasound2-dev libpipewire-0.3-dev libpulse-dev x11-utils)
if [ "$mode" = test ]; then
    packages+=(libgtest-dev libbenchmark-dev xvfb xdotool imagemagick x11-apps sox
               libasound2-plugins fonts-dejavu-core clang procps python3
               python3-numpy python3-xlib python3-pytest libxtst6)
    # two monitors on one X server, and a window manager on it
    packages+=(xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils openbox util-linux)
    # the installed files' own checkers
    packages+=(desktop-file-utils appstream man-db)
    # the desktops' sound servers, started by hand (tools/check/sound_server.py)
    packages+=(pipewire wireplumber pipewire-pulse pulseaudio pulseaudio-utils dbus)
fi
if [ "$mode" = package ]; then
    # dpkg-dev only recommends build-essential, which dpkg-buildpackage requires.
    packages+=(build-essential dpkg-dev debhelper fakeroot lintian
               xvfb xdotool x11-apps imagemagick desktop-file-utils procps python3)
fi
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
lock_seconds=600

installed() { [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = "install ok installed" ]; }

# apt-get update takes the package lists' lock, which the install's own
# time-out below does not cover: it is tried again while another holds it.
lists_updated=false
update_lists() {
    $lists_updated && return 0
    local waited=0 output
    until output=$("${sudo[@]}" apt-get -o DPkg::Lock::Timeout="$lock_seconds" update -qq 2>&1); do
        if ! grep -qi 'lock' <<<"$output" || ((waited >= lock_seconds)); then
            printf '%s\n' "$output" >&2
            return 1
        fi
        if ((waited == 0)); then
            echo "Another package manager holds the package lists; waiting for it, up to" \
                "$((lock_seconds / 60)) minutes"
        fi
        sleep 5
        waited=$((waited + 5))
    done
    [ -z "$output" ] || printf '%s\n' "$output"
    lists_updated=true
}

install_missing() {
    local missing=() package
    for package in "$@"; do
        installed "$package" || missing+=("$package")
    done
    [ "${#missing[@]}" -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    echo "(if another package manager is busy, this waits for it, up to $((lock_seconds / 60)) minutes)"
    update_lists
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout="$lock_seconds" \
        install -y -qq --no-install-recommends "${missing[@]}"
}

install_missing "${packages[@]}"
[ "$mode" = test ] || exit 0

# ALSA's plugin for PipeWire comes in pipewire-alsa, which conflicts with the
# pulseaudio package: it is unpacked where tools/check/sound_server.py looks
# for it, not installed.
plugin_root=/var/cache/quasarkin/pipewire-alsa
if ! installed pipewire-alsa &&
    [ -z "$(find "$plugin_root/root" -name libasound_module_pcm_pipewire.so 2>/dev/null)" ]; then
    echo "Unpacking pipewire-alsa's ALSA plugin into $plugin_root"
    update_lists
    "${sudo[@]}" mkdir -p "$plugin_root"
    (cd "$plugin_root" && "${sudo[@]}" apt-get download -qq pipewire-alsa 2>/dev/null &&
        "${sudo[@]}" dpkg-deb -x pipewire-alsa_*.deb root && "${sudo[@]}" rm -f pipewire-alsa_*.deb)
fi

# The fuzz build links libFuzzer from the runtime of the release's own clang,
# which Debian ships apart from clang as libclang-rt-N-dev.
resource_dir=$(clang -print-resource-dir)
fuzzer_runtime_found() {
    [ -n "$(find "$resource_dir/lib" -name 'libclang_rt.fuzzer*.a' -print -quit 2>/dev/null)" ]
}
fuzzer_runtime_found && exit 0
clang_major=$(clang -dumpversion)
clang_major=${clang_major%%.*}
runtime=libclang-rt-$clang_major-dev
update_lists
if ! apt-cache show "$runtime" >/dev/null 2>&1; then
    echo "install-deps.sh: the fuzz build needs clang $clang_major's runtime (libFuzzer," \
        "libclang_rt.fuzzer*.a under $resource_dir/lib), and this release's package lists" \
        "have no $runtime, the package that holds it on Debian 12 and 13. Install the package" \
        "that holds clang $clang_major's runtime, or a clang whose runtime package this release has," \
        "then run this again." >&2
    exit 1
fi
install_missing "$runtime"
