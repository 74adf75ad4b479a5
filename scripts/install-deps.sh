#!/usr/bin/env bash
# Installs the Debian packages Tamvoral needs to build, run and test.
# Only what is missing is installed, so a second run costs a few dpkg queries.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config python3
  qtbase5-dev qtbase5-dev-tools libqt5opengl5-dev
  libtinyxml2-dev libqhull-dev libstb-dev
  libcgal-dev libgmp-dev libmpfr-dev libboost-dev libtbb-dev
  fonts-inconsolata
  xvfb xauth x11-utils libgl1-mesa-dri libglx-mesa0 mesa-utils libxcb1-dev libxcb-xtest0-dev openbox
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libopenmesh-dev libosd-dev libtinyobjloader-dev libopenvdb-dev
  clang libclang-rt-14-dev clang-format clang-tidy
  locales
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed'; then
    missing+=("$p")
  fi
done

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The settings tests read numbers under a locale that writes a decimal comma.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
  echo "Making the locale de_DE.UTF-8"
  $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
