#!/usr/bin/env bash
# Usage: bench-discovery.sh [BUILD_DIR] [DSOS] [ROUNDS]
#
# Measures LAN discovery on the virtual LAN of scripts/virtual-lan.sh with
# DSOS simulated DSOs (default 20): ROUNDS discovery windows (default 5), each
# with a fresh DiscoverLanDso as the DSO choice page has, timed from
# startDiscovery() until the last DSO answered and until the list came, with
# the DSOs each window missed. Goal: all DSOs listed within 4 s (the window is
# 3 s). Runs in private namespaces only (needs root or user namespaces).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(readlink -f "${1:-$root/build}")
dsos=${2:-20}
rounds=${3:-5}
probe="$build/tests/virtuallan/lan_discovery_probe"
[ -x "$probe" ] || { echo "no $probe (build first)" >&2; exit 1; }
# shellcheck disable=SC2016 # expanded on the LAN, where the names are set
"$root/scripts/virtual-lan.sh" --dsos "$dsos" "$build" bash -c \
    '"$0" --rounds "$1" $TARVIK_LAN_DSOS 2>/dev/null' "$probe" "$rounds"
