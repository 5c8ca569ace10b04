#!/usr/bin/env bash
# The preferences window: opened from the tray's settings menu, then each pane
# (preferences-general, -notifications, -extras, -about), plus the settings menu itself.
set -euo pipefail

# A returning user: no welcome window in the way.
mkdir -p "$XDG_CONFIG_HOME/Voltara"
printf '[General]\nwelcomeWindowShown=true\n' > "$XDG_CONFIG_HOME/Voltara/Companion.conf"

export VOLTARA_POWER_SUPPLY_ROOT=$FIXTURES/shell-battery-42
"$VOLTARA" --store "$XDG_DATA_HOME/Voltara/Voltara.sqlite" >/dev/null 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true; wait $pid 2>/dev/null || true' EXIT

wait_for_window() {   # wait_for_window NAME -> the window id
  local id=""
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  echo "screenshots: no window named $1" >&2
  return 1
}

# The tray icon is the only one in trayer's panel, at the bottom right of the screen: right-click
# it for the settings menu, whose battery rows (charge, health, time) stand above "Preferences…".
sleep 2
read -r width height < <(xdotool getdisplaygeometry)
xdotool mousemove $((width - 11)) $((height - 11)) click 3
sleep 1
SHOT preferences-settings-menu
# Past the three battery rows to "Preferences…".
xdotool key Down Down Down Down Return
if ! window=$(wait_for_window General); then
  # No tray menu (no tray?): the command line way in.
  "$VOLTARA" --preferences
  window=$(wait_for_window General)
fi
sleep 0.5
SHOT preferences-general "$window"
for pane in 2:Notifications 3:Extras 4:About; do
  xdotool windowactivate --sync "$window" key "ctrl+${pane%%:*}"
  window=$(wait_for_window "${pane#*:}")
  sleep 0.6
  SHOT "preferences-$(echo "${pane#*:}" | tr '[:upper:]' '[:lower:]')" "$window"
done
