#!/usr/bin/env bash
# Transfer benchmark (not a test): reads one large IEEE 488.2 block from one
# simulated instrument along every path, side by side in one run, and prints
# the median rates and their ratios: lanvisa over VXI-11 and over the raw
# socket (51200-byte reads, as the product reads), pyvisa-py over both, and the
# product's whole path (VisaDevice over lanvisa's VXI-11). The baseline is a
# plain loopback TCP reader of the same bytes from a sender of its own, into a
# warm buffer and into fresh memory.
#
#   scripts/bench-transfer.sh [build-dir]
#   BENCH_BYTES=20000000 BENCH_REPEATS=5 BENCH_ADDRESS=127.0.0.90 (defaults)
#
# Traffic stays on loopback. pyvisa-py asks the portmapper on port 111, so the
# simulator binds port 111 on its own address; without root the pyvisa-py rows
# are skipped and lanvisa is told an unprivileged portmapper port instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
bytes=${BENCH_BYTES:-20000000}
repeats=${BENCH_REPEATS:-5}
address=${BENCH_ADDRESS:-127.0.0.90}
chunk=51200
python=/usr/bin/python3   # Debian's interpreter, where python3-pyvisa-py lives

dsosim="$build/tools/dsosim/dsosim"
bench="$build/tools/lanvisa/bench_transfer"
bench_device="$build/tests/visa/bench_visadevice"
for f in "$dsosim" "$bench" "$bench_device" "$build/lib/libvisa.so"; do
    [ -x "$f" ] || [ -f "$f" ] || { echo "missing $f (build dsosim, bench_transfer and bench_visadevice)" >&2; exit 1; }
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
rates = []
for _ in range(repeats):
    start = time.perf_counter()
    inst.write_raw(b"TEST:BLOCK? " + length + (b"\n" if socket else b""))
    data = inst.read_bytes(len(expected)) if socket else inst.read_raw()
    seconds = time.perf_counter() - start
    if data != expected:
        sys.exit("bad answer: %d bytes" % len(data))
    rates.append(size / seconds / 1e6)
inst.close()
rm.close()
print("%.1f" % sorted(rates)[len(rates) // 2])
PY
}

device_rate() {  # resource: the median of VisaDevice with each answer released
    QT_QPA_PLATFORM=offscreen "$bench_device" "$bytes" "$repeats" "$1" |
        awk '/answers released/ { for (i = 1; i < NF; ++i) if ($(i + 1) == "MB/s") print $i }'
}

read -r warm fresh < <("$bench" plain "$bytes" "$repeats")
declare -a names rates
add() { names+=("$1"); rates+=("$2"); }
add "plain TCP, warm buffer" "$warm"
add "plain TCP, fresh memory" "$fresh"
add "lanvisa VXI-11 (INSTR)" "$("$bench" visa "TCPIP::$address::INSTR" "$bytes" "$chunk" "$repeats")"
add "lanvisa raw socket (SOCKET)" "$("$bench" visa "TCPIP::$address::5025::SOCKET" "$bytes" "$chunk" "$repeats")"
add "VisaDevice over lanvisa VXI-11" "$(device_rate "TCPIP::$address::INSTR")"
pyvisa=
if [ "$pmport" -eq 111 ] && "$python" -c 'import pyvisa_py' 2>/dev/null; then
    add "pyvisa-py VXI-11 (INSTR)" "$(pyvisa_rate "TCPIP::$address::INSTR")"
    pyvisa=${rates[-1]}
    add "pyvisa-py raw socket (SOCKET)" "$(pyvisa_rate "TCPIP::$address::5025::SOCKET")"
else
    echo "pyvisa-py rows skipped (they need root for port 111 and python3-pyvisa-py)" >&2
fi

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
echo "Block of $bytes bytes from dsosim on $address, median of $repeats runs, reads of $chunk bytes (MB = 10^6 bytes)"
printf '%-32s %10s %12s %12s\n' "path" "MB/s" "/ warm TCP" "/ fresh TCP"
for i in "${!names[@]}"; do
    printf '%-32s %10s %12s %12s\n' "${names[$i]}" "${rates[$i]}" \
        "$(ratio "${rates[$i]}" "$warm")" "$(ratio "${rates[$i]}" "$fresh")"
done
echo "lanvisa VXI-11 / warm TCP: $(ratio "${rates[2]}" "$warm") (goal at least 0.5)"
if [ -n "$pyvisa" ]; then
    echo "VisaDevice / pyvisa-py VXI-11: $(ratio "${rates[4]}" "$pyvisa") (goal at least 2)"
fi
