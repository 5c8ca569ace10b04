#!/usr/bin/env bash
# Makes the screenshots in docs/images/ from the fixtures, in a real X session (Xvfb, openbox as the
# window manager, trayer as the system tray, dunst as the notification server), so they always show
# the current program. Each window's steps are a script in scripts/screenshots.d/, run in name order
# with these variables set:
#   VOLTARA      the built program (build/voltara)
#   FIXTURES     tests/fixtures/power_supply
#   IMAGES       docs/images
#   SHOT         a function: SHOT NAME [WINDOW-ID] saves IMAGES/NAME.png (the root window by default)
#   HOME, XDG_*  a temporary home, so the user's settings and history are never touched
#   scripts/screenshots.sh [NAME...]   only the scripts whose names contain one of NAME
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
for tool in Xvfb openbox trayer dunst import xdotool; do
  command -v "$tool" >/dev/null || { echo "screenshots: $tool is missing (bash scripts/setup.sh --screenshots installs it)" >&2; exit 1; }
done
[ -x build/voltara ] || { echo "screenshots: build/voltara is missing (bash scripts/setup.sh)" >&2; exit 1; }

export VOLTARA=$root/build/voltara FIXTURES=$root/tests/fixtures/power_supply IMAGES=$root/docs/images
mkdir -p "$IMAGES"
work=$(mktemp -d)
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share \
       XDG_RUNTIME_DIR=$work/run XDG_CACHE_HOME=$work/home/.cache
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

display=:$(( 90 + RANDOM % 9 ))
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
eval "$(dbus-launch --sh-syntax)"; pids+=("$DBUS_SESSION_BUS_PID")
openbox >/dev/null 2>&1 & pids+=($!)
trayer --edge bottom --align right --widthtype request --height 22 --transparent false --tint 0x303030 \
  >/dev/null 2>&1 & pids+=($!)
dunst >/dev/null 2>&1 & pids+=($!)
sleep 1

SHOT() {
  local name=$1 window=${2:-root}
  import -window "$window" "$IMAGES/$name.png"
  echo "screenshots: $IMAGES/$name.png"
}
export -f SHOT

for script in scripts/screenshots.d/*.sh; do
  [ -e "$script" ] || continue
  if [ $# -gt 0 ]; then
    keep=0; for want in "$@"; do [[ $(basename "$script") == *"$want"* ]] && keep=1; done
    [ $keep = 1 ] || continue
  fi
  echo "screenshots: $(basename "$script")"
  bash "$script"
done
