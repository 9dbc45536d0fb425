#!/usr/bin/env bash
# Installs the Debian packages the build needs, when they are missing.
#   install-deps.sh play   what building and playing needs
#   install-deps.sh test   that, and what the tests need
#   install-deps.sh package  that, and what building and checking the package needs
# Written for Debian 12 "bookworm". When another package manager is busy (an
# apt-get elsewhere, a desktop's automatic updates) it waits for it, up to 10
# minutes, instead of failing.
set -euo pipefail
expected_release=bookworm
packages=(cmake make g++ pkg-config liballegro4-dev libx11-dev x11-utils)
if [ "${1:-play}" = test ]; then
    packages+=(libgtest-dev libbenchmark-dev xvfb xdotool imagemagick x11-apps sox
               libasound2-plugins fonts-dejavu-core clang procps python3
               python3-numpy python3-xlib python3-pytest libxtst6)
    # the installed files' own checkers
    packages+=(desktop-file-utils appstream man-db)
    # The fuzz build's runtime goes with the release's clang version: 14 on bookworm.
    release=$( (. /etc/os-release && echo "${VERSION_CODENAME:-unknown}") 2>/dev/null || echo unknown)
    if [ "$release" != "$expected_release" ] &&
        [ "$(dpkg-query -W -f='${Status}' libclang-rt-14-dev 2>/dev/null)" != "install ok installed" ]; then
        echo "install-deps.sh: this is Debian release '$release'; the test packages are listed" \
            "for Debian 12 \"$expected_release\", where libclang-rt-14-dev is clang 14's runtime" \
            "for the fuzz build. Install the libclang-rt-N-dev of your release's clang N and put" \
            "it in this list in place of libclang-rt-14-dev." >&2
        exit 1
    fi
    packages+=(libclang-rt-14-dev)
fi
if [ "${1:-play}" = package ]; then
    packages+=(dpkg-dev debhelper fakeroot lintian xvfb xdotool desktop-file-utils)
fi
missing=()
for package in "${packages[@]}"; do
    [ "$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null)" = "install ok installed" ] ||
        missing+=("$package")
done
[ "${#missing[@]}" -eq 0 ] && exit 0
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
lock_seconds=600

# apt-get update takes the package lists' lock, which the install's own
# time-out below does not cover: it is tried again while another holds it.
update_lists() {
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
}

echo "Installing: ${missing[*]}"
echo "(if another package manager is busy, this waits for it, up to $((lock_seconds / 60)) minutes)"
update_lists
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout="$lock_seconds" \
    install -y -qq --no-install-recommends "${missing[@]}"
