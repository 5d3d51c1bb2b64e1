#!/usr/bin/env bash
# A whole check under Wine as a user makes it, beside the same check on Linux:
#   scripts/windows-lan-check.sh [LINUX_BUILD_DIR]
# On the virtual LAN of scripts/virtual-lan.sh, tests/virtuallan's
# tst_lanwizardcheck clicks Discover, chooses the first DSO (tektronix on
# 192.0.2.10), runs the four tests, answers one "No" and reads the report on
# the Desktop back with tools/reportreader: once as the Linux build, once as
# the Windows build under Wine in a fresh prefix where the installer put the
# program and tools/lanvisa's visa32.dll stands where a vendor VISA would be
# (the system folder). The Windows run loads the installed program's DLLs,
# so the installed code makes the check. Then the two reports are compared:
# the same blocks, byte for byte, and the same bytes on the wire.
# Needs build-windows/ with the tests (scripts/windows-tests.sh builds it),
# root or sudo (namespaces) and xvfb-run: the Windows run shows its windows
# on Qt's windows platform on a virtual display.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-windows"

fail() {
    echo "windows-lan-check: FAILED: $*" >&2
    exit 1
}

# The Windows side, run by virtual-lan.sh as the PC of the LAN:
#   windows-lan-check.sh --on-lan WORK INSTALLER CHECK_EXE VISA_DLL QT_BIN
if [ "${1:-}" = --on-lan ]; then
    work=$2 installer=$3 check=$4 visa=$5 qt_bin=$6
    # A prefix of the LAN's own: its wineserver, which owns the Windows
    # programs' sockets, runs in this namespace.
    export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    trap 'wineserver -k 2>/dev/null || true' EXIT
    wine wineboot --init >/dev/null 2>&1
    wine "$installer" /S
    wineserver -w
    program='C:\Program Files\HALVERN\Tarvik'
    cp "$visa" "$WINEPREFIX/drive_c/windows/system32/visa32.dll"
    # The check program alone in a folder with QtTest, which the installer
    # does not ship; qt.conf sends Qt to the installed plugins.
    mkdir -p "$work/check"
    cp "$check" "$qt_bin/Qt5Test.dll" "$work/check/"
    printf '[Paths]\nPrefix = %s\nPlugins = plugins\nTranslations = translations\n' \
        "${program//\\//}" >"$work/check/qt.conf"
    WINEPATH="$program" LANVISA_CONFIG="Z:$LANVISA_CONFIG" LAN_CHECK_BLOCKS="Z:$work/wine" \
        xvfb-run -a -s "-screen 0 1024x768x24" \
        "$root/scripts/wine-qtest.sh" "$work/check/$(basename "$check")" >"$work/wine.out" 2>&1 ||
        { cat "$work/wine.out"; exit 1; }
    exit 0
fi

linux_build=$(readlink -f "${1:-$root/build}")
installers=("$build"/tarvik-*-win64.exe)
[ -f "${installers[0]}" ] || fail "no installer in $build (scripts/windows-build.sh makes it)"
check="$build/tests/virtuallan/tst_lanwizardcheck.exe"
[ -f "$check" ] || fail "no $check (scripts/windows-tests.sh builds it)"
visa="$build/lib/visa32.dll"
[ -f "$visa" ] || fail "no $visa"
qt_bin=$(grep -m1 '^Qt5_DIR:' "$build/CMakeCache.txt" | sed 's/^[^=]*=//; s|/lib/cmake/Qt5$|/bin|')
cmake --build "$linux_build" --target tst_lanwizardcheck >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run_on_lan() {
    local name=$1 started status=0
    shift
    started=$(date +%s.%N)
    DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent \
        "$root/scripts/virtual-lan.sh" "$linux_build" "$@" >"$work/$name.run" 2>&1 || status=$?
    [ "$status" -eq 0 ] || { cat "$work/$name.run"; fail "the $name check ended with $status"; }
    awk -v started="$started" -v ended="$(date +%s.%N)" 'BEGIN { printf "%.1f", ended - started }'
}

linux_time=$(QT_QPA_PLATFORM=offscreen LAN_CHECK_BLOCKS="$work/linux" \
    run_on_lan linux "$linux_build/tests/virtuallan/tst_lanwizardcheck")
echo "windows-lan-check: Linux: Discover, four tests, one \"No\", report read back (${linux_time} s on the LAN)"
wine_time=$(run_on_lan wine "$(readlink -f "$0")" --on-lan "$work" "${installers[0]}" \
    "$check" "$visa" "$qt_bin")
echo "windows-lan-check: Wine: the same with the installed program and visa32.dll (${wine_time} s on the LAN, with the prefix and the install)"

# The blocks the DSO sent: the same files with the same bytes.
diff -r "$work/linux" "$work/wine" >"$work/blocks.diff" ||
    { cat "$work/blocks.diff"; fail "the reports' blocks differ"; }
echo "windows-lan-check: the same $(find "$work/linux" -type f | wc -l) blocks in both reports, byte for byte"

# What went over the wire, as the logs tell it: every command written and
# every answer read, in sorted order, since discovery asks the six DSOs side
# by side in an order of its own. The Windows tools end lines with CR LF.
wire() {
    tr -d '\r' <"$1" | sed -n 's/^.* - \(viWrite( .* ) called\|Received:  .*\)$/\1/p' | sort
}
wire "$work/linux.log" >"$work/linux.wire"
wire "$work/wine.log" >"$work/wine.wire"
[ -s "$work/linux.wire" ] || fail "no traffic in the Linux report's log"
diff "$work/linux.wire" "$work/wine.wire" >"$work/wire.diff" ||
    { cat "$work/wire.diff"; fail "the commands and answers differ"; }
echo "windows-lan-check: the same $(wc -l <"$work/linux.wire") commands and answers in both reports"
echo "windows-lan-check: OK"
