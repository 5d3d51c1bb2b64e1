#!/usr/bin/env bash
# Takes screenshots of the wizard's first pages on a virtual X display.
#
#   scripts/screenshot.sh OUTPUT_DIR [BUILD_DIR]
#
# Runs BUILD_DIR/app/tarvik (default: build/) under Xvfb with a library path
# where no VISA library is found, inside a private network namespace so that
# the update check fails at once and nothing leaves the machine. Saves
# 1-intro.png, 2-update.png and 3-visa.png into OUTPUT_DIR, pressing Return
# (the Next button) between them. Needs root (unshare), xvfb-run, xdotool and
# ImageMagick's import.
set -euo pipefail

# Second stage, run by the first inside the virtual display: shoot the pages.
if [ "${1:-}" = --in-display ]; then
    app=$2 out=$3
    "$app" &
    pid=$! win=""
    for _ in $(seq 100); do
        win=$(xdotool search --onlyvisible --name '^Tarvik$' 2>/dev/null | head -n1) && [ -n "$win" ] && break
        sleep 0.1
    done
    [ -n "$win" ] || { echo "the wizard window did not appear" >&2; kill "$pid"; exit 1; }
    for shot in 1-intro 2-update 3-visa; do
        [ "$shot" = 1-intro ] || xdotool key --window "$win" Return
        # Let the page settle: the update check fails within this time here.
        sleep 1.5
        import -window "$win" "$out/$shot.png"
        echo "$out/$shot.png"
    done
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    exit 0
fi

root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?usage: scripts/screenshot.sh OUTPUT_DIR [BUILD_DIR]}
build=${2:-$root/build}
app=$build/app/tarvik
[ -x "$app" ] || { echo "no program at $app: build it first" >&2; exit 1; }
for tool in xvfb-run xdotool import unshare; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; exit 1; }
done

mkdir -p "$out"
out=$(cd "$out" && pwd)
no_visa=$(mktemp -d)
trap 'rm -rf "$no_visa"' EXIT

unshare -n env LD_LIBRARY_PATH="$no_visa" \
    xvfb-run -a -s "-screen 0 1024x768x24" bash "$root/scripts/screenshot.sh" --in-display "$app" "$out"
