#!/usr/bin/env bash
# Builds Tarvik for x86_64 Windows into build-windows/: tarvik.exe, its DLLs
# and plugins staged as a Windows user receives them
# (build-windows/packaging/windows/stage/) and the installer
# build-windows/tarvik-<version>-win64.exe.
#   scripts/windows-build.sh [QT_DIR [CMAKE_ARGS...]]
# QT_DIR (default /var/cache/tarvik/windows-qt) holds Qt for Windows; it is
# built there by scripts/windows-qt.sh when missing, which takes about an hour.
# CMAKE_ARGS go to the configuration (build settings: -DTARVIK_...=...).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${1:-/var/cache/tarvik/windows-qt}
build="$root/build-windows"

"$root/scripts/install-deps.sh" nsis
qt=$("$root/scripts/windows-qt.sh" "$cache")
# zlib linked in, so tarvik_core needs no zlib1.dll; lrelease is the host's,
# its .qm files serve every platform. The tests and the Linux stand-ins stay
# out of this build.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DQt5_DIR="$qt/lib/cmake/Qt5" \
    -DQt5LinguistTools_DIR="/usr/lib/$(gcc -print-multiarch)/cmake/Qt5LinguistTools" \
    -DZLIB_USE_STATIC_LIBS=ON -DBUILD_TESTING=OFF "${@:2}"
cmake --build "$build"
cmake --build "$build" --target tarvik_installer
ls -l "$build"/tarvik-*-win64.exe
