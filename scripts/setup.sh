#!/usr/bin/env bash
# Installs what building and testing Zephalt needs on Debian 12: the Debian packages that are
# missing (as root, or through sudo) and the pinned npm test peers into Tests/peers/node_modules.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config
  libssl-dev libcurl4-openssl-dev nlohmann-json3-dev libexpat1-dev libboost-dev libicu-dev
  libsecret-1-dev qt6-base-dev libgl-dev
  fonts-material-design-icons-iconfont fonts-quicksand fonts-inter
  gpgv gnupg unzip libarchive-tools openssl xdg-utils
  libgtest-dev libgmock-dev libbenchmark-dev bc time zip
  xvfb xauth x11-utils x11-apps dbus gnome-keyring locales python3
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

# Node.js may come from outside Debian with its own npm; only ask Debian when neither is there.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Tests compare texts formatted for en_US.
if ! locale -a 2>/dev/null | grep -qi '^en_US\.utf-\?8$'; then
  as_root sed -i 's/^# *en_US.UTF-8 UTF-8/en_US.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^en_US.UTF-8 UTF-8' /etc/locale.gen || echo 'en_US.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
  as_root locale-gen >/dev/null
fi

if [ -f Tests/peers/package-lock.json ]; then
  (cd Tests/peers && npm ci --no-audit --no-fund --loglevel=error)
fi
