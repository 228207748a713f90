#!/usr/bin/env bash
# Installs the Debian 12 packages needed to build, run and test Ondalure.
# Only missing packages are installed; safe to run again.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git ccache
  juce-modules-source
  libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev
  libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev libxrender-dev libxtst-dev
  libcurl4-openssl-dev libwebkit2gtk-4.0-dev libgtk-3-dev
  libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
  libssl-dev libsqlite3-dev libcpp-httplib-dev libsecret-1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev libfuzzer-14-dev
  xvfb xauth x11-utils sox rubberband-cli libfftw3-dev
  fonts-liberation2 xdg-utils curl
  # Ardour's headless tools and lv2ls, for the tests of the plug-in in Ardour and of its LV2 bundle.
  ardour lilv-utils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
