#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that
# are missing, so that repeated runs do nothing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev
  qt6-base-dev libqscintilla2-qt6-dev libspng-dev zlib1g-dev nlohmann-json3-dev
  clang-format
  clang libclang-rt-14-dev
  xvfb xauth xxd binutils time
  # the Debian package (its dependencies), the manual pages, the desktop files
  dpkg-dev gzip man-db groff-base desktop-file-utils shared-mime-info
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
