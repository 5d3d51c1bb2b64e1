#!/usr/bin/env bash
# The Windows program's icon and version resource (the configured
# app/tarvik.rc) compiled with mingw-w64's windres into a stub Windows
# program, as the Windows build links it into tarvik.exe, and read back by
# scripts/windows-resources.py: Tarvik by HALVERN at the project's version,
# with the program's icon.
#   windowsversionresource.sh RC_FILE VERSION
set -euo pipefail
rc=$1
version=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

x86_64-w64-mingw32-windres -O coff "$rc" "$work/tarvik-rc.o"
printf 'int main(void) { return 0; }\n' >"$work/stub.c"
x86_64-w64-mingw32-gcc -mwindows "$work/stub.c" "$work/tarvik-rc.o" -o "$work/stub.exe"
python3 "$root/scripts/windows-resources.py" "$work/stub.exe" --expect-version "$version"
