#!/usr/bin/env bash
# Configures and builds Tarvik, its tools and its tests into build/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja "$@"
cmake --build "$root/build"
