#!/usr/bin/env bash
# Usage: lan_namespace_test.sh TEST [arguments...]
#
# Runs a test of LAN discovery, which broadcasts on every interface it finds,
# where that broadcast can reach nothing but the test's own hosts. The script
# moves into a network namespace of its own (the PC) and a holder process
# opens a second one (the instruments' LAN). Two veth pairs join them as two
# networks of the documentation ranges:
#   pc0 192.0.2.1/24     <->  lan0 192.0.2.10-12, 192.0.2.20-22
#   pc1 198.51.100.1/24  <->  lan1 198.51.100.10, 198.51.100.20
# The test learns the interfaces created here from TARVIK_TEST_OWN_INTERFACES
# and the LAN's namespace from TARVIK_TEST_LAN_NAMESPACE; it refuses to run
# when it sees any other interface. Both namespaces vanish with their
# processes. Without the rights to create namespaces (root, or user
# namespaces) the test reports skip (77).
set -euo pipefail
skip=77

if [ -z "${TARVIK_PRIVATE_NETWORK:-}" ]; then
    for isolate in "unshare -n" "unshare -rn"; do
        if $isolate true 2>/dev/null; then
            TARVIK_PRIVATE_NETWORK=1 exec $isolate "$(readlink -f "$0")" "$@"
        fi
    done
    echo "SKIP: cannot create network namespaces (needs root or user namespaces)"
    exit $skip
fi
command -v ip >/dev/null || { echo "FAIL: ip is not installed"; exit 1; }

holder=
cleanup() {
    if [ -n "$holder" ] && kill -0 "$holder" 2>/dev/null; then
        kill -KILL "$holder" 2>/dev/null || true
    fi
}
trap cleanup EXIT

# The LAN's namespace lives as long as this (bounded) holder.
unshare -n sleep 600 &
holder=$!
for _ in $(seq 100); do
    [ "$(readlink "/proc/$holder/ns/net")" != "$(readlink /proc/self/ns/net)" ] && break
    sleep 0.05
done
[ "$(readlink "/proc/$holder/ns/net")" != "$(readlink /proc/self/ns/net)" ] \
    || { echo "FAIL: the holder did not enter its namespace"; exit 1; }
lan() { nsenter -t "$holder" -n "$@"; }

ip link set lo up
lan ip link set lo up
connect_network() {
    local pc=$1 far=$2 own=$3
    shift 3
    ip link add "$pc" type veth peer name "$far" netns "$holder"
    ip addr add "$own" brd + dev "$pc"
    ip link set "$pc" up
    for address in "$@"; do
        lan ip addr add "$address" brd + dev "$far"
    done
    lan ip link set "$far" up
}
connect_network pc0 lan0 192.0.2.1/24 \
    192.0.2.10/24 192.0.2.11/24 192.0.2.12/24 192.0.2.20/24 192.0.2.21/24 192.0.2.22/24
connect_network pc1 lan1 198.51.100.1/24 198.51.100.10/24 198.51.100.20/24

TARVIK_TEST_OWN_INTERFACES="pc0 pc1" TARVIK_TEST_LAN_NAMESPACE="/proc/$holder/ns/net" "$@"
