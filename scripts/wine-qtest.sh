#!/usr/bin/env bash
# CTest's emulator for the Windows test programs (scripts/windows-tests.sh):
# runs one under Wine with its Qt Test log written to a file, then prints the
# log. Under Wine a Qt Test program's own standard output reaches no pipe.
set -uo pipefail
log=$(mktemp)
trap 'rm -f "$log"' EXIT
wine "$@" -o "Z:$log,txt"
status=$?
cat "$log"
exit $status
