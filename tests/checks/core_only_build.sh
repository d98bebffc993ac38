#!/usr/bin/env bash
# A build per front end: with the Linux program and the unit tests switched off,
# the core and spirelle-tool configure and build with neither X11, Wayland nor
# GoogleTest to be found, and with the tool off too, the core alone builds without
# libpng; the Linux program with only its Wayland back end builds without X11.
# Each configuration refuses the packages it must not need, so that a
# find_package left behind fails here. Builds in build/core-only/ (SPIRELLE_JOBS:
# at most that many compile jobs).
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
jobs=${SPIRELLE_JOBS:-$(nproc)}
status=0

# build NAME EXPECTED_PROGRAMS... -- CMAKE_ARGS...
build() {
    local name=$1 dir=$root/build/core-only/$1
    shift
    local wanted=()
    while [ "$1" != -- ]; do wanted+=("$1"); shift; done
    shift
    if ! cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >"$dir.log" 2>&1 ||
        ! cmake --build "$dir" -j "$jobs" >>"$dir.log" 2>&1; then
        echo "core_only_build: $name: FAIL (the log: $dir.log)" >&2
        tail -20 "$dir.log" >&2
        status=1
        return
    fi
    local program
    for program in spirelle spirelle_tests spirelle-tool; do
        local expected=0
        [[ " ${wanted[*]} " == *" $program "* ]] && expected=1
        local built=0
        [ -x "$dir/$program" ] && built=1
        if [ "$built" != "$expected" ]; then
            echo "core_only_build: $name: $program is $([ $built = 1 ] && echo built || echo missing)" >&2
            status=1
        fi
    done
    [ -f "$dir/libspirelle_core.a" ] || { echo "core_only_build: $name: no core library" >&2; status=1; }
    echo "core_only_build: $name: ok"
}

mkdir -p "$root/build/core-only"
build tool spirelle-tool -- -DSPIRELLE_X11=OFF -DSPIRELLE_WAYLAND=OFF -DSPIRELLE_TESTS=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_X11=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON
build core -- -DSPIRELLE_X11=OFF -DSPIRELLE_WAYLAND=OFF -DSPIRELLE_TOOL=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_X11=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON
# The Linux program with its Wayland back end alone: no X11 needed.
build wayland spirelle spirelle-tool -- -DSPIRELLE_X11=OFF -DSPIRELLE_TESTS=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_X11=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
exit "$status"
