#!/usr/bin/env bash
# The tray at 22 px: four Voltaras side by side, each with its own settings and lock, showing 42 % on
# battery, 10 % (red), charging at 80 %, and a computer without a battery. tray.png is the tray as
# it is; tray-4x.png the same pixels four times larger, for reading.
set -euo pipefail
pids=()
cleanup() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; }
trap cleanup EXIT
# The tray puts each new icon to the left of the others: started right to left.
for fixture in shell-no-battery shell-mains-80 shell-battery-10 shell-battery-42; do
  home=$(mktemp -d)
  mkdir -p "$home/run" && chmod 700 "$home/run"
  # The companion layer's welcome window is for the first start; these start as returning users.
  mkdir -p "$home/config/Voltara"
  printf '[General]\nwelcomeWindowShown=true\n' > "$home/config/Voltara/Companion.conf"
  printf '[General]\nhideWindowAtStartup=true\naskedToImportHistory=true\n' > "$home/config/Voltara/Voltara.conf"
  XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home/run \
    "$VOLTARA" --power-supply-root "$FIXTURES/$fixture" >/dev/null 2>&1 &
  pids+=($!)
  sleep 2
done
sleep 2
tray=$(xdotool search --name '^panel$' | head -1)   # trayer's panel window
SHOT tray "$tray"
convert "$IMAGES/tray.png" -filter point -resize 400% "$IMAGES/tray-4x.png"
echo "screenshots: $IMAGES/tray-4x.png"
