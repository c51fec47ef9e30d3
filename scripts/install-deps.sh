#!/usr/bin/env bash
# Installs every Debian package that building, testing and the demo need; with --fuzz
# also clang and its runtime for the fuzz targets (scripts/fuzz.sh).
# Safe to run again: apt-get skips what is already there.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-multimedia-dev libqt6opengl6-dev
  libgmime-3.0-dev libglib2.0-dev libxml2-dev libssl-dev libcurl4-openssl-dev
  nlohmann-json3-dev
  libsqlite3-dev sqlite3
  shared-mime-info
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdg-utils
  dbus gnome-keyring libsecret-1-dev desktop-file-utils appstream lintian dpkg-dev openbox xdotool x11-utils
  dovecot-core dovecot-pop3d dovecot-imapd openssl
  mpop time
  python3 python3-aiosmtpd
  fonts-dejavu-core
  libxcb1-dev libxcb-xtest0-dev
)
if [ "${1:-}" = "--fuzz" ]; then PACKAGES+=(clang libclang-rt-14-dev); fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: everything is installed"
  exit 0
fi

# Daemons pulled in by the packages (Dovecot) must not start as system services:
# tests and the demo run private instances on loopback.
if [ ! -e /usr/sbin/policy-rc.d ]; then
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee /usr/sbin/policy-rc.d >/dev/null
  $SUDO chmod +x /usr/sbin/policy-rc.d
  trap '$SUDO rm -f /usr/sbin/policy-rc.d' EXIT
fi

echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
