#!/usr/bin/env bash
# Resident memory of the idle tray application next to the floor: the minimal Qt tray program of
# /work/shared/bench/mintray (one tray icon, a menu, a tooltip), both started in the same virtual X
# session (Xvfb, openbox, trayer) with their own empty HOME. The application runs with the window
# docked and hidden at start-up and the welcome window already seen, so no window opens. After 20 s
# it prints both VmRSS figures, their ratio, and where each one's resident memory lies (kB per group
# of mappings, from /proc/PID/smaps).
#   bench/idle_memory.sh [DISPLAY_NUMBER] [MINTRAY_SOURCE]    (defaults 93, /work/shared/bench/mintray)
set -euo pipefail
cd "$(dirname "$0")/.."
display=":${1:-93}"
mintray_source=${2:-/work/shared/bench/mintray}
fixture=tests/fixtures/power_supply/shell-battery-42
cmake --build build --target voltara >/dev/null

scratch=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

mintray_build=$scratch/mintray-build
cmake -S "$mintray_source" -B "$mintray_build" >/dev/null
cmake --build "$mintray_build" >/dev/null

mkdir -p "$scratch/config/Voltara" "$scratch/data" "$scratch/cache"
printf '[General]\nisDocked=true\nhideWindowAtStartup=true\n' >"$scratch/config/Voltara/Voltara.conf"
printf '[General]\nwelcomeWindowShown=true\n' >"$scratch/config/Voltara/Companion.conf"

Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
DISPLAY=$display openbox >/dev/null 2>&1 & pids+=($!)
DISPLAY=$display trayer --edge bottom --align right --widthtype request --height 22 >/dev/null 2>&1 & pids+=($!)
sleep 1

run() {
  env -u DBUS_SESSION_BUS_ADDRESS -u SESSION_MANAGER DISPLAY=$display QT_QPA_PLATFORM=xcb HOME="$scratch" \
    XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" XDG_CACHE_HOME="$scratch/cache" \
    XDG_RUNTIME_DIR="$scratch" "$@" >/dev/null 2>&1 &
  pids+=($!)
}
run "$mintray_build/mintray"; floor=${pids[-1]}
run build/voltara --power-supply-root "$fixture" --store "$scratch/store.sqlite"; app=${pids[-1]}
sleep 20

rss() { awk '/^VmRSS/ {print $2}' "/proc/$1/status"; }
# Resident kB per group of mappings.
groups() {
  awk '
    /^[0-9a-f]+-[0-9a-f]+ / { name = $6; next }
    /^Rss:/ {
      if (name ~ /libQt6(Core|Gui|Widgets|DBus)\.so/) g = "Qt Core, Gui, Widgets, D-Bus"
      else if (name ~ /libQt6XcbQpa|platforms\/|libxcb|libX|libxkb|libSM|libICE/) g = "X11 (Qt xcb plug-in, xcb, xkb)"
      else if (name ~ /libQt6Svg|imageformats\//) g = "Qt Svg"
      else if (name ~ /harfbuzz|freetype|fontconfig|libexpat|libpng|libbrotli|libgraphite|\.ttf$|\.otf$|\.pcf|fonts\//) g = "fonts"
      else if (name ~ /libsqlite3/) g = "SQLite"
      else if (name ~ /libicu/) g = "ICU"
      else if (name ~ /libudev/) g = "libudev"
      else if (name ~ /\/(voltara|mintray)$/) g = "the program"
      else if (name == "[heap]") g = "heap"
      else if (name == "") g = "anonymous (thread arenas, stacks, caches)"
      else if (name ~ /^\[/) g = "stack and kernel"
      else if (name ~ /^\/SYSV|^\/dev\/shm|^\/memfd/) g = "shared memory"
      else if (name ~ /\.so/) g = "other libraries"
      else g = "other files"
      kb[g] += $2
    }
    END { for (g in kb) printf "%s\t%d\n", g, kb[g] }' "/proc/$1/smaps"
}
app_kb=$(rss "$app")
floor_kb=$(rss "$floor")
echo "resident memory after 20 s idle: voltara $app_kb kB, mintray $floor_kb kB, ratio $(awk -v a="$app_kb" -v b="$floor_kb" 'BEGIN { printf "%.2f", a / b }')"
echo
join -t $'\t' -a 1 -a 2 -e 0 -o 0,1.2,2.2 <(groups "$app" | sort) <(groups "$floor" | sort) |
  sort -t $'\t' -k2,2nr | awk -F '\t' 'BEGIN { printf "%-42s %8s %8s\n", "resident kB", "voltara", "mintray" }
                                       { printf "%-42s %8d %8d\n", $1, $2, $3 }'
