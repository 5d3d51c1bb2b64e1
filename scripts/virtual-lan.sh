#!/usr/bin/env bash
# Usage: virtual-lan.sh [--dsos N] BUILD_DIR COMMAND [ARGUMENTS...]
#
# Runs COMMAND as the PC of a small virtual LAN of simulated DSOs, where LAN
# discovery's broadcasts reach nothing but those DSOs.
#
# The script moves into network and mount namespaces of its own (the PC); a
# holder process opens a second pair (the instruments' LAN). One veth pair
# joins them as the documentation network 192.0.2.0/24:
#   PC  pc0 192.0.2.1  <->  LAN  lan0 192.0.2.10, .11, ...
# One dsosim on the LAN serves a DSO on each address (own VXI-11 core and
# abort channels, raw socket 5025, portmapper on UDP/TCP 111 that answers the
# broadcast). By default six families:
#   192.0.2.10 tektronix      192.0.2.13 rigol
#   192.0.2.11 rs-rtb         192.0.2.14 lecroy
#   192.0.2.12 keysight       192.0.2.15 tek3000
# With --dsos N there are N DSOs, 192.0.2.10 on, the families in turn.
# When avahi-daemon, avahi-utils and dbus are installed, the LAN also runs a
# D-Bus system bus and an avahi-daemon that announce the Keysight DSO as the
# "_lxi._tcp" service "Keysight DSO on the demo LAN" (host
# keysight-demo.local, 192.0.2.12), and the PC runs its own bus and
# avahi-daemon (on pc0 only, IPv4, no wide area), which the DNS-SD library
# talks to. Each side mounts a private /run for its bus; the PC keeps the
# user's XDG_RUNTIME_DIR so that a window can reach the display.
#
# COMMAND gets LD_LIBRARY_PATH=BUILD_DIR/lib (lanvisa), a LANVISA_CONFIG that
# lists the first DSO only (the others are for discovery to find), and
#   TARVIK_LAN_DSOS            the DSOs' addresses, blank-separated
#   TARVIK_LAN_DNSSD_DSO       the announced DSO's address (empty without Avahi)
#   TARVIK_LAN_OWN_INTERFACES  the interfaces besides lo that the script made
# The script's exit code is COMMAND's. Everything it started ends with it,
# also on failure; both namespaces vanish with their processes.
# Without the rights to create namespaces (root, or user namespaces) or veth
# pairs the script exits with 77.
set -euo pipefail
skip=77

dsos=0
if [ "${1:-}" = --dsos ]; then
    dsos=$2
    shift 2
