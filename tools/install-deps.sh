#!/usr/bin/env bash
# Installs every Debian package the suite needs to build, run and test.
# Idempotent: packages already present are skipped, so a second run takes seconds.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev clang-format
  qt6-base-dev qt6-svg-dev libqt6svg6 qt6-qpa-plugins libgl-dev
  qt6-webengine-dev qt6-webchannel-dev qt6-declarative-dev
  libxml2-dev libboost-regex-dev libboost-serialization-dev
  libcurl4-openssl-dev libssl-dev zlib1g-dev libminizip-dev libjsoncpp-dev libjpeg62-turbo-dev
  libsodium-dev libudev-dev libcpp-httplib-dev libical-dev
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev qt6-multimedia-dev
  libwildmidi-dev libwildmidi-config freepats
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-wqy-microhei adb unicode-data iproute2 procps python3 zip
  xvfb xauth x11-utils openbox xdotool
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
