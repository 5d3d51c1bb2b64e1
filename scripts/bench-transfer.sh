#!/usr/bin/env bash
# Transfer benchmark (not a test): reads one large IEEE 488.2 block from a
# simulated instrument along every path and prints the rates and their ratios:
# lanvisa over VXI-11 and over the raw socket (51200-byte reads, as the product
# reads), pyvisa-py over VXI-11 and the raw socket, and a plain TCP socket to
# the instrument's raw port as the baseline.
#
#   scripts/bench-transfer.sh [build-dir]
#   BENCH_BYTES=20000000 BENCH_REPEATS=3 BENCH_ADDRESS=127.0.0.90 (defaults)
#
# Traffic stays on loopback. pyvisa-py asks the portmapper on port 111, so the
# simulator binds port 111 on its own address; without root the pyvisa-py rows
# are skipped and lanvisa is told an unprivileged portmapper port instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
bytes=${BENCH_BYTES:-20000000}
repeats=${BENCH_REPEATS:-3}
address=${BENCH_ADDRESS:-127.0.0.90}
chunk=51200
python=/usr/bin/python3   # Debian's interpreter, where python3-pyvisa-py lives

dsosim="$build/tools/dsosim/dsosim"
bench="$build/tools/lanvisa/bench_transfer"
for f in "$dsosim" "$bench" "$build/lib/libvisa.so"; do
    [ -x "$f" ] || [ -f "$f" ] || { echo "missing $f (build the targets dsosim and bench_transfer)" >&2; exit 1; }
done

work=$(mktemp -d)
sim_pid=
cleanup() {
    if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

if [ "$(id -u)" -eq 0 ]; then pmport=111; else pmport=11190; fi
"$dsosim" --listen "$address" --family generic --portmapper-port "$pmport" >"$work/sim.log" 2>&1 &
sim_pid=$!
for _ in $(seq 100); do
    grep -q listening "$work/sim.log" && break
    kill -0 "$sim_pid" 2>/dev/null || { cat "$work/sim.log" >&2; exit 1; }
    sleep 0.1
done
grep -q listening "$work/sim.log" || { echo "dsosim did not start" >&2; exit 1; }

printf 'portmapper-port %s\n' "$pmport" >"$work/lanvisa.conf"
export LANVISA_CONFIG="$work/lanvisa.conf"
export LD_LIBRARY_PATH="$build/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"

pyvisa_rate() {  # resource
    "$python" - "$1" "$bytes" "$repeats" "$chunk" <<'PY'
import sys, time
import pyvisa
resource, size, repeats, chunk = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
length = str(size).encode()
header = b"#" + str(len(length)).encode() + length
expected = header + bytes(range(256)) * (size // 256) + bytes(range(size % 256)) + b"\n"
rm = pyvisa.ResourceManager("@py")
inst = rm.open_resource(resource)
inst.timeout = 20000
inst.chunk_size = chunk
socket = resource.upper().endswith("SOCKET")
best = 0.0
for _ in range(repeats):
    start = time.perf_counter()
    inst.write_raw(b"TEST:BLOCK? " + length + (b"\n" if socket else b""))
    data = inst.read_bytes(len(expected)) if socket else inst.read_raw()
    seconds = time.perf_counter() - start
    if data != expected:
        sys.exit("bad answer: %d bytes" % len(data))
    best = max(best, size / seconds / 1e6)
inst.close()
rm.close()
print("%.1f" % best)
PY
}

declare -a names rates
add() { names+=("$1"); rates+=("$2"); }
add "plain TCP socket, raw port" "$("$bench" tcp "$address" 5025 "$bytes" "$repeats")"
add "lanvisa VXI-11 (INSTR)" "$("$bench" visa "TCPIP::$address::INSTR" "$bytes" "$chunk" "$repeats")"
add "lanvisa raw socket (SOCKET)" "$("$bench" visa "TCPIP::$address::5025::SOCKET" "$bytes" "$chunk" "$repeats")"
if [ "$pmport" -eq 111 ] && "$python" -c 'import pyvisa_py' 2>/dev/null; then
    add "pyvisa-py VXI-11 (INSTR)" "$(pyvisa_rate "TCPIP::$address::INSTR")"
    add "pyvisa-py raw socket (SOCKET)" "$(pyvisa_rate "TCPIP::$address::5025::SOCKET")"
else
    echo "pyvisa-py rows skipped (they need root for port 111 and python3-pyvisa-py)" >&2
fi

echo "Block of $bytes bytes from dsosim on $address, best of $repeats, reads of $chunk bytes (MB = 10^6 bytes)"
printf '%-32s %10s %14s\n' "path" "MB/s" "vs plain TCP"
for i in "${!names[@]}"; do
    printf '%-32s %10s %14s\n' "${names[$i]}" "${rates[$i]}" \
        "$(awk -v a="${rates[$i]}" -v b="${rates[0]}" 'BEGIN { printf "%.2f", a / b }')"
done
if [ "${#names[@]}" -ge 5 ]; then
    awk -v a="${rates[1]}" -v b="${rates[3]}" -v c="${rates[2]}" -v d="${rates[4]}" \
        'BEGIN { printf "lanvisa / pyvisa-py: VXI-11 %.1fx, raw socket %.1fx\n", a / b, c / d }'
fi
