#!/usr/bin/env bash
# Where the installed program takes its run-time libraries from, under Wine:
#   scripts/windows-library-search.sh [BUILD_DIR]
# BUILD_DIR (default build-windows/) holds the installer that
# scripts/windows-build.sh made. Stand-in libraries
# (scripts/wine-marker-library.c, built here for x64 and for 32-bit x86) note
# their own path in C:\loaded-libraries.txt when a program loads them. In a
# fresh prefix with the program installed:
# - visa32.dll and dnssd.dll in the folder the program is started from, then
#   in a folder on PATH: Wine's rundll32, which searches the whole order,
#   loads them from there; the installed tarvik.exe loads neither, says on
#   its VISA page that no VISA is installed and logs "Bonjour is not
#   installed!";
# - both in the system folder, where vendor VISAs and Bonjour install theirs:
#   tarvik.exe loads them, and its log names each file's full path;
# - a 32-bit visa32.dll in the system folder, then in the system folder of
#   32-bit programs (syswow64): the log says that it is 32-bit and that the
#   64-bit program needs a 64-bit VISA.
# The program runs in a network namespace of its own with loopback only. It
# needs root or sudo for that (unshare).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build-windows}" && pwd)
script=windows-library-search
"$root/scripts/install-deps.sh" wine gcc-mingw-w64-i686-posix >/dev/null
# shellcheck source=scripts/wine-helpers.sh
. "$root/scripts/wine-helpers.sh"

install_in_fresh_prefix
markers="$work/markers"
mkdir -p "$markers/x64" "$markers/x86" "$work/on-path"
for library in visa32 dnssd; do
    x86_64-w64-mingw32-gcc-posix -shared -o "$markers/x64/$library.dll" \
        "$root/scripts/wine-marker-library.c"
done
i686-w64-mingw32-gcc-posix -shared -o "$markers/x86/visa32.dll" "$root/scripts/wine-marker-library.c"
loaded="$drive_c/loaded-libraries.txt"
system32="$drive_c/windows/system32"
syswow64="$drive_c/windows/syswow64"
on_path="Z:${work//\//\\}\\on-path"

# place FOLDER LIBRARY...: the x64 stand-ins of those names in FOLDER only.
place() {
    local folder=$1
    shift
    rm -f "$work"/*.dll "$work"/on-path/*.dll "$system32"/{visa32,dnssd}.dll "$syswow64"/visa32.dll "$loaded"
    for library in "$@"; do
        cp "$markers/x64/$library.dll" "$folder/"
    done
}

# show_log LOG PATTERN: the program's lines that match, indented.
show_log() {
    grep -E "$2" "$1" | sed 's/^/    /'
}

# The run-time libraries where Windows' full search order finds them too: in
# the folder the program is started from and in a folder on PATH.
folders=("$work" "$work/on-path")
places=("the start folder" "a folder on PATH")
for index in 0 1; do
    where=${places[index]}
    log="$work/outside-$index.log"
    place "${folders[index]}" visa32 dnssd
    touch "$loaded"
    for library in visa32 dnssd; do
        (cd "$work" && WINEPATH="$on_path" wine rundll32.exe "$library.dll,Mark") >/dev/null 2>&1 || true
    done
    [ "$(grep -c . "$loaded")" -eq 2 ] || fail "rundll32 did not load both stand-ins from $where"
    echo "windows-library-search: $where: rundll32 loads $(paste -sd ' ' "$loaded")"
    rm -f "$loaded"
    run_wizard 1 "$log" env "WINEPREFIX=$WINEPREFIX" "WINEPATH=$on_path" "${wine_program[@]}" >/dev/null
    [ ! -e "$loaded" ] || { cat "$log"; fail "tarvik.exe loaded $(paste -sd ' ' "$loaded")"; }
    if ! grep -q 'Cannot load library visa32' "$log" || ! grep -q 'Bonjour is not installed!' "$log"; then
        cat "$log"
        fail "the log does not say that neither library is there"
    fi
    echo "windows-library-search: $where: tarvik.exe loads neither:"
    show_log "$log" 'Cannot load library|Bonjour is not installed'
done

# In the system folder, as a vendor VISA and Bonjour install them.
place "$system32" visa32 dnssd
run_wizard 1 "$work/system.log" env "WINEPREFIX=$WINEPREFIX" "${wine_program[@]}" >/dev/null
for library in visa32 dnssd; do
    grep -qi "^c:\\\\windows\\\\system32\\\\$library.dll" "$loaded" \
        || { cat "$work/system.log"; fail "tarvik.exe did not load $library.dll from the system folder"; }
    grep -qi "Library \"$library\" loaded from C:\\\\windows\\\\system32\\\\$library.dll" "$work/system.log" \
        || { cat "$work/system.log"; fail "the log does not name the system folder's $library.dll"; }
done
echo "windows-library-search: the system folder: tarvik.exe loads both and names them:"
show_log "$work/system.log" 'loaded from'

# A 32-bit VISA where the 64-bit program looks for it, and where 32-bit
# programs find theirs.
for folder in "$system32" "$syswow64"; do
    place "$folder"
    cp "$markers/x86/visa32.dll" "$folder/"
    name=$(basename "$folder")
    run_wizard 1 "$work/$name.log" env "WINEPREFIX=$WINEPREFIX" "${wine_program[@]}" >/dev/null
    grep -qi "$name\\\\visa32.dll is a 32-bit (x86) library, but this program is 64-bit (x64): it needs a 64-bit (x64) VISA library" "$work/$name.log" \
        || { cat "$work/$name.log"; fail "no clear line for a 32-bit visa32.dll in $name"; }
    echo "windows-library-search: a 32-bit visa32.dll in $name:"
    show_log "$work/$name.log" 'visa32'
done
echo "windows-library-search: OK"
