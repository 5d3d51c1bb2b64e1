#!/usr/bin/env bash
# Installs the Windows build under Wine, in a fresh Wine prefix, and checks it
# the way a Windows user meets it:
#   scripts/windows-wine.sh [BUILD_DIR] [LINUX_BUILD_DIR]
# BUILD_DIR (default build-windows/) holds the installer that
# scripts/windows-build.sh made; LINUX_BUILD_DIR (default build/), when it
# holds the Linux program, gives the start-up time beside Wine's.
# - the installer, silent (/S), installs the program, its Start-menu entry and
#   its uninstaller;
# - the installer and the installed tarvik.exe carry the program's icon and a
#   version resource (product, maker, description, the build's version) as
#   Explorer shows them;
# - the installed tarvik.exe starts on Qt's windows platform (on a virtual X
#   display, Xvfb), shows its first page and cancels with exit code 0
#   (TARVIK_CANCEL_AT_PAGE);
# - in French, Qt's own texts and the program's are loaded;
# - with no VISA installed, the VISA page says so, and the log names the
#   source file alone, as on Windows;
# - the hardware information comes from WMI: the fields Wine fills and those
#   it leaves empty are printed;
# - at the display scales Windows proposes for common screens (LogPixels on
#   an Xvfb screen of that size), the first page opens at the exact scale and
#   within the screen;
# - the uninstaller, silent, leaves no file, folder, shortcut or registry key.
# The program runs in a network namespace of its own with loopback only: its
# update check fails at once and it reaches nothing. It needs root or sudo for
# that (unshare).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build-windows}" && pwd)
linux_build=${2:-$root/build}
script=windows-wine
"$root/scripts/install-deps.sh" wine xdotool >/dev/null
# shellcheck source=scripts/wine-helpers.sh
. "$root/scripts/wine-helpers.sh"

install_in_fresh_prefix
find "$drive_c" -type f | sort >"$work/files-installed"
start_menu="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Tarvik"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarvik'
[ -f "$program_dir/uninstall.exe" ] || fail "no uninstaller"
[ -f "$start_menu/Tarvik.lnk" ] || fail "no Start-menu entry"
wine reg query "$uninstall_key" /v DisplayVersion >/dev/null 2>&1 || fail "no uninstall entry in the registry"

