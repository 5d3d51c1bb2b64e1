#!/usr/bin/env bash
# Installs, on Debian 12, every package that building, running and testing Tarvik needs.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config clang-format
    qtbase5-dev qtdeclarative5-dev
    xvfb xauth
    libavahi-compat-libdnssd1
    python3 python3-pyvisa-py lxi-tools iproute2 openssl
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
        || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
