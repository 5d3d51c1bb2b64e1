#!/usr/bin/env bash
# Usage: run_with_processhost.sh [processhost.py options...] -- COMMAND [arguments...]
#
# Starts tests/common/processhost.py on a free port of 127.0.0.1, waits for its
# "listening" line, runs COMMAND with TARVIK_PROCESS_HOST naming the host, and
# stops the host with SIGTERM, which must end it with exit code 0. The exit
# code is COMMAND's.
#
# The host watches its standard input, which only this script holds: should
# the script itself be killed (a test timeout), the host ends its children and
# exits too.
set -euo pipefail
host_script="$(dirname "${BASH_SOURCE[0]}")/processhost.py"

host_options=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    host_options+=("$1")
    shift
done
if [ $# -lt 2 ]; then
    echo "usage: $0 [processhost.py options...] -- COMMAND [arguments...]" >&2
    exit 2
fi
shift

coproc HOST {
    exec /usr/bin/python3 "$host_script" --listen 127.0.0.1:0 --watch-stdin "${host_options[@]}"
}
host_pid=$HOST_PID
host_output=${HOST[0]}
host_input=${HOST[1]}

line=
if ! read -r -t 20 -u "$host_output" line || [[ $line != "listening on "* ]]; then
    echo "FAIL: the process host did not listen${line:+: $line}" >&2
    exit 1
fi
echo "$line"

status=0
TARVIK_PROCESS_HOST=${line#listening on } "$@" {host_output}<&- {host_input}>&- || status=$?

kill -TERM "$host_pid"
host_status=0
wait "$host_pid" || host_status=$?
if [ "$host_status" -ne 0 ]; then
    echo "FAIL: the process host ended with exit code $host_status" >&2
    status=1
fi
exit $status
