#!/usr/bin/env bash
# Installs every Debian 12 package that Korvel needs to build, test and run.
# This is the one list; add a package here, nowhere else.
set -euo pipefail

packages=(
    # toolchain
    build-essential cmake ninja-build pkg-config git clang-format ccache
    # Qt 6 and coroutines
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-websockets-dev qt6-svg-dev
    qt6-positioning-dev qt6-webengine-dev libqt6svg6 libgl-dev
    qcoro-qt6-dev
    # data, calendars, crypto
    libicu-dev nlohmann-json3-dev libssl-dev libplist-dev libxml2-dev
    # pictures and video
    libturbojpeg0-dev libjpeg62-turbo-dev libheif-dev libqrencode-dev
    # WebP and TIFF pictures for the photo cards
    qt6-image-formats-plugins
    libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
    # desktop services
    libsecret-1-dev libavahi-client-dev libecal2.0-dev libical-dev libsystemd-dev xdg-user-dirs
    libxcb1-dev
    # fonts and symbols the cards draw with, and the shaper that finds their tabular figures
    libharfbuzz-dev
    fonts-inter fonts-noto-core fonts-quicksand fonts-league-spartan fonts-courier-prime
    fonts-comic-neue bootstrap-icons
    # tests and benchmarks
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    dbus dbus-daemon gnome-keyring evolution-data-server avahi-daemon avahi-utils iproute2
    libzbar-dev zbar-tools nodejs util-linux
    # a private X server with a small tray host for the tray icon's test
    xvfb xauth trayer
    # an independent TLS 1.3 server for the side-socket upload test
    openssl
)
# `make fuzz` only: clang and its libFuzzer and sanitizer runtimes.
if [ "${1:-}" = "--fuzz" ]; then
    packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Run as root or install sudo: missing ${missing[*]}" >&2; exit 1; }
    sudo=sudo
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
