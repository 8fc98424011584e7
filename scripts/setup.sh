#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build, run and test the program.
# Safe to run again: only missing Debian packages are installed, and npm ci runs only
# when package-lock.json changed since the last install.
set -euo pipefail
cd "$(dirname "$0")/.."

debian_packages=(
  build-essential cmake ninja-build pkg-config clang-format
  libgtk-4-dev libwebkitgtk-6.0-dev webkit2gtk-driver
  nlohmann-json3-dev libbrotli-dev libcurl4-openssl-dev libsodium-dev uuid-dev
  zlib1g-dev libbz2-dev liblzma-dev libzstd-dev libdeflate-dev clang
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils xdotool dbus dbus-x11 at-spi2-core fonts-dejavu-core libglib2.0-bin
  zip unzip libarchive-tools python3 lldb hyperfine ca-certificates xdg-utils
  # An exFAT drive through FUSE for the write journal's test (skipped where mounting is refused).
  exfatprogs exfat-fuse fuse3
)

missing=()
for pkg in "${debian_packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then sudo=sudo; else sudo=; fi
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if ! command -v node >/dev/null || ! node -e 'const [a,b]=process.versions.node.split(".").map(Number); process.exit(a>20||(a===20&&b>=19)?0:1)'; then
  echo "setup: Node.js 20.19 or newer is needed (found: $(node --version 2>/dev/null || echo none))" >&2
  exit 1
fi

stamp=node_modules/.package-lock.sha
want=$(sha256sum package-lock.json | cut -d' ' -f1)
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$want" ]; then
  echo "setup: npm ci"
  npm ci --no-audit --no-fund
  echo "$want" >"$stamp"
fi
