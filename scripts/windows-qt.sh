#!/usr/bin/env bash
# Cross-builds, for x86_64 Windows, the Qt that Tarvik links, from Debian's own
# sources of the installed Qt, and prints the Qt prefix:
#   scripts/windows-qt.sh [--cached] DIR      (DIR/qt; kept for the next run)
# --cached only looks: it prints the prefix when DIR holds a Qt built from the
# installed version, and otherwise exits with 1 without building.
#
# qtbase gives QtCore, QtGui, QtWidgets, QtNetwork (HTTPS through Schannel,
# Windows' own TLS: no OpenSSL to ship), QtConcurrent, QtTest, the windows,
# offscreen and minimal platform plugins, the Windows styles and the image
# format plugins; qtdeclarative gives QtQml (the script engine) and nothing
# above it. Qt's own zlib, PCRE, libpng, libjpeg, FreeType and HarfBuzz are
# built in, so the DLLs need nothing but Windows and the MinGW runtime. The
# host tools (qmake, moc, rcc, uic) are Linux programs in DIR/qt/bin. About an
# hour and a quarter once on two cores; later runs reuse the result while the
# installed Qt's version stays the same.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cached_only=false
if [ "${1:-}" = --cached ]; then
    cached_only=true
    shift
fi
dir=${1:?usage: $0 [--cached] DIR}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
prefix="$dir/qt"

base_version=$(dpkg-query -W -f='${source:Version}' libqt5core5a)
qml_version=$(dpkg-query -W -f='${source:Version}' libqt5qml5)
stamp="$prefix/built-from"
wanted="qtbase-opensource-src $base_version, qtdeclarative-opensource-src $qml_version"
if [ -f "$prefix/bin/Qt5Qml.dll" ] && [ "$(cat "$stamp" 2>/dev/null)" = "$wanted" ]; then
    echo "$prefix"
    exit 0
fi
if $cached_only; then
    echo "windows-qt: no Qt for Windows built from $wanted in $dir" >&2
    exit 1
fi

"$root/scripts/install-deps.sh" dpkg-dev make g++ >&2
rm -rf "$prefix" "$dir/source" "$dir/build"
mkdir -p "$dir/build/qtbase" "$dir/build/qtdeclarative"
base=$("$root/scripts/debian-source.sh" "$dir/source" qtbase-opensource-src "$base_version")
qml=$("$root/scripts/debian-source.sh" "$dir/source" qtdeclarative-opensource-src "$qml_version")

# Debian's mingw-w64 has two thread models; only the POSIX one has
# std::thread, and Qt's own MinGW kits use it too. A copy of the MinGW mkspec
# names those compilers.
spec="$base/mkspecs/win32-g++-posix"
cp -a "$base/mkspecs/win32-g++" "$spec"
sed -i '/^load(qt_config)/i \
QMAKE_CC = $${CROSS_COMPILE}gcc-posix\
QMAKE_CXX = $${CROSS_COMPILE}g++-posix\
QMAKE_LINK = $${CROSS_COMPILE}g++-posix\
QMAKE_LINK_SHLIB = $${CROSS_COMPILE}g++-posix\
QMAKE_LINK_C = $${CROSS_COMPILE}gcc-posix\
QMAKE_LINK_C_SHLIB = $${CROSS_COMPILE}gcc-posix' "$spec/qmake.conf"
# Windows' libraries are named in lower case by mingw-w64; Linux file names
# are case-sensitive.
sed -i 's/-lSecur32/-lsecur32/; s/-lCrypt32/-lcrypt32/' "$base/src/network/ssl/ssl.pri"

# No tablet events: Debian's source drops the Wintab headers and mingw-w64
# has none.
(cd "$dir/build/qtbase" && "$base/configure" -xplatform win32-g++-posix \
    -device-option CROSS_COMPILE=x86_64-w64-mingw32- -prefix "$prefix" \
    -opensource -confirm-license -release -shared -nomake examples -nomake tests \
    -no-pch -no-opengl -no-dbus -no-icu -no-openssl -schannel \
    -qt-zlib -qt-pcre -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz \
    -no-feature-tabletevent \
    -no-sql-sqlite -no-sql-mysql -no-sql-psql -no-sql-odbc -no-sql-db2 -no-sql-ibase \
    -no-sql-oci -no-sql-tds -no-sql-sqlite2) >&2
make -C "$dir/build/qtbase" -j"$(nproc)" >&2
make -C "$dir/build/qtbase" install >&2

# QtQml alone: the script engine, without Qt Quick and the QML tools.
(cd "$dir/build/qtdeclarative" && "$prefix/bin/qmake" "$qml") >&2
make -C "$dir/build/qtdeclarative" sub-src-qmake_all >&2
make -C "$dir/build/qtdeclarative/src" -j"$(nproc)" sub-qml >&2
make -C "$dir/build/qtdeclarative/src/qml" install >&2

echo "$wanted" >"$stamp"
rm -rf "$dir/source" "$dir/build"
echo "$prefix"
