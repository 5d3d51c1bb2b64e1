#!/usr/bin/env bash
# Usage: run_with_dsosim.sh DSOSIM [dsosim arguments...] -- COMMAND [arguments...]
#
# Starts dsosim, waits for its "listening" line, runs COMMAND against it and
# stops dsosim with SIGTERM, which must end it with exit code 0. The exit
# code is COMMAND's; 77 (skip) when the simulator cannot take its ports.
#
# Clients such as pyvisa and lxi-tools find VXI-11 instruments through the
# portmapper on port 111, so the run moves into a network namespace of its
# own when it can (root: unshare -n; otherwise a user namespace, unshare -rn):
# there port 111 is free and bindable whatever the machine runs.
set -euo pipefail
skip=77
source "$(dirname "${BASH_SOURCE[0]}")/dsosim_functions.sh"

if [ -z "${DSOSIM_PRIVATE_NETWORK:-}" ]; then
    for isolate in "unshare -n" "unshare -rn"; do
        if $isolate true 2>/dev/null; then
            DSOSIM_PRIVATE_NETWORK=1 exec $isolate "$0" "$@"
        fi
    done
elif [ "$DSOSIM_PRIVATE_NETWORK" = 1 ]; then
    ip link set lo up
fi

dsosim=$1
shift
simulator_arguments=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    simulator_arguments+=("$1")
    shift
done
if [ $# -lt 2 ]; then
    echo "usage: $0 DSOSIM [dsosim arguments...] -- COMMAND [arguments...]" >&2
    exit 2
fi
shift

work=$(mktemp -d)
simulator=
cleanup() {
    if [ -n "$simulator" ] && kill -0 "$simulator" 2>/dev/null; then
        kill -KILL "$simulator" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

"$dsosim" "${simulator_arguments[@]}" >"$work/stdout" 2>"$work/stderr" &
simulator=$!
if ! wait_for_listening "$simulator" "$work/stdout" "$work/stderr"; then
    if grep -q -i "permission denied\|address already in use" "$work/stderr"; then
        echo "SKIP: dsosim cannot take its ports here (port 111 needs root or a network namespace)"
        exit $skip
    fi
    echo "FAIL: dsosim did not start listening"
    exit 1
fi

status=0
"$@" || status=$?

stop_simulator "$simulator" "$work/stderr" || status=1
simulator=
exit $status
