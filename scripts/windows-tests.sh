#!/usr/bin/env bash
# Builds the tests as Windows programs and runs them under Wine:
#   scripts/windows-tests.sh [LINUX_BUILD_DIR [COMMAND...]]
# The Windows build (build-windows/, scripts/windows-build.sh, with the tests
# on) gets them; LINUX_BUILD_DIR (default build/, built when missing) gives
# tools/dsosim. The tests start it, the update server and openssl on the
# Linux side through tests/common/processhost.py, since a Windows program
# under Wine gets no handle on a Linux process; the host runs those commands
# and no other (build-windows/processhost-allow.txt). Every test of the
# Windows build runs (ctest), in a fresh Wine prefix, inside a network
# namespace of its own with loopback only; the tests that need what only
# Linux has are not built there (see the README). COMMAND, when given, runs
# there instead of ctest, with WINEPREFIX set (the benchmarks:
# scripts/windows-bench.sh).
# Needs root or sudo (unshare) and Qt for Windows (scripts/windows-qt.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-windows"

# The environment inside the namespace: loopback up, a fresh prefix whose
# wineserver starts there too (it owns the Windows programs' sockets), the
# offscreen platform set in the prefix's environment (Wine hands no QT_*
# variable on), a Desktop that each test may move, the process host, then the
# command.
if [ "${1:-}" = --in-namespace ]; then
    shift
    ip link set lo up
    work=$(mktemp -d)
    export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
    # One wineserver and Wine's own services for the whole run, away from
    # the tests' output: a wineserver or service started by a test would
    # inherit that test's output pipe and hold it open after the test ended.
    mkdir -p "$WINEPREFIX"
    wineserver -p </dev/null >/dev/null 2>&1
    wine wineboot --init >/dev/null 2>&1
    wine reg add 'HKCU\Environment' /v QT_QPA_PLATFORM /d offscreen /f >/dev/null 2>&1
    # Each test's own Desktop (tests/common/testdesktop.h): Wine expands the
    # Desktop folder's value with the asking process's environment. Programs
    # that set nothing keep the profile's Desktop.
    wine reg add 'HKCU\Environment' /v TARVIK_TEST_DESKTOP /t REG_EXPAND_SZ \
        /d '%USERPROFILE%\Desktop' /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders' \
        /v Desktop /t REG_EXPAND_SZ /d '%TARVIK_TEST_DESKTOP%' /f >/dev/null 2>&1
    allowed=()
    while IFS= read -r command; do
        allowed+=(--allow "$command")
    done <"$build/processhost-allow.txt"
    status=0
    "$root/tests/common/run_with_processhost.sh" "${allowed[@]}" -- "$@" || status=$?
    exit $status
fi

linux_build=$(readlink -f "${1:-$root/build}")
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
[ -x "$linux_build/tools/dsosim/dsosim" ] || "$root/scripts/build.sh"
"$root/scripts/install-deps.sh" wine >/dev/null
"$root/scripts/windows-build.sh" /var/cache/tarvik/windows-qt -DBUILD_TESTING=ON \
    -DTARVIK_HOST_BUILD_DIR="$linux_build" -DCMAKE_CROSSCOMPILING_EMULATOR="$root/scripts/wine-qtest.sh"
command=("${@:2}")
if [ ${#command[@]} -eq 0 ]; then
    echo "windows-tests: $(wine --version); $(ctest --test-dir "$build" -N | tail -1)"
    command=(ctest --test-dir "$build" --output-on-failure -j "$(nproc)")
fi
"${sudo_cmd[@]}" unshare --net "$(readlink -f "$0")" --in-namespace "${command[@]}"