fi
[ $# -ge 2 ] || { sed -n '2,3p' "$0" >&2; exit 2; }

if [ -z "${TARVIK_VIRTUAL_LAN:-}" ]; then
    for isolate in "unshare -nm" "unshare -rnm"; do
        if $isolate true 2>/dev/null; then
            TARVIK_VIRTUAL_LAN=1 exec $isolate "$(readlink -f "$0")" --dsos "$dsos" "$@"
        fi
    done
    echo "SKIP: cannot create network and mount namespaces (needs root or user namespaces)" >&2
    exit $skip
fi

build=$(readlink -f "$1")
scripts=$(cd "$(dirname "$0")" && pwd)
shift
command -v ip >/dev/null || { echo "virtual-lan: ip (iproute2) is not installed" >&2; exit 1; }
[ -x "$build/tools/dsosim/dsosim" ] || { echo "virtual-lan: no $build/tools/dsosim/dsosim" >&2; exit 1; }

network=192.0.2
default_families=(tektronix rs-rtb keysight rigol lecroy tek3000)
all_families=(tektronix rs-rtb keysight rigol lecroy tek3000 infiniivision yokogawa
    waverunner tek5000 rs-rto rs-hmo rs-mxo rs-rth rs-rtp generic)
if [ "$dsos" -gt 0 ]; then
    [ "$dsos" -le 200 ] || { echo "virtual-lan: at most 200 DSOs" >&2; exit 2; }
    families=()
    for ((i = 0; i < dsos; i++)); do
        families+=("${all_families[i % ${#all_families[@]}]}")
    done
else
    families=("${default_families[@]}")
fi
addresses=()
for ((i = 0; i < ${#families[@]}; i++)); do
    addresses+=("$network.$((10 + i))")
done
announced=$network.12  # the Keysight DSO in the default set

work=$(mktemp -d)
holder=
processes=()
cleanup() {
    local status=$?
    for ((i = ${#processes[@]} - 1; i >= 0; i--)); do
        kill -TERM "${processes[i]}" 2>/dev/null || true
    done
    wait "${processes[@]}" 2>/dev/null || true
    [ -z "$holder" ] || kill -TERM "$holder" 2>/dev/null || true
    rm -rf --one-file-system "$work"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# wait_for_line FILE TEXT PROCESS: waits (bounded, 20 s) until FILE holds
# TEXT; fails at once when PROCESS ends before.
wait_for_line() {
    for _ in $(seq 200); do
        grep -q "$2" "$1" 2>/dev/null && return 0
        kill -0 "$3" 2>/dev/null || break
        sleep 0.1
    done
    echo "virtual-lan: no \"$2\" in $1:" >&2
    cat "$1" >&2
    return 1
}

# The LAN's namespaces live as long as this holder, which ends when the
# script's end of the pipe closes, however the script ends.
mkfifo "$work/holder"
unshare -nm cat "$work/holder" >/dev/null &
holder=$!
# shellcheck disable=SC2034 # only held open
exec {holder_pipe}>"$work/holder"
for _ in $(seq 100); do
    [ "$(readlink "/proc/$holder/ns/net")" != "$(readlink /proc/self/ns/net)" ] && break
    sleep 0.05
done
[ "$(readlink "/proc/$holder/ns/net")" != "$(readlink /proc/self/ns/net)" ] \
    || { echo "virtual-lan: the LAN's holder did not enter its namespace" >&2; exit 1; }
in_lan=(nsenter -t "$holder" -n -m)

ip link set lo up
"${in_lan[@]}" ip link set lo up
if ! ip link add pc0 type veth peer name lan0 netns "$holder" 2>"$work/veth.log"; then
    echo "SKIP: cannot create a veth pair: $(cat "$work/veth.log")" >&2
    exit $skip
fi
ip addr add "$network.1/24" brd + dev pc0
ip link set pc0 up
for address in "${addresses[@]}"; do
    "${in_lan[@]}" ip addr add "$address/24" brd + dev lan0
done
"${in_lan[@]}" ip link set lan0 up

# The DSOs, one dsosim for all.
{
    echo '{ "instruments": ['
    for ((i = 0; i < ${#addresses[@]}; i++)); do
        [ "$i" -eq 0 ] || echo ','
        printf '  { "listen": "%s", "family": "%s" }' "${addresses[i]}" "${families[i]}"
    done
    echo ' ] }'
} >"$work/dsos.json"
"${in_lan[@]}" "$build/tools/dsosim/dsosim" --config "$work/dsos.json" >"$work/dsosim.log" 2>&1 &
processes+=($!)
wait_for_line "$work/dsosim.log" listening "$!"

# start_avahi SIDE INTERFACE [RUN...]: a D-Bus system bus and an avahi-daemon
# on INTERFACE, run through RUN (nothing for the PC, nsenter for the LAN), on
# the private /run that the caller mounted.
start_avahi() {
    local side=$1 interface=$2
    shift 2
    "$@" mkdir -p /run/dbus /run/avahi-daemon || return 1
    "$@" dbus-daemon --config-file="$scripts/private-system-bus.conf" --nofork --print-address \
        >"$work/$side-bus.log" 2>&1 &
    processes+=($!)
    wait_for_line "$work/$side-bus.log" "unix:path=/run/dbus/system_bus_socket" "$!" || return 1
    cat >"$work/$side-avahi.conf" <<CONF
[server]
host-name=tarvik-$side
use-ipv4=yes
use-ipv6=no
allow-interfaces=$interface
enable-dbus=yes
[wide-area]
enable-wide-area=no
[publish]
publish-hinfo=no
publish-workstation=no
CONF
    "$@" avahi-daemon -f "$work/$side-avahi.conf" --no-drop-root --no-chroot --no-rlimits \
        >"$work/$side-avahi.log" 2>&1 &
    processes+=($!)
    wait_for_line "$work/$side-avahi.log" "Server startup complete" "$!"
}

# The LAN's Avahi announces the DSO at $announced, as an LXI instrument does.
announce_on_lan() {
    "${in_lan[@]}" mount -t tmpfs tmpfs /run || return 1
    start_avahi lan lan0 "${in_lan[@]}" || return 1
    "${in_lan[@]}" avahi-publish -a -R keysight-demo.local "$announced" \
        >"$work/address.log" 2>&1 &
    processes+=($!)
    wait_for_line "$work/address.log" "Established" "$!" || return 1
    "${in_lan[@]}" avahi-publish -s -H keysight-demo.local "Keysight DSO on the demo LAN" \
        _lxi._tcp 80 >"$work/service.log" 2>&1 &
    processes+=($!)
    wait_for_line "$work/service.log" "Established" "$!"
}

# The PC's Avahi, which the DNS-SD library asks, on a private /run with the
# user's runtime directory (display sockets, session bus) put back in place.
browse_on_pc() {
    local runtime=${XDG_RUNTIME_DIR:-} runtime_dir
    if [[ -n "$runtime" && -d "$runtime" && "$runtime" == /run/* ]]; then
        exec {runtime_dir}<"$runtime"
        mount -t tmpfs tmpfs /run || return 1
        mkdir -p "$runtime" || return 1
        # By the open directory: its path now leads into the new /run.
        mount --no-canonicalize --bind "/proc/self/fd/$runtime_dir" "$runtime" || return 1
        exec {runtime_dir}<&-
    else
        mount -t tmpfs tmpfs /run || return 1
    fi
    start_avahi pc pc0
}

dnssd_dso=
if ! command -v avahi-daemon >/dev/null || ! command -v avahi-publish >/dev/null \
    || ! command -v dbus-daemon >/dev/null; then
    echo "virtual-lan: avahi-daemon, avahi-utils or dbus missing: no DNS-SD announcement" >&2
elif [[ " ${addresses[*]} " != *" $announced "* ]]; then
    :  # fewer DSOs than the default set: none is announced
elif announce_on_lan && browse_on_pc; then
    dnssd_dso=$announced
else
    echo "virtual-lan: Avahi did not start here (see above): no DNS-SD announcement" >&2
fi

printf 'resource TCPIP0::%s::INSTR\n' "${addresses[0]}" >"$work/lanvisa.conf"

# Last look before anything may broadcast: a namespace of our own, and no
# interface but lo and pc0.
[ "$(readlink /proc/self/ns/net)" != "$(readlink /proc/1/ns/net)" ] \
    || { echo "virtual-lan: refusing: this is the network namespace of process 1" >&2; exit 1; }
interfaces=$(ip -o link show | awk -F': ' '{ sub(/@.*/, "", $2); print $2 }' | sort | tr '\n' ' ')
[ "$interfaces" = "lo pc0 " ] \
    || { echo "virtual-lan: refusing: unexpected interfaces: $interfaces" >&2; exit 1; }

status=0
LD_LIBRARY_PATH="$build/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
    LANVISA_CONFIG="$work/lanvisa.conf" AVAHI_COMPAT_NOWARN=1 \
    TARVIK_LAN_DSOS="${addresses[*]}" TARVIK_LAN_DNSSD_DSO="$dnssd_dso" \
    TARVIK_LAN_OWN_INTERFACES=pc0 "$@" || status=$?
exit $status
