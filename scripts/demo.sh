#!/usr/bin/env bash
# Installs what is missing, builds everything and starts the wizard.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
exec "$root/build/app/tarvik"
