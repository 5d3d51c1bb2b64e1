#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) into build-fuzz/ and runs each of them for RUNS
# inputs (default 4000), starting from its seeds in fuzz/corpus/<name>/.
#   scripts/fuzz.sh [RUNS] [NAME...]     e.g. scripts/fuzz.sh 1000000 resourcename
# Inputs the fuzzer finds new go to build-fuzz/fuzz/corpus/<name>/; a crash,
# leak, time-out or out-of-memory stops the run, leaves the input that caused
# it in build-fuzz/fuzz/findings/ and makes the script fail. Extra libFuzzer
# flags can be given in FUZZ_FLAGS (for example "-max_total_time=300").
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
runs=${1:-4000}
shift || true

"$root/scripts/install-deps.sh" clang libclang-rt-14-dev
cmake -S "$root" -B "$build" -G Ninja -DTARVIK_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" --target fuzz_all

if [ $# -eq 0 ]; then
    set -- $(cd "$root/fuzz/corpus" && ls)
fi
mkdir -p "$build/fuzz/findings"
export QT_QPA_PLATFORM=offscreen
for name in "$@"; do
    found="$build/fuzz/corpus/$name"
    mkdir -p "$found"
    echo "== fuzz_$name: $runs runs"
    start=$(date +%s)
    # -timeout: one input taking longer is a hang; -rss_limit_mb: one run
    # growing past it is out of memory.
    # shellcheck disable=SC2086
    "$build/fuzz/fuzz_$name" -runs="$runs" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$build/fuzz/findings/$name-" -print_final_stats=1 ${FUZZ_FLAGS:-} \
        "$found" "$root/fuzz/corpus/$name" 2>"$build/fuzz/$name.log" \
        || { tail -n 40 "$build/fuzz/$name.log"; exit 1; }
    grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb)|(INITED|DONE) +cov:" \
        "$build/fuzz/$name.log" | tail -n 3
    echo "   $(($(date +%s) - start)) s"
done
