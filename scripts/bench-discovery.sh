#!/usr/bin/env bash
# Usage: bench-discovery.sh [BUILD_DIR] [DSOS] [ROUNDS]
#
# Measures LAN discovery on the virtual LAN of scripts/virtual-lan.sh with
# DSOS simulated DSOs (default 20), ROUNDS times (default 5):
# - DiscoverLanDso, a fresh one per window as the DSO choice page has: time
#   from startDiscovery() until the last DSO answered and until the list came;
# - a click on Discover in the discovery panel: time until every DSO is
#   listed and until the panel is no longer busy;
# each with the DSOs it missed. Goal: all DSOs listed within 4 s (the window
# is 3 s). Runs in private namespaces only (needs root or user namespaces).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(readlink -f "${1:-$root/build}")
dsos=${2:-20}
rounds=${3:-5}
probe="$build/tests/virtuallan/lan_discovery_probe"
panel="$build/tests/virtuallan/bench_widgetdiscoverdso"
for program in "$probe" "$panel"; do
    [ -x "$program" ] || { echo "no $program (build first)" >&2; exit 1; }
done
# shellcheck disable=SC2016 # expanded on the LAN, where the names are set
QT_QPA_PLATFORM=offscreen "$root/scripts/virtual-lan.sh" --dsos "$dsos" "$build" bash -c '
    set -euo pipefail
    echo "DiscoverLanDso, $2 windows:"
    "$0" --rounds "$2" $TARVIK_LAN_DSOS 2>/dev/null
    echo "Discovery panel, $2 clicks on Discover:"
    "$1" --rounds "$2" $TARVIK_LAN_DSOS 2>/dev/null' "$probe" "$panel" "$rounds"
