#!/usr/bin/env bash
# The widget's footprint on a virtual X display: resident memory of voltara-widget after 20 s idle,
# next to the tray application's (build/voltara on the same fixture, same X session), and the
# widget's CPU time over the following 60 s (it refreshes once every 30 s and does nothing else).
#   bench/widget_footprint.sh [DISPLAY_NUMBER]    (default 92)
# Needs Xvfb; openbox and trayer are used when installed (the application then has a tray).
set -euo pipefail
cd "$(dirname "$0")/.."
display=":${1:-92}"
fixture=tests/fixtures/power_supply/charge_discharging
cmake --build build --target voltara voltara-widget VoltaraWidget >/dev/null

scratch=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$scratch"; }
trap cleanup EXIT

Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
command -v openbox >/dev/null && { DISPLAY=$display openbox >/dev/null 2>&1 & pids+=($!); }
command -v trayer >/dev/null && { DISPLAY=$display trayer >/dev/null 2>&1 & pids+=($!); }
sleep 1

run() {
  env -u DBUS_SESSION_BUS_ADDRESS DISPLAY=$display QT_QPA_PLATFORM=xcb HOME="$scratch" \
    XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" XDG_CACHE_HOME="$scratch/cache" \
    "$@" --power-supply-root "$fixture" >/dev/null 2>&1 &
  pids+=($!)
}
run build/voltara-widget; widget=${pids[-1]}
run build/voltara; app=${pids[-1]}
sleep 20

rss() { awk '/^VmRSS/ {print $2}' "/proc/$1/status"; }
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
echo "resident memory after 20 s idle: voltara-widget $(rss "$widget") kB, voltara $(rss "$app") kB"
start=$(ticks "$widget")
sleep 60
echo "voltara-widget CPU over 60 s: $(( $(ticks "$widget") - start )) ticks (1 tick = 1/$(getconf CLK_TCK) s)"
