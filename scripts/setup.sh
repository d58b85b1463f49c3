#!/usr/bin/env bash
# Installs what Zephalt needs on Debian 12, as root or through sudo, and only what is missing:
#   scripts/setup.sh app    what building and running the app needs (scripts/run.sh)
#   scripts/setup.sh test   that, plus what the tests and benchmarks need: their Debian packages,
#                           the en_US.UTF-8 locale and the pinned npm test peers in Tests/peers
#                           (scripts/test.sh; the default)
# Prints one line. The package managers' output goes to build/setup.log, which is shown only when
# something fails.
set -euo pipefail
cd "$(dirname "$0")/.."

what=${1:-test}
case "$what" in
  app | test) ;;
  *)
    echo "usage: scripts/setup.sh [app|test]" >&2
    exit 2
    ;;
esac

# The tools below must not depend on the locale the caller asks for, which may not exist yet
# (before the first run has generated en_US.UTF-8): that only gives warnings that look like errors.
export LC_ALL=C.UTF-8
unset LANGUAGE

app_packages=(
  build-essential cmake ninja-build pkg-config
  libssl-dev libcurl4-openssl-dev nlohmann-json3-dev libexpat1-dev libboost-dev libicu-dev
  libsecret-1-dev qt6-base-dev qt6-base-private-dev libgl-dev libglib2.0-dev
  fonts-material-design-icons-iconfont fonts-quicksand fonts-inter
  gpgv unzip xdg-utils
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  gnupg libarchive-tools openssl bc time zip python3
  xvfb xauth x11-utils x11-apps dbus gnome-keyring locales
  ntfs-3g
)
packages=("${app_packages[@]}")
[ "$what" = test ] && packages+=("${test_packages[@]}")

mkdir -p build
log=build/setup.log
: >"$log"
fail() {
  echo "setup: $1 failed; the log ($log) says:" >&2
  cat "$log" >&2
  exit 1
}
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

# One query for all packages; a package dpkg does not know at all is missing too.
installed=$(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  grep -qx "$p installed" <<<"$installed" || missing+=("$p")
done
if [ "$what" = test ]; then
  # Node.js may come from outside Debian with its own npm; only ask Debian when neither is there.
  command -v node >/dev/null 2>&1 || missing+=(nodejs)
  command -v npm >/dev/null 2>&1 || missing+=(npm)
fi

done_steps=()
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]} (log: $log)"
  as_root env DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 apt-get update >>"$log" 2>&1 || fail "apt-get update"
  as_root env DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 apt-get install -y --no-install-recommends \
    "${missing[@]}" >>"$log" 2>&1 || fail "installing packages"
  done_steps+=("${#missing[@]} packages")
fi

if [ "$what" = test ]; then
  # Tests compare texts formatted for en_US.
  if ! locale -a 2>/dev/null | grep -qi '^en_US\.utf-\?8$'; then
    {
      as_root sed -i 's/^# *en_US.UTF-8 UTF-8/en_US.UTF-8 UTF-8/' /etc/locale.gen
      grep -q '^en_US.UTF-8 UTF-8' /etc/locale.gen || echo 'en_US.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen
      as_root locale-gen
    } >>"$log" 2>&1 || fail "generating the en_US.UTF-8 locale"
    done_steps+=("the en_US.UTF-8 locale")
  fi

  # The npm peers are installed again only when the lock file or Node.js changed since the last
  # install, which the stamp inside node_modules records.
  stamp=Tests/peers/node_modules/.zephalt-installed
  want="$(sha256sum Tests/peers/package-lock.json | cut -d' ' -f1) node $(node --version)"
  if [ "$(cat "$stamp" 2>/dev/null)" != "$want" ]; then
    (cd Tests/peers && npm ci --no-audit --no-fund) >>"$log" 2>&1 || fail "npm ci in Tests/peers"
    echo "$want" >"$stamp"
    done_steps+=("the npm test peers")
  fi
fi

purpose="the app needs"
[ "$what" = test ] && purpose="the app and its tests need"
if [ ${#done_steps[@]} -eq 0 ]; then
  echo "setup: everything ${purpose} is in place"
else
  joined=$(printf '%s, ' "${done_steps[@]}")
  echo "setup: installed ${joined%, }; everything ${purpose} is in place"
fi
