# shellcheck shell=bash
# Steps shared by the scripts that try the installed program under Wine
# (scripts/windows-wine.sh, scripts/windows-library-search.sh). Sourced, not
# run: the script sets `script` (its name in messages) and `build` (the
# Windows build folder, which holds the installer) first.

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

# shellcheck disable=SC2154 # set by the sourcing script
fail() {
    echo "$script: FAILED: $*" >&2
    exit 1
}

# install_in_fresh_prefix: installs the installer of $build silently (/S) in
# a fresh Wine prefix inside a temporary folder, removed at exit. Sets work
# (that folder), installer, drive_c, program_dir and wine_program (the command
# that starts the installed program), and exports WINEPREFIX.
install_in_fresh_prefix() {
    local installers=("$build"/tarvik-*-win64.exe)
    [ -f "${installers[0]}" ] || fail "no installer in $build (scripts/windows-build.sh makes it)"
    installer=${installers[0]}

    work=$(mktemp -d)
    export WINEPREFIX="$work/prefix" WINEDEBUG=-all
    # No Mono or Gecko installer dialog in the new prefix: the program needs
    # neither.
    export WINEDLLOVERRIDES="mscoree,mshtml="
    trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT

    echo "$script: $(wine --version), a fresh prefix"
    wine wineboot --init >/dev/null 2>&1
    wineserver -w
    drive_c="$WINEPREFIX/drive_c"
    program_dir="$drive_c/Program Files/HALVERN/Tarvik"
    # shellcheck disable=SC2034 # used by the sourcing script
    wine_program=(wine 'C:\Program Files\HALVERN\Tarvik\tarvik.exe')

    echo "$script: installing $(basename "$installer") ($(du -k "$installer" | cut -f1) KiB)"
    wine "$installer" /S
    wineserver -w
    [ -f "$program_dir/tarvik.exe" ] || fail "tarvik.exe is not installed in $program_dir"
}

# run_wizard PAGE LOG COMMAND...: runs the program on a virtual display,
# without a network, from the folder $work, until it cancels at page PAGE;
# prints the seconds it took. (Wine does not hand QT_* variables on to
# Windows programs: the program uses Qt's windows platform as on Windows.)
run_wizard() {
    local page=$1 log=$2
    shift 2
    local started status=0
    started=$(date +%s.%N)
    (cd "$work" && "${sudo_cmd[@]}" unshare --net xvfb-run -a -s "-screen 0 1024x768x24" \
        env TARVIK_CANCEL_AT_PAGE="$page" timeout 120 "$@") >"$log" 2>&1 || status=$?
    [ "$status" -eq 0 ] || { cat "$log"; fail "$* exited with $status at page $page"; }
    grep -q "Page $page reached, cancelling" "$log" || { cat "$log"; fail "page $page not reached"; }
    awk -v started="$started" -v ended="$(date +%s.%N)" 'BEGIN { printf "%.2f", ended - started }'
}
