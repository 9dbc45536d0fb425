#!/usr/bin/env bash
# Proves the README's commands on fresh Debian roots, as a new contributor would
# run them: tools/test.sh in one root, tools/package.sh --install-test in
# another, each made from the release's bare mmdebstrap root and a clean clone
# of this repository's HEAD (commit first: the work tree's changes stay out).
#   tools/check/fresh-debian.sh [RELEASE]    trixie (the default), bookworm, ...
# Needs root and the package archive; takes up to 2 GB of disk while it runs
# and 10 to 15 minutes on 2 cores. The bare root is kept between runs in
# ${XDG_CACHE_HOME:-~/.cache}/quasarkin-fresh-debian/RELEASE.tar (rm it for a new one).
# Each root gets /proc, /sys, /dev and a private /dev/shm in a mount and process
# namespace of its own, so its mounts and any process left in it end with the
# run, whatever fails.
set -euo pipefail

# Inside the namespace: mounts the root's system folders and runs one command there.
if [ "${1:-}" = --inside ]; then
    root=$2
    shift 2
    unmount() {
        umount --recursive "$root/dev" "$root/sys" "$root/proc" 2>/dev/null ||
            umount --recursive --lazy "$root/dev" "$root/sys" "$root/proc" 2>/dev/null || true
    }
    trap unmount EXIT
    mount -t proc proc "$root/proc"
    mount --rbind /sys "$root/sys"
    mount --rbind /dev "$root/dev"
    mount -t tmpfs -o mode=1777,nosuid,nodev shm "$root/dev/shm"
    status=0
    chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        bash -c 'cd /root/quasarkin && "$@"' - "$@" || status=$?
    unmount
    trap - EXIT
    echo "mounts left under $root in the run's namespace: $(grep -c " $root/" /proc/self/mountinfo || true)"
    exit "$status"
fi

release=${1:-trixie}
[ "$(id -u)" -eq 0 ] || { echo "fresh-debian.sh: run it as root (chroot, mounts)" >&2; exit 1; }
top=$(cd "$(dirname "$0")/../.." && pwd)
self=$top/tools/check/fresh-debian.sh
commit=$(git -C "$top" rev-parse HEAD)
[ -z "$(git -C "$top" status --porcelain --untracked-files=no)" ] ||
    echo "Note: the work tree has uncommitted changes; the roots get the commit $commit without them."
if ! command -v mmdebstrap >/dev/null; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends mmdebstrap
fi

rows=()
# Notes NAME, its wall time (the seconds since START, none when START is empty)
# and its RESULT as a row of the closing table.
row() {
    local wall=""
    [ -z "$2" ] || wall="$((SECONDS - $2)) s"
    rows+=("$(printf '%-44s %8s  %s' "$1" "$wall" "$3")")
}
print_rows() {
    printf '\n%-44s %8s  %s\n' "stage ($release)" wall result
    printf '%s\n' "${rows[@]}"
}
# The root of the command running now: removed however the run ends, unless a
# mount is still under it.
run=""
remove_run() {
    [ -n "$run" ] || return 0
    local mounts
    mounts=$(grep -c " $run/" /proc/self/mountinfo || true)
    if ((mounts == 0)); then
        rm -rf --one-file-system "$run"
        row "  mounts left, root removed" "" "0 mounts; removed"
    else
        row "  mounts left, root removed" "" "FAILED: $mounts mounts; $run kept"
        failed=1
    fi
    run=""
}
trap 'remove_run; print_rows' EXIT

cache=${XDG_CACHE_HOME:-$HOME/.cache}/quasarkin-fresh-debian
base=$cache/$release.tar
mkdir -p "$cache"
start=$SECONDS
if [ -f "$base" ]; then
    row "bare root" "$start" "cached: $base"
else
    echo "== Making the bare $release root with mmdebstrap"
    mmdebstrap --quiet --format=tar "$release" "$base.part"
    mv "$base.part" "$base"
    row "bare root" "$start" "made: $base ($(du -m "$base" | cut -f1) MB)"
fi

failed=0
# Runs COMMAND... in the clone of a fresh root, as the stage NAME, and notes
# what it downloaded and what it left in /tmp.
in_fresh_root() {
    local name=$1
    shift
    local root start status=0
    run=$(mktemp -d "${TMPDIR:-/var/tmp}/quasarkin-fresh-$release.XXXXXX")
    root=$run/root
    mkdir "$root"
    tar -C "$root" -xf "$base"
    cp --remove-destination /etc/resolv.conf "$root/etc/resolv.conf"
    local bare_mb
    bare_mb=$(du -sm "$root" | cut -f1)
    git clone --quiet --no-checkout "$top" "$root/root/quasarkin"
    git -C "$root/root/quasarkin" checkout --quiet --detach "$commit"

    echo "== $name: $* in a fresh $release root ($root, commit ${commit:0:12})"
    start=$SECONDS
    unshare --mount --pid --fork --propagation private -- "$self" --inside "$root" "$@" || status=$?
    if ((status == 0)); then
        row "$name" "$start" "passed"
    else
        row "$name" "$start" "FAILED (status $status)"
        failed=1
    fi

    local debs download_mb
    debs=$(find "$root/var/cache/apt/archives" -name '*.deb' | wc -l)
    download_mb=$(find "$root/var/cache/apt/archives" -name '*.deb' -printf '%s\n' |
        awk '{ s += $1 } END { printf "%.0f", s / 1e6 }')
    row "  packages downloaded" "" "$debs, $download_mb MB"
    local clone_mb
    clone_mb=$(du -sm "$root/root/quasarkin" | cut -f1)
    row "  disk: packages / clone and builds" "" \
        "$(($(du -sm "$root" | cut -f1) - clone_mb - bare_mb)) MB / $clone_mb MB"
    # X servers keep their socket folder; anything else is a leftover.
    local left
    left=$(find "$root/tmp" -mindepth 1 -maxdepth 1 ! -name .X11-unix -printf '%f ')
    if [ -z "$left" ]; then
        row "  left in /tmp" "" "nothing"
    else
        row "  left in /tmp" "" "FAILED: $left"
        failed=1
    fi
    remove_run
}

in_fresh_root "test command" tools/test.sh
in_fresh_root "package command" tools/package.sh --install-test
exit "$failed"
