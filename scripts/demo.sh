#!/usr/bin/env bash
# Installs what is missing, builds everything and starts the wizard with the
# LAN VISA library against one simulated DSO on 127.0.0.2.
#
# Wizard and simulator run inside a private network namespace that has only a
# loopback interface: the simulator is reachable, the update check fails at
# once, and LAN discovery can never broadcast on this machine's networks.
# Needs root (or sudo) for the namespace.
set -euo pipefail

# Second stage, inside the namespace.
if [ "${1:-}" = --in-namespace ]; then
    build=$2
    ip link set lo up
    "$build/tools/dsosim/dsosim" --listen 127.0.0.2 --family generic \
        --idn "HALVERN-SIM,DEMO-DSO,SIM0001,1.0" > "$DEMO_DIR/dsosim.log" 2>&1 &
    sim=$!
    trap 'kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null || true' EXIT
    for _ in $(seq 100); do
        grep -q listening "$DEMO_DIR/dsosim.log" && break
        sleep 0.1
    done
    grep -q listening "$DEMO_DIR/dsosim.log" || { cat "$DEMO_DIR/dsosim.log" >&2; exit 1; }
    LD_LIBRARY_PATH="$build/lib" LANVISA_CONFIG="$DEMO_DIR/lanvisa.conf" "$build/app/tarvik"
    exit $?
fi

root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"

DEMO_DIR=$(mktemp -d)
export DEMO_DIR
trap 'rm -rf "$DEMO_DIR"' EXIT
cat > "$DEMO_DIR/lanvisa.conf" <<CONF
resource TCPIP0::127.0.0.2::INSTR
resource TCPIP0::127.0.0.2::5025::SOCKET
CONF

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo --preserve-env=DEMO_DIR,DISPLAY,XAUTHORITY,WAYLAND_DISPLAY,XDG_RUNTIME_DIR)
"${sudo_cmd[@]}" unshare -n "$0" --in-namespace "$root/build"
