#!/usr/bin/env bash
# Usage: lxi_discover_test.sh DSOSIM
#
# `lxi discover` finds every simulated instrument of its network by the UDP
# broadcast of LAN discovery. The broadcast never touches a real network:
# this script moves into a network namespace of its own (the PC), a holder
# process opens a second one (the instruments' LAN), and a veth pair with
# addresses of the documentation range 192.0.2.0/24 joins them. Both
# namespaces vanish with their processes. Without the rights to create
# namespaces (root, or user namespaces) the test reports skip (77).
set -euo pipefail
skip=77
source "$(dirname "${BASH_SOURCE[0]}")/dsosim_functions.sh"
dsosim=$1

if [ -z "${DSOSIM_DISCOVERY_NAMESPACE:-}" ]; then
    # As root, or as a user through a user namespace where the system allows it.
    for isolate in "unshare -n" "unshare -rn"; do
        if $isolate true 2>/dev/null; then
            DSOSIM_DISCOVERY_NAMESPACE=1 exec $isolate "$0" "$@"
        fi
    done
    echo "SKIP: cannot create network namespaces (needs root or user namespaces)"
    exit $skip
fi
for tool in lxi ip nsenter; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed"; exit 1; }
done

work=$(mktemp -d)
holder=
simulator=
cleanup() {
    for process in "$simulator" "$holder"; do
        if [ -n "$process" ] && kill -0 "$process" 2>/dev/null; then
            kill -KILL "$process" 2>/dev/null || true
        fi
    done
    rm -rf "$work"
}
trap cleanup EXIT

# The instruments' namespace lives as long as this (bounded) holder.
unshare -n sleep 600 &
holder=$!
disown "$holder"
for _ in $(seq 100); do
    [ "$(readlink "/proc/$holder/ns/net")" != "$(readlink /proc/self/ns/net)" ] && break
    sleep 0.05
done
[ "$(readlink "/proc/$holder/ns/net")" != "$(readlink /proc/self/ns/net)" ] \
    || { echo "FAIL: the holder did not enter its namespace"; exit 1; }
lan() { nsenter -t "$holder" -n "$@"; }

instruments=(192.0.2.10 192.0.2.11 192.0.2.12)
ip link set lo up
ip link add pc0 type veth peer name lan0 netns "$holder"
ip addr add 192.0.2.1/24 brd + dev pc0
ip link set pc0 up
lan ip link set lo up
for address in "${instruments[@]}"; do
    lan ip addr add "$address/24" brd + dev lan0
done
lan ip link set lan0 up

{
    echo '{ "instruments": ['
    separator=
    for address in "${instruments[@]}"; do
        echo "$separator { \"listen\": \"$address\", \"idn\": \"ACME,LAN-${address##*.},1,1.0\" }"
        separator=,
    done
    echo '] }'
} >"$work/instruments.json"
nsenter -t "$holder" -n "$dsosim" --config "$work/instruments.json" >"$work/stdout" 2>"$work/stderr" &
simulator=$!
if ! wait_for_listening "$simulator" "$work/stdout" "$work/stderr"; then
    echo "FAIL: dsosim did not start listening"
    exit 1
fi

output=$(timeout 60 lxi discover -t 2 2>&1) || true
echo "$output"
status=0
for address in "${instruments[@]}"; do
    expected="Found \"ACME,LAN-${address##*.},1,1.0\" on address $address"
    if ! grep -qF "$expected" <<<"$output"; then
        echo "FAIL: lxi discover did not report: $expected"
        status=1
    fi
done
if ! grep -q "Found ${#instruments[@]} devices" <<<"$output"; then
    echo "FAIL: lxi discover should find exactly ${#instruments[@]} devices"
    status=1
fi

stop_simulator "$simulator" "$work/stderr" || status=1
simulator=
exit $status
