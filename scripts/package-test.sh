#!/usr/bin/env bash
# Package check: builds the Debian package, installs it for real on this
# machine with apt-get, checks what it installed, starts the installed wizard
# offscreen to its first page and, in a private network namespace with no
# vendor VISA on the library path, on to the VISA page, which must be served
# by the bundled LAN VISA library; then removes the package and checks that
# its files are gone. Needs root or sudo; it installs and removes the package
# "tarvik" on this machine. The wizard is walked with TARVIK_CANCEL_AT_PAGE
# (see the README), which exists for this check only. Before all this, it
# checks that the avahi-daemon installed for the tests does not start at boot.
#
#   scripts/package-test.sh [BUILD_DIR]     (BUILD_DIR configured and built; default build/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
started=$SECONDS
work=$(mktemp -d)
installed=false

fail() {
    echo "package-test: FAILED: $*" >&2
    exit 1
}

cleanup() {
    if $installed; then
        "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq tarvik >/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

if dpkg-query -W -f='${Status}' tarvik 2>/dev/null | grep -q "install ok installed"; then
    echo "package-test: tarvik is installed already; it is replaced and then removed"
fi

# scripts/install-deps.sh installs avahi-daemon for the tests and disables
# it: left linked into the boot targets, it would start at the next boot (of
# this machine or of an image made from it) and announce on the LAN. Checked
# where systemd is not running, as in a container or an image build; a
# machine that runs systemd may have enabled a daemon of its own on purpose.
if [ -d /run/systemd/system ]; then
    echo "package-test: systemd runs here; whether avahi-daemon starts at boot is not checked"
elif dpkg-query -W -f='${Status}' avahi-daemon 2>/dev/null | grep -q "install ok installed"; then
    for link in /etc/systemd/system/multi-user.target.wants/avahi-daemon.service \
        /etc/systemd/system/sockets.target.wants/avahi-daemon.socket; do
        [ ! -L "$link" ] || fail "$link: avahi-daemon would start at boot"
    done
fi

echo "package-test: building the package"
cmake --build "$build" --target tarvik tarvik_core lanvisa reportreader testfilesealer >/dev/null
rm -f "$build"/tarvik_*.deb
(cd "$build" && cpack -G DEB >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
debs=("$build"/tarvik_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one tarvik_*.deb in $build"
deb=${debs[0]}
# By Debian's rules: any error or warning of lintian fails the check.
command -v lintian >/dev/null || fail "lintian is not installed (scripts/install-deps.sh installs it)"
lintian --fail-on error,warning "$deb" || fail "lintian"
# Reproducible: packed again from the same build, the package has the same bytes.
cp "$deb" "$work/first.deb"
(cd "$build" && cpack -G DEB >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
cmp -s "$work/first.deb" "$deb" || fail "a second package of the same commit differs from the first"
depends=$(dpkg-deb -f "$deb" Depends)
echo "package-test: $(basename "$deb"), Depends: $depends"
[[ "$depends" == *libqt5widgets5* ]] || fail "Depends lacks the Qt libraries dpkg-shlibdeps finds"
# The package's private library folder, wherever the build settings put it.
private=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | sed -n 's|^\.\(/.*\)/libtarvik_core\.so$|\1|p')
[ -n "$private" ] || fail "the package has no libtarvik_core.so"

echo "package-test: installing"
(cd "$build" && "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "./$(basename "$deb")" >"$work/install.log" 2>&1) \
    || { cat "$work/install.log"; fail "apt-get install"; }
installed=true
dpkg-query -L tarvik >"$work/files"

for file in /usr/bin/tarvik /usr/bin/tarvik-reportreader /usr/bin/tarvik-testfilesealer \
    "$private/libtarvik_core.so" "$private/libvisa.so" \
    /usr/share/applications/tarvik.desktop /usr/share/icons/hicolor/96x96/apps/tarvik.png \
    /usr/share/man/man1/tarvik.1.gz /usr/share/man/man1/tarvik-reportreader.1.gz \
    /usr/share/man/man1/tarvik-testfilesealer.1.gz /usr/share/doc/tarvik/copyright \
    /usr/share/doc/tarvik/changelog.gz; do
    [ -e "$file" ] || fail "$file is not installed"
done
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate /usr/share/applications/tarvik.desktop || fail "desktop entry"
fi
zcat /usr/share/man/man1/tarvik.1.gz | grep -q '^\.TH TARVIK 1' || fail "manual page"
if ldconfig -p | grep -qF "$private/"; then
    fail "the private library folder is on the system's library path"
fi

# The tools run from the PATH (the sealer links tarvik_core through its run path).
echo '{"tool_version": "1.14"}' >"$work/members.json"
echo 'function match_dso() { return 1; }' >"$work/script.js"
tarvik-testfilesealer "$work/members.json" "$work/script.js" "$work/test.tarvik" \
    || fail "tarvik-testfilesealer"
[ -s "$work/test.tarvik" ] || fail "tarvik-testfilesealer wrote nothing"
status=0
tarvik-reportreader "$work/none.rpt" >/dev/null 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "tarvik-reportreader should refuse a missing report (exit $status)"
tarvik-reportreader --help | grep -- '--html' >/dev/null || fail "tarvik-reportreader has no --html"

# Runs the installed wizard offscreen, behind the command prefix given after
# the page, until it cancels at that page; a report, if any, would go to the
# scratch folder's Desktop.
run_wizard() {
    local page=$1
    shift
    (cd "$work" && "$@" env -u LD_LIBRARY_PATH HOME="$work" QT_QPA_PLATFORM=offscreen \
        TARVIK_CANCEL_AT_PAGE="$page" timeout 120 tarvik) >"$work/page$page.log" 2>&1
}

echo "package-test: starting the wizard to its first page"
run_wizard 0 || { cat "$work/page0.log"; fail "tarvik did not exit as cancelled"; }
grep -q 'Page 0 reached, cancelling' "$work/page0.log" || { cat "$work/page0.log"; fail "first page"; }

# On to the VISA page: the update check on the way must fail at once without
# sending anything, so the wizard runs in a network namespace of its own.
if ldconfig -p | grep -q 'libvisa\.so '; then
    echo "package-test: a VISA library is installed on this machine; the bundled one is not checked"
elif ! "${sudo_cmd[@]}" unshare --net true 2>/dev/null; then
    echo "package-test: no network namespace here; the bundled VISA library is not checked"
else
    echo "package-test: starting the wizard to its VISA page"
    run_wizard 1 "${sudo_cmd[@]}" unshare --net \
        || { cat "$work/page1.log"; fail "tarvik did not exit as cancelled"; }
    grep -q 'Page 1 reached, cancelling' "$work/page1.log" || { cat "$work/page1.log"; fail "VISA page"; }
    grep -qF "VISA library in use: \"$private/libvisa.so\" (bundled" "$work/page1.log" \
        || { cat "$work/page1.log"; fail "the bundled VISA library does not serve"; }
fi

echo "package-test: removing"
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq tarvik >"$work/remove.log" 2>&1 \
    || { cat "$work/remove.log"; fail "apt-get remove"; }
installed=false
# Nothing of it stays behind, not even in dpkg's records (no conffiles, no
# maintainer scripts).
if dpkg-query -W tarvik >/dev/null 2>&1 \
    && [ "$(dpkg-query -W -f='${db:Status-Status}' tarvik)" != not-installed ]; then
    fail "tarvik is left in the state $(dpkg-query -W -f='${db:Status-Status}' tarvik)"
fi
while IFS= read -r file; do
    [ -d "$file" ] || [ ! -e "$file" ] || fail "$file is left after removal"
done <"$work/files"
[ ! -e "$private" ] || fail "$private is left after removal"

echo "package-test: OK in $((SECONDS - started)) s"
