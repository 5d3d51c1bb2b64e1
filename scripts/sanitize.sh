#!/usr/bin/env bash
# Builds Tarvik with clang under a sanitizer and runs the tests under it:
#   scripts/sanitize.sh asan [CTEST_ARGS...]  AddressSanitizer, UndefinedBehaviorSanitizer
#                                             and leak checks on every test, in build-asan/
#   scripts/sanitize.sh tsan [CTEST_ARGS...]  ThreadSanitizer on the tests under tests/visa,
#                                             tests/script, tests/discovery, tests/tools,
#                                             tests/drivers, tests/app, tests/wizard and
#                                             tests/update, in build-tsan/,
#                                             with a QtCore built for it
#                                             (scripts/qtcore-tsan.sh, once)
# CTEST_ARGS go to ctest (for example -R tst_visa); CTEST_PARALLEL_LEVEL runs
# tests side by side. Every report, from a test or from a program a test
# starts (dsosim), goes to <build>/sanitizer-reports/ and fails the run, even
# when the test itself passed. tests/sanitizers/ holds the suppressions, for
# Qt's own libraries only, each with its reason.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-}
shift || true
case "$kind" in
asan) sanitize=address ;;
tsan) sanitize=thread ;;
*)
    echo "usage: $0 asan|tsan [CTEST_ARGS...]" >&2
    exit 2
    ;;
esac
build="$root/build-$kind"
supp="$root/tests/sanitizers"
reports="$build/sanitizer-reports"

"$root/scripts/install-deps.sh" clang libclang-rt-14-dev
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -G Ninja -DTARVIK_SANITIZE="$sanitize" \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" >/dev/null
start=$(date +%s)
cmake --build "$build"
echo "== build: $(($(date +%s) - start)) s"

rm -rf "$reports"
mkdir -p "$reports"
export QT_QPA_PLATFORM=offscreen
# log_path keeps the reports of every process, including those whose exit
# status no test reads (dsosim started by a test).
if [ "$kind" = asan ]; then
    # The first report ends the program with an error.
    export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:detect_stack_use_after_return=1:log_path=$reports/asan"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan"
    export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
    directories=(tests)
else
    # A report fails the program at its end (exit code 66), so a test that
    # started a simulator still stops it instead of leaving it running.
    export TSAN_OPTIONS="suppressions=$supp/tsan.supp:exitcode=66:second_deadlock_stack=1:log_path=$reports/tsan"
    directories=(tests/visa tests/script tests/discovery tests/tools tests/drivers tests/app
        tests/wizard tests/update)
    # Debian's lupdate, which translations_complete runs, cannot load the
    # QtCore below. tst_showinexplorer is left out for a report that no
    # suppression can single out: QtDBus's connection thread
    # ("QDBusConnection") wakes a pending call's QWaitCondition while the GUI
    # thread, inside libQt5DBus, destroys it. Both sides are QtDBus's, which
    # is not rebuilt and not symbolised: only the whole library could be
    # suppressed, which would also hide races in Tarvik's reply handlers that
    # QtDBus calls.
    set -- -E '^(translations_complete|tst_showinexplorer)$' "$@"
    # Requests go to Qt's thread pool and come back through futures and posted
    # events, which synchronise inside libQt5Core: the tests run on a QtCore
    # that the sanitizer sees into.
    qtcore=$("$root/scripts/qtcore-tsan.sh" "$build/qtcore")
    export LD_LIBRARY_PATH="$qtcore${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
    handover() {  # [race]: prints the exit status, 66 when TSan reported
        local status=0
        TSAN_OPTIONS=exitcode=66 "$build/tests/sanitizers/tsan_handover" "$@" >/dev/null 2>&1 || status=$?
        echo "$status"
    }
    plain=$(handover)
    race=$(handover race)
    if [ "$plain" -ne 0 ] || [ "$race" -ne 66 ]; then
        echo "ThreadSanitizer cannot judge Qt's hand-overs with $qtcore/libQt5Core.so.5:" \
            "a correct hand-over exits with $plain (0 expected), a race with $race (66 expected)" >&2
        exit 1
    fi
fi

start=$(date +%s)
status=0
for directory in "${directories[@]}"; do
    ctest --test-dir "$build/$directory" --output-on-failure "$@" || status=1
done
echo "== tests: $(($(date +%s) - start)) s"
if compgen -G "$reports/*" >/dev/null; then
    for report in "$reports"/*; do
        echo "== $report"
        cat "$report"
    done
    echo "== $(find "$reports" -type f | wc -l) sanitizer report(s) in $reports" >&2
    status=1
fi
exit "$status"
