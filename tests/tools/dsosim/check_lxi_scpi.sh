#!/usr/bin/env bash
# Usage: check_lxi_scpi.sh ADDRESS IDENTITY
# `lxi scpi` reads "*IDN?" from dsosim over VXI-11 and over the raw socket.
set -euo pipefail
address=$1
identity=$2
command -v lxi >/dev/null || { echo "FAIL: lxi (Debian's lxi-tools) is not installed"; exit 1; }
status=0
for mode in vxi11 raw; do
    options=(-a "$address" -t 10)
    [ "$mode" = raw ] && options+=(-r)
    answer=$(lxi scpi "${options[@]}" "*IDN?" 2>&1) || true
    if [ "$answer" = "$identity" ]; then
        echo "ok $mode: $answer"
    else
        echo "FAIL $mode: lxi scpi answered '$answer', expected '$identity'"
        status=1
    fi
done
exit $status
