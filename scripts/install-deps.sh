#!/usr/bin/env bash
# Installs, on Debian 12, every package that building, running and testing Tarvik needs,
# and the packages given as arguments.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config clang-format
    qtbase5-dev qtdeclarative5-dev zlib1g-dev
    # lupdate and lrelease for the translations; Qt's own French texts.
    qttools5-dev qttools5-dev-tools qttranslations5-l10n
    xvfb xauth
    libavahi-compat-libdnssd1
    # Tests start their own avahi-daemon and bus inside private network
    # namespaces; the system's daemon must not start and announce on the LAN.
    avahi-daemon avahi-utils dbus
    python3 python3-pyvisa-py lxi-tools iproute2 openssl
    # The Debian package (cpack, dpkg-shlibdeps, the desktop entry's check)
    # and the Windows compile check.
    dpkg-dev file desktop-file-utils g++-mingw-w64-x86-64-posix libz-mingw-w64-dev
    # The report reader's HTML pages are checked in a real browser.
    chromium
    # The package check holds the package to Debian's rules.
    lintian
)
# Callers that need more (scripts/fuzz.sh: clang) name the packages.
packages+=("$@")

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

missing=()
for package in "${packages[@]}"; do
    installed "$package" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    "${sudo_cmd[@]}" apt-get update -qq
    # Installing must not start any daemon: a policy that forbids starts,
    # unless the machine has one of its own.
    policy=/usr/sbin/policy-rc.d
    own_policy=false
    if [ ! -e "$policy" ]; then
        printf '#!/bin/sh\nexit 101\n' | "${sudo_cmd[@]}" tee "$policy" >/dev/null
        "${sudo_cmd[@]}" chmod 755 "$policy"
        own_policy=true
    fi
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
    if $own_policy; then
        "${sudo_cmd[@]}" rm -f "$policy"
    fi
fi

# Nor start at the next boot the avahi-daemon that the tests need: the
# package has linked its units into the boot targets, also where systemd is
# not running (a container or an image build), and this machine or an image
# made from it would announce on its LAN. Where systemd is not running, the
# links go whichever run installed the daemon; where it runs, only when this
# run did, as the machine may have enabled a daemon of its own on purpose.
# systemctl edits the links without a running systemd; without systemd
# installed, they are Debian's helper's, which made them (it serves the
# package's maintainer scripts only, so it is called as from those). Asked
# first, so that a machine whose links are gone already needs no sudo.
if installed avahi-daemon &&
    { [ ! -d /run/systemd/system ] || [[ " ${missing[*]} " == *" avahi-daemon "* ]]; }; then
    units=(avahi-daemon.service avahi-daemon.socket)
    links=(env DPKG_MAINTSCRIPT_PACKAGE=avahi-daemon deb-systemd-helper)
    if command -v systemctl >/dev/null; then
        links=(systemctl)
    fi
    if "${links[@]}" --quiet is-enabled "${units[@]}"; then
        "${sudo_cmd[@]}" "${links[@]}" --quiet disable "${units[@]}"
    fi
fi
