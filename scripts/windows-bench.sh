#!/usr/bin/env bash
# The Windows build's figures under Wine beside the Linux build's, in one run:
#   scripts/windows-bench.sh [LINUX_BUILD_DIR]
# - start-up to the first window: the installed tarvik.exe and the Linux
#   program, each until it shows its first page and cancels
#   (scripts/windows-wine.sh);
# - a whole check from the first page to the report page, less the upload
#   page's fixed 5 s: tests/wizard's bench_wizardrun, 3 runs per family;
# - a 20 MB block through VisaDevice and lanvisa (libvisa.so, visa32.dll):
#   tests/visa's bench_visadevice, 5 runs.
# Both builds run in the same network namespace against dsosim on the Linux
# side, started through the process host (scripts/windows-tests.sh builds
# build-windows/ with the benchmarks and sets that up). Needs root or sudo.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-windows"

# Inside the namespace of scripts/windows-tests.sh: each benchmark on Linux,
# then under Wine.
if [ "${1:-}" = --in-namespace ]; then
    linux_build=$2
    for bench in "tests/wizard/bench_wizardrun 3" "tests/visa/bench_visadevice 20000000 5"; do
        read -r program arguments <<<"$bench"
        echo "== $(basename "$program") on Linux"
        QT_QPA_PLATFORM=offscreen LD_LIBRARY_PATH="$linux_build/lib" \
            "$linux_build/$program" $arguments
        echo "== $(basename "$program").exe under Wine"
        WINEPATH="Z:$build/lib;$(cat "$build/winepath.txt")" wine "$build/$program.exe" $arguments
    done
    exit 0
fi

linux_build=$(readlink -f "${1:-$root/build}")
cmake --build "$linux_build" --target bench_wizardrun bench_visadevice >/dev/null
"$root/scripts/windows-tests.sh" "$linux_build" "$(readlink -f "$0")" --in-namespace "$linux_build"
echo "== start-up to the first window"
"$root/scripts/windows-wine.sh" "$build" "$linux_build" | grep -E "started|does the same"
