#!/usr/bin/env bash
# Installs the Debian packages the build needs, when they are missing.
#   install-deps.sh play   what building and playing needs
#   install-deps.sh test   that, and what the tests need
#   install-deps.sh package  that, and what building and checking the package needs
set -euo pipefail
packages=(cmake make g++ pkg-config liballegro4-dev libx11-dev x11-utils)
if [ "${1:-play}" = test ]; then
    packages+=(libgtest-dev libbenchmark-dev xvfb xdotool imagemagick x11-apps sox
               libasound2-plugins fonts-dejavu-core clang libclang-rt-14-dev procps
               python3 python3-numpy)
    # the installed files' own checkers
    packages+=(desktop-file-utils appstream man-db)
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
echo "Installing: ${missing[*]}"
# Another apt run may hold the lock for a while; wait for it rather than fail.
wait_for_lock=(-o DPkg::Lock::Timeout=600)
"${sudo[@]}" apt-get "${wait_for_lock[@]}" update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get "${wait_for_lock[@]}" install -y -qq \
    --no-install-recommends \
    "${missing[@]}"
