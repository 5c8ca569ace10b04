#!/usr/bin/env bash
# Installs the Debian packages Voltara needs, then configures and builds it.
#   scripts/setup.sh              release build in build/
#   scripts/setup.sh --asan       AddressSanitizer + UBSan build in build-asan/
#   scripts/setup.sh --tsan       ThreadSanitizer build in build-tsan/
#   scripts/setup.sh --deps-only  only the packages
#   scripts/setup.sh --configure-only  the packages and the configured build/, nothing built yet
#   scripts/setup.sh --screenshots  also the desktop session that scripts/screenshots.sh uses
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  cmake g++ ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 libgl-dev
  libicu-dev libsqlite3-dev libudev-dev libcanberra-dev sound-theme-freedesktop
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  dbus dbus-x11 fonts-dejavu-core xvfb
  desktop-file-utils appstream
  # the Debian package: CPack's dependencies from dpkg-shlibdeps, and its check with lintian
  dpkg-dev file lintian
  # the desktop test of the main window: a window manager, a tray, input, and the accessibility bus
  openbox trayer xdotool x11-utils at-spi2-core python3-pyatspi
  # the metrics: node_exporter scrapes `voltara export`'s file, the client library parses `status --openmetrics`
  prometheus-node-exporter python3-prometheus-client
)

if [ "${1:-}" = "--screenshots" ]; then
  PACKAGES+=(dunst imagemagick sqlite3)
  shift
fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  # The tests run node_exporter on a port of their own: installing its package must not start the
  # system service, which would keep port 9100 open (the policy is taken away again afterwards).
  policy=
  if [ ! -e /usr/sbin/policy-rc.d ]; then
    policy=/usr/sbin/policy-rc.d
    printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$policy" >/dev/null
    $SUDO chmod 755 "$policy"
  fi
  status=0
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" || status=$?
  [ -z "$policy" ] || $SUDO rm -f "$policy"
  [ "$status" = 0 ] || exit "$status"
fi
[ "${1:-}" = "--deps-only" ] && exit 0

# The sanitizer builds serve the test suite only: no benchmarks.
if [ "${1:-}" = "--asan" ]; then
  dir=build-asan; extra=(-DCMAKE_BUILD_TYPE=Debug -DVOLTARA_SANITIZE=address -DVOLTARA_BUILD_BENCH=OFF)
elif [ "${1:-}" = "--tsan" ]; then
  dir=build-tsan; extra=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOLTARA_SANITIZE=thread -DVOLTARA_BUILD_BENCH=OFF)
else
  dir=build; extra=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
fi
# A compiler cache speeds up rebuilds on a developer's machine; CI builds without one.
command -v ccache >/dev/null && extra+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$dir" -G Ninja "${extra[@]}" >/dev/null
[ "${1:-}" = "--configure-only" ] && exit 0
cmake --build "$dir" -j "$(nproc)"
