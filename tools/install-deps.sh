#!/usr/bin/env bash
# Installs the Debian packages the build needs, when they are missing.
#   install-deps.sh play   what building and playing needs
#   install-deps.sh test   that, and what the tests need
set -euo pipefail
packages=(cmake make g++ pkg-config liballegro4-dev libx11-dev x11-utils)
if [ "${1:-play}" = test ]; then
    packages+=(libgtest-dev libbenchmark-dev xvfb xdotool imagemagick x11-apps sox
               libasound2-plugins fonts-dejavu-core clang libclang-rt-14-dev procps
               python3)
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
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
