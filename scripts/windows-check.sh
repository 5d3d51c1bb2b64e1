#!/usr/bin/env bash
# Windows compile check: compiles every C++ source of tarvik_core and of the
# LAN VISA library (visa32.dll's Winsock side), and every Windows-only source
# (*_win.cpp, which the Linux build leaves out) with the mingw-w64 cross
# compiler in syntax-only mode, so _WIN32 takes the Windows branches, against
# Debian's Qt headers. A Linux-only construct in shared code
# or a typo in Windows code fails it. It does not link, and Qt's headers keep
# their Linux configuration (see the README for what it cannot cover).
#
#   scripts/windows-check.sh [BUILD_DIR]
#
# BUILD_DIR (default build/) must be configured; the check brings tarvik_core
# up to date there first, for the generated sources it checks too (moc, uic
# and rcc output).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
check="$build/windows-check"

# The POSIX thread model, as Qt's own MinGW kits use it: the win32 model of
# GCC 12 has no std::thread.
compiler=""
for candidate in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++; do
    if command -v "$candidate" >/dev/null; then
        compiler=$candidate
        break
    fi
done
if [ -z "$compiler" ]; then
    echo "windows-check: x86_64-w64-mingw32-g++ is missing (scripts/install-deps.sh installs it)" >&2
    exit 1
fi
if [ ! -f "$check/includes.txt" ] || [ ! -f "$check/sources.txt" ]; then
    echo "windows-check: $build is not configured (cmake -S . -B build)" >&2
    exit 1
fi
cmake --build "$build" --target tarvik_core >/dev/null

# The Linux-only sources give way to the Windows-only ones beside them.
sources=()
declare -A folders=()
while IFS= read -r source; do
    [ -n "$source" ] || continue
    folders[$(dirname "$source")]=1
    [[ "$source" == *_linux.cpp ]] || sources+=("$source")
done < "$check/sources.txt"
for folder in "${!folders[@]}"; do
    for source in "$folder"/*_win.cpp; do
        [ ! -f "$source" ] || sources+=("$source")
    done
done

# The settings header with the Windows library names comes first; folders
# outside the project (Qt's) are system folders, as in the Linux build. Qt's
# Windows builds define UNICODE for their users.
{
    printf '%s\n' -std=c++17 -fsyntax-only -Wall -Wextra -Werror -Wno-attributes -DUNICODE -D_UNICODE
    printf -- '-I"%s"\n' "$check/generated"
    while IFS= read -r folder; do
        [ -n "$folder" ] || continue
        # Qt's platform folder for MinGW instead of the Linux one.
        [[ "$folder" != */mkspecs/linux-g++ ]] || folder=${folder%/linux-g++}/win32-g++
        # The host's own C library headers would shadow the cross compiler's;
        # what the project takes from there (zlib) comes with the cross
        # compiler's own packages.
        [[ "$folder" != /usr/include && "$folder" != /usr/local/include ]] || continue
        case "$folder" in
        "$root" | "$root"/* | "$build" | "$build"/*) printf -- '-I"%s"\n' "$folder" ;;
        *) printf -- '-isystem "%s"\n' "$folder" ;;
        esac
    done < "$check/includes.txt"
    while IFS= read -r definition; do
        [ -z "$definition" ] || printf -- '-D%s\n' "$definition"
    done < "$check/definitions.txt"
} > "$check/compile.rsp"

echo "windows-check: $compiler -fsyntax-only over ${#sources[@]} sources"
# xargs exits non-zero when any compile failed, after running them all.
if printf '%s\n' "${sources[@]}" | xargs -d '\n' -P "$(nproc)" -I{} \
    sh -c "$compiler @'$check/compile.rsp' '{}' || { echo 'windows-check: FAILED {}'; exit 1; }"; then
    echo "windows-check: all ${#sources[@]} sources compile for Windows"
else
    echo "windows-check: failed, see above" >&2
    exit 1
fi