version=$(basename "$installer" -win64.exe)
version=${version#tarvik-}
for program in "$installer" "$program_dir/tarvik.exe"; do
    python3 "$root/scripts/windows-resources.py" "$program" --expect-version "$version" >"$work/resources" \
        || { cat "$work/resources"; fail "$(basename "$program") lacks its icon or version resource"; }
    echo "windows-wine: $(basename "$program") carries its icon and version resource:"
    grep -E '^(FileDescription|FileVersion|icon group)' "$work/resources" | sed 's/^/    /'
done

wine_start=$(run_wizard 0 "$work/page0.log" env "WINEPREFIX=$WINEPREFIX" "${wine_program[@]}")
echo "windows-wine: the installed program started, showed its first page and cancelled in ${wine_start} s"
if [ -x "$linux_build/app/tarvik" ]; then
    linux_start=$(run_wizard 0 "$work/linux.log" env "LD_LIBRARY_PATH=$linux_build/lib" "$linux_build/app/tarvik")
    echo "windows-wine: the Linux build does the same in ${linux_start} s"
fi

# In French, Qt's own texts come from the translations folder beside the
# program (qt.conf), the program's from its resources.
run_wizard 0 "$work/french.log" env "WINEPREFIX=$WINEPREFIX" LANG=fr_FR.UTF-8 LC_ALL=fr_FR.UTF-8 \
    "${wine_program[@]}" >/dev/null
for catalogue in 'translations/qtbase_fr.qm"' ':/translations/tarvik_fr.qm"'; do
    grep -q "Translation loaded: .*$catalogue" "$work/french.log" \
        || { cat "$work/french.log"; fail "no French: $catalogue is not loaded"; }
done
echo "windows-wine: in French, Qt's texts and the program's are loaded"

run_wizard 1 "$work/page1.log" env "WINEPREFIX=$WINEPREFIX" "${wine_program[@]}" >/dev/null
grep -q 'DEBUG: runtimelibrary.cpp:[0-9]* - "Cannot load library visa32' "$work/page1.log" \
    || { cat "$work/page1.log"; fail "the VISA page does not say that no VISA is installed"; }
echo "windows-wine: the VISA page says that no VISA is installed:"
grep "visa32" "$work/page1.log" | sed 's/^/    /'

# The table the update page logs once it is collected, before it checks:
# "Class": { "Property": "value", ... }.
sed -n '/pageupdate.cpp:[0-9]* - {/,/^}/p' "$work/page1.log" >"$work/hwinfo"
[ -s "$work/hwinfo" ] || { cat "$work/page1.log"; fail "no hardware information logged"; }
filled=$(grep -c '": "[^"]' "$work/hwinfo" || true)
empty=$(grep '": ""' "$work/hwinfo" | sed 's/^ *"\([^"]*\)".*/\1/' | paste -sd ' ' || true)
echo "windows-wine: WMI gave $filled hardware fields; empty under Wine: ${empty:-none}"
grep -F "Machine ID" "$work/page1.log" | sed 's/^/    /'

# window_at_scale WIDTH HEIGHT PERCENT: the size of the first page's window,
# frame included, in the screen's pixels, with Windows' display scale set as
# its dots per inch; the program stays on its first page until it is ended.
window_at_scale() {
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d $(($3 * 96 / 100)) /f \
        >/dev/null
    wineserver -w
    "${sudo_cmd[@]}" unshare --net xvfb-run -a -s "-screen 0 ${1}x${2}x24" env "WINEPREFIX=$WINEPREFIX" \
        bash -c '"$@" >/dev/null 2>&1 &
                 window=$(timeout 120 xdotool search --sync --onlyvisible --name "^Tarvik\$" | head -n 1)
                 [ -n "$window" ] && xdotool getwindowgeometry --shell "$window"
                 wineserver -k' _ "${wine_program[@]}" | sed -n 's/^\(WIDTH\|HEIGHT\)=//p' | paste -sd x
}
# The scales Windows proposes for common screens.
for setting in 1366x768@100 1366x768@125 1920x1080@100 1920x1080@125 1920x1080@150 \
    1920x1080@175 2560x1440@150 3840x2160@200; do
    screen=${setting%@*} percent=${setting#*@}
    width=${screen%x*} height=${screen#*x}
    window=$(window_at_scale "$width" "$height" "$percent")
    [ -n "$window" ] || fail "no window at $setting"
    window_width=${window%x*} window_height=${window#*x}
    echo "windows-wine: $screen at $percent %: the first page opens ${window} pixels," \
        "$((window_width * 100 / percent))x$((window_height * 100 / percent)) at the scale"
    [ "$window_width" -le "$width" ] && [ "$window_height" -le "$height" ] \
        || fail "the window is larger than the screen at $setting"
    # Qt's rounding took 1.5 to 2 and drew the 660 x 540 wizard 1320 x 1080.
    [ "$window_height" -le $((700 * percent / 100)) ] \
        || fail "the window is drawn at more than $percent % at $setting"
done
wine reg delete 'HKCU\Control Panel\Desktop' /v LogPixels /f >/dev/null 2>&1 || true

echo "windows-wine: uninstalling"
wine "$program_dir/uninstall.exe" /S
# The uninstaller runs from a copy in the temporary folder and returns at once.
wineserver -w
find "$drive_c" -type f | sort >"$work/files-left"
[ ! -e "$program_dir" ] || fail "$program_dir is left: $(find "$program_dir" | head)"
[ ! -e "$start_menu" ] || fail "the Start-menu folder is left"
[ ! -e "$drive_c/Program Files/HALVERN" ] || fail "the maker's folder is left"
! wine reg query "$uninstall_key" >/dev/null 2>&1 || fail "the uninstall entry is left in the registry"
gone=$(comm -23 "$work/files-installed" "$work/files-left" | grep -c . || true)
echo "windows-wine: uninstalled: $gone files removed, nothing of the program left"
echo "windows-wine: OK"
