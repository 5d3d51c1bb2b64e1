#!/usr/bin/env bash
# Usage: avahi_namespace_test.sh TEST [arguments...]
#
# Runs a test against a real Avahi daemon through its DNS-SD compatibility
# library, where the daemon can reach nothing but the loopback interface.
# The script moves into network and mount namespaces of its own, mounts a
# private /run (for the bus socket and the daemon's pid file), starts a D-Bus
# system bus and avahi-daemon restricted to lo (IPv4 only, no wide area), and
# announces one "_lxi._tcp" service, "Tarvik Test Scope" on port 5025 of
# host tarvik-scope.local (127.0.0.1). Everything ends with the script.
# Without namespaces or without Avahi installed the test reports skip (77).
set -euo pipefail
skip=77

if [ -z "${TARVIK_PRIVATE_AVAHI:-}" ]; then
    for isolate in "unshare -nm" "unshare -rnm"; do
        if $isolate true 2>/dev/null; then
            TARVIK_PRIVATE_AVAHI=1 exec $isolate "$(readlink -f "$0")" "$@"
        fi
    done
    echo "SKIP: cannot create network and mount namespaces (needs root or user namespaces)"
    exit $skip
fi
for tool in avahi-daemon avahi-publish dbus-daemon ip; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit $skip; }
done

work=$(mktemp -d)
processes=()
cleanup() {
    for process in "${processes[@]}"; do
        kill -TERM "$process" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# wait_for_line FILE TEXT: waits (bounded, 20 s) until FILE holds TEXT.
wait_for_line() {
    for _ in $(seq 200); do
        grep -q "$2" "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    echo "FAIL: no \"$2\" in $1:"
    cat "$1"
    return 1
}

mount -t tmpfs tmpfs /run
mkdir -p /run/dbus /run/avahi-daemon
ip link set lo up
ip link set lo multicast on

dbus-daemon --config-file="$(dirname "$0")/../../scripts/private-system-bus.conf" --nofork >"$work/bus.log" 2>&1 &
processes+=($!)
for _ in $(seq 200); do
    [ -S /run/dbus/system_bus_socket ] && break
    sleep 0.1
done
[ -S /run/dbus/system_bus_socket ] || { echo "FAIL: the bus did not start"; cat "$work/bus.log"; exit 1; }

cat >"$work/avahi.conf" <<'CONF'
[server]
host-name=tarvik-avahi
use-ipv4=yes
use-ipv6=no
allow-interfaces=lo
enable-dbus=yes
[wide-area]
enable-wide-area=no
[publish]
publish-hinfo=no
publish-workstation=no
CONF
avahi-daemon -f "$work/avahi.conf" --no-drop-root --no-chroot --no-rlimits >"$work/avahi.log" 2>&1 &
processes+=($!)
wait_for_line "$work/avahi.log" "Server startup complete"

avahi-publish -a -R tarvik-scope.local 127.0.0.1 >"$work/address.log" 2>&1 &
processes+=($!)
wait_for_line "$work/address.log" "Established"
avahi-publish -s -H tarvik-scope.local "Tarvik Test Scope" _lxi._tcp 5025 >"$work/service.log" 2>&1 &
processes+=($!)
wait_for_line "$work/service.log" "Established"

status=0
TARVIK_TEST_AVAHI=1 AVAHI_COMPAT_NOWARN=1 "$@" || status=$?
exit $status
