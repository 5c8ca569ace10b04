#!/usr/bin/env bash
# Makes docs/images/widget.png: voltara-widget on the charge_discharging fixture, on a virtual
# X display (Xvfb) with a window manager when one is installed, with throw-away settings.
#   scripts/screenshot-widget.sh [DISPLAY_NUMBER]    (default 91)
# Needs Xvfb and ImageMagick's `import` (bash scripts/setup.sh --screenshots installs them); openbox is
# used when installed.
set -euo pipefail
cd "$(dirname "$0")/.."
display=":${1:-91}"
out=docs/images/widget.png
for tool in Xvfb import; do
  command -v "$tool" >/dev/null || { echo "screenshot-widget: $tool is missing (bash scripts/setup.sh --screenshots installs it)" >&2; exit 1; }
done
[ -x build/voltara-widget ] && [ -f build/VoltaraWidget.so ] || cmake --build build --target voltara-widget VoltaraWidget

scratch=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$scratch"; }
trap cleanup EXIT

Xvfb "$display" -screen 0 640x400x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
if command -v openbox >/dev/null; then DISPLAY=$display openbox >/dev/null 2>&1 & pids+=($!); sleep 1; fi

# A fixed place, and a widget showing five values.
mkdir -p "$scratch/config/Voltara"
printf '[General]\nposition=@Point(24 24)\n' > "$scratch/config/Voltara/VoltaraWidgetHost.conf"
printf '[General]\nModules=currentcharge, timeremaining, health, cycles, temperature\n' \
  > "$scratch/config/Voltara/VoltaraWidget.conf"
env -u DBUS_SESSION_BUS_ADDRESS DISPLAY=$display QT_QPA_PLATFORM=xcb HOME="$scratch" \
  XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" LC_ALL=C.UTF-8 \
  build/voltara-widget --power-supply-root tests/fixtures/power_supply/charge_discharging >/dev/null 2>&1 & pids+=($!)
sleep 3

mkdir -p docs/images
# The window and a margin of desktop around it.
DISPLAY=$display import -window root -crop 340x260+0+0 +repage "$out"
echo "wrote $out"
