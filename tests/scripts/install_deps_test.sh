#!/usr/bin/env bash
# Usage: install_deps_test.sh INSTALL_DEPS_SCRIPT
#
# Whether scripts/install-deps.sh leaves avahi-daemon disabled at boot on a
# machine where every package is installed already, by whichever run (where
# systemd is not running; where it runs, the machine's own choice stands, as
# nothing was installed): the script runs with stand-ins for dpkg-query (everything installed), sudo and
# the tool that edits the boot links (systemctl, or Debian's
# deb-systemd-helper where systemd is not installed), which keep the links'
# state in a file. Nothing on this machine is read or changed but the
# script's own temporary folder.
set -euo pipefail

script=$(readlink -f "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

stand_in() {
    printf '#!/bin/sh\n%s\n' "$2" >"$work/bin/$1"
    chmod 755 "$work/bin/$1"
}

# One case: the tool that edits the links, whether the units start at boot
# before.
run_case() {
    local tool=$1 enabled=$2 expect_disable=0
    if [ "$enabled" = enabled ] && [ ! -d /run/systemd/system ]; then
        expect_disable=1
    fi
    rm -rf "$work/bin" "$work/state"
    mkdir -p "$work/bin" "$work/state"
    # Only what the script itself runs, so that no systemctl of this machine
    # is found where the case has none.
    for program in bash env grep id; do
        ln -s "$(command -v "$program")" "$work/bin/$program"
    done
    stand_in dpkg-query 'printf "install ok installed"'
    stand_in sudo 'exec "$@"'
    # Like the real tools: "is-enabled" succeeds when a unit is enabled;
    # Debian's helper refuses to run outside a package's maintainer script.
    local refuse=
    [ "$tool" = systemctl ] || refuse='[ -n "$DPKG_MAINTSCRIPT_PACKAGE" ] || exit 1'
    stand_in "$tool" "$refuse
state=$work/state
echo \"\$*\" >>\$state/calls
case \" \$* \" in
    *\" is-enabled \"*) [ -e \$state/enabled ] ;;
    *\" disable \"*) $(command -v rm) -f \$state/enabled ;;
    *) exit 1 ;;
esac"
    if [ "$enabled" = enabled ]; then
        touch "$work/state/enabled"
    fi

    if ! PATH="$work/bin" bash "$script" >"$work/output" 2>&1; then
        echo "FAIL ($tool, $enabled): install-deps.sh failed:"
        cat "$work/output"
        return 1
    fi
    local disables=0
    [ ! -e "$work/state/calls" ] || disables=$(grep -c " disable " "$work/state/calls" || true)
    if [ "$disables" -ne "$expect_disable" ]; then
        echo "FAIL ($tool, $enabled): $disables disable calls, expected $expect_disable"
        return 1
    fi
    if [ "$expect_disable" -eq 1 ] && [ -e "$work/state/enabled" ]; then
        echo "FAIL ($tool, $enabled): avahi-daemon still starts at boot"
        return 1
    fi
    echo "PASS ($tool, $enabled)"
}

failed=0
for tool in systemctl deb-systemd-helper; do
    for enabled in enabled disabled; do
        run_case "$tool" "$enabled" || failed=1
    done
done
exit $failed
