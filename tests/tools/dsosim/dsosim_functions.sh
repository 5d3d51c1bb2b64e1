# Sourced by the scripts that run dsosim in the background with its output in
# files: waiting until it listens and stopping it.
#
# wait_for_listening PID STDOUT STDERR: waits (bounded, 20 s) for the
# simulator's "listening" line. True with its standard output shown once it
# listens; false with both outputs shown when it ends or the bound passes.
wait_for_listening() {
    local pid=$1 stdout=$2 stderr=$3
    for _ in $(seq 200); do
        grep -q listening "$stdout" && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if grep -q listening "$stdout"; then
        cat "$stdout"
        return 0
    fi
    cat "$stdout" "$stderr"
    return 1
}

# stop_simulator PID STDERR: ends the simulator with SIGTERM, which must end
# it with exit code 0; false with its standard error shown otherwise.
stop_simulator() {
    local pid=$1 stderr=$2 code=0
    kill -TERM "$pid"
    wait "$pid" || code=$?
    if [ "$code" -ne 0 ]; then
        cat "$stderr"
        echo "FAIL: dsosim ended with exit code $code on SIGTERM"
        return 1
    fi
}
