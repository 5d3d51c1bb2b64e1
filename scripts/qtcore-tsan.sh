#!/usr/bin/env bash
# Builds a libQt5Core instrumented for ThreadSanitizer from Debian's own source
# of the installed Qt, and prints the folder that holds it:
#   scripts/qtcore-tsan.sh DIR     (DIR/lib/libQt5Core.so.5; kept for the next run)
#
# Qt's thread pool, futures, mutexes and posted events synchronise through
# atomics and futexes inside libQt5Core. Without instrumentation there,
# ThreadSanitizer sees none of it: every task handed to the pool and every
# result handed back reads as a race. Loaded in place of Debian's library
# (LD_LIBRARY_PATH), this one shows the sanitizer those hand-overs; Debian's
# other Qt libraries run on it unchanged, since it is built from the same
# source, patches and options that concern QtCore. It takes about half an hour
# once (two cores) and needs deb.debian.org; later runs reuse it while the
# installed Qt's version stays the same.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:?usage: $0 DIR}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

version=$(dpkg-query -W -f='${Version}' libqt5core5a)
stamp="$dir/lib/built-from"
if [ -f "$dir/lib/libQt5Core.so.5" ] && [ "$(cat "$stamp" 2>/dev/null)" = "$version" ]; then
    echo "$dir/lib"
    exit 0
fi

# Build tools and the libraries Debian's QtCore links to (its own features).
"$root/scripts/install-deps.sh" clang libclang-rt-14-dev dpkg-dev make \
    libicu-dev libglib2.0-dev libpcre2-dev libdouble-conversion-dev libzstd-dev >&2

rm -rf "$dir/source" "$dir/build" "$dir/lib"
mkdir -p "$dir/build"
qtbase=$("$root/scripts/debian-source.sh" "$dir/source" qtbase-opensource-src \
    "$(dpkg-query -W -f='${source:Version}' libqt5core5a)")

# Debian's options for what lands in QtCore: its paths, where Qt finds
# plugins, QML modules and translations (nothing is installed there), and its
# features (ICU, GLib, PCRE2, double-conversion, zlib, no relocation, no
# built-in MIME database); with clang and the sanitizer. The modules above
# QtCore are left out, they are not rebuilt.
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
(cd "$dir/build" && "$qtbase/configure" -confirm-license -opensource \
    -prefix /usr -bindir /usr/lib/qt5/bin -libdir "/usr/lib/$multiarch" \
    -docdir /usr/share/qt5/doc -headerdir "/usr/include/$multiarch/qt5" \
    -datadir /usr/share/qt5 -archdatadir "/usr/lib/$multiarch/qt5" \
    -plugindir "/usr/lib/$multiarch/qt5/plugins" -importdir "/usr/lib/$multiarch/qt5/imports" \
    -translationdir /usr/share/qt5/translations -hostdatadir "/usr/lib/$multiarch/qt5" \
    -sysconfdir /etc/xdg -examplesdir "/usr/lib/$multiarch/qt5/examples" \
    -platform linux-clang -release -sanitize thread -shared \
    -no-pch -nomake examples -nomake tests -no-rpath \
    -no-gui -no-widgets -no-opengl -no-dbus -no-xcb -no-openssl \
    -no-sql-sqlite -no-sql-mysql -no-sql-psql -no-sql-odbc \
    -icu -glib -system-pcre -system-doubleconversion -system-zlib \
    -no-feature-relocatable -no-mimetype-database \
    QMAKE_CFLAGS+=-gline-tables-only QMAKE_CXXFLAGS+=-gline-tables-only) >&2
make -C "$dir/build" sub-src-qmake_all >&2
make -C "$dir/build/src" -j"$(nproc)" sub-corelib >&2

mkdir -p "$dir/lib"
cp -a "$dir"/build/lib/libQt5Core.so* "$dir/lib/"
echo "$version" >"$stamp"
rm -rf "$dir/source" "$dir/build"
echo "$dir/lib"
