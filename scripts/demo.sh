#!/usr/bin/env bash
# Usage: demo.sh                    installs what is missing, builds everything
#                                   and starts the wizard on a virtual LAN
#        demo.sh --check [BUILD_DIR]  sets up the same LAN without a window,
#                                   checks that discovery finds every DSO and
#                                   that each answers *IDN?, tears it down
#
# The wizard runs with the LAN VISA library inside a private network namespace
# whose only network is the virtual LAN of scripts/virtual-lan.sh: six
# simulated DSOs of different families on 192.0.2.10-15, each answering the
# discovery broadcast, one also announced over DNS-SD by an Avahi daemon on
# that LAN. Discovery can broadcast on nothing but that LAN, and the update
# check fails at once. Where veth pairs cannot be made, the wizard runs
# against one simulated DSO on 127.0.0.2 in a namespace with loopback only.
# The demo needs root (or sudo) for the namespaces; the check runs as root or
# in a user namespace and exits with 77 where neither is possible.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if [ "${1:-}" = --check ]; then
    build=$(readlink -f "${2:-$root/build}")
    probe="$build/tests/virtuallan/lan_discovery_probe"
    [ -x "$probe" ] || { echo "demo check: no $probe (build first)" >&2; exit 1; }
    # shellcheck disable=SC2016 # expanded on the LAN, where the names are set
    exec "$root/scripts/virtual-lan.sh" "$build" bash -c '
        set -euo pipefail
        "$0" ${TARVIK_LAN_DNSSD_DSO:+--bonjour "$TARVIK_LAN_DNSSD_DSO"} $TARVIK_LAN_DSOS
        if command -v lxi >/dev/null; then
            for address in $TARVIK_LAN_DSOS; do
                printf "%s: " "$address"
                lxi scpi --address "$address" "*IDN?"
            done
        fi' "$probe"
fi

# The fallback: wizard and one simulated DSO in a namespace with loopback only.
if [ "${1:-}" = --loopback-namespace ]; then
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

"$root/scripts/build.sh"

# The window goes to the user's display: root reads the user's X cookie.
if [ -z "${XAUTHORITY:-}" ] && [ -f "$HOME/.Xauthority" ]; then
    export XAUTHORITY="$HOME/.Xauthority"
fi
sudo_cmd=()
[ "$(id -u)" -eq 0 ] \
    || sudo_cmd=(sudo --preserve-env=DEMO_DIR,DISPLAY,XAUTHORITY,WAYLAND_DISPLAY,XDG_RUNTIME_DIR)

# A veth pair made in a throw-away namespace tells whether the LAN can be built.
if "${sudo_cmd[@]}" unshare -n ip link add tarvik-demo0 type veth peer name tarvik-demo1 \
    2>/dev/null; then
    echo "Demo LAN: DSOs on 192.0.2.10-15 (see scripts/virtual-lan.sh); press Discover."
    exec "${sudo_cmd[@]}" "$root/scripts/virtual-lan.sh" "$root/build" "$root/build/app/tarvik"
fi

echo "No veth pairs here: the demo runs against one simulated DSO on 127.0.0.2."
DEMO_DIR=$(mktemp -d)
export DEMO_DIR
trap 'rm -rf "$DEMO_DIR"' EXIT
cat > "$DEMO_DIR/lanvisa.conf" <<CONF
resource TCPIP0::127.0.0.2::INSTR
resource TCPIP0::127.0.0.2::5025::SOCKET
CONF
"${sudo_cmd[@]}" unshare -n "$0" --loopback-namespace "$root/build"
