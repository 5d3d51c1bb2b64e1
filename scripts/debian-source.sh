#!/usr/bin/env bash
# Downloads Debian's source of a package, at the version given, from the
# archives this machine installs from, and unpacks it:
#   scripts/debian-source.sh DIR SOURCE VERSION     (prints DIR/SOURCE)
# The archives go in a source list of this script's own, under DIR/apt: the
# machine's apt configuration stays as it is. It needs deb.debian.org.
set -euo pipefail
dir=${1:?usage: $0 DIR SOURCE VERSION}
source=${2:?usage: $0 DIR SOURCE VERSION}
version=${3:?usage: $0 DIR SOURCE VERSION}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

mkdir -p "$dir/apt/lists/partial" "$dir/apt/sources" "$dir/download"
for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$list" ] && sed -n 's/^deb /deb-src /p' "$list"
done >"$dir/apt/sources/archives.list"
for list in /etc/apt/sources.list.d/*.sources; do
    [ -f "$list" ] && { sed 's/^Types:.*/Types: deb-src/' "$list"; echo; }
done >"$dir/apt/sources/archives.sources"
apt=(apt-get -q -o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$dir/apt/sources"
    -o "Dir::State::Lists=$dir/apt/lists")
"${apt[@]}" update >&2
rm -rf "${dir:?}/download/"* "$dir/$source"
(cd "$dir/download" && "${apt[@]}" source --download-only "$source=$version" >&2)
dpkg-source -x "$dir"/download/*.dsc "$dir/$source" >&2
rm -rf "$dir/download" "$dir/apt"
echo "$dir/$source"
