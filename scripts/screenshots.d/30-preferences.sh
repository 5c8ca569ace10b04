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

# The tray icon sits in trayer's panel: right-click it for the settings menu.
sleep 2
tray=$(xdotool search --class trayer | head -n1)
eval "$(xdotool getwindowgeometry --shell "$tray")"
xdotool mousemove $((X + WIDTH - 11)) $((Y + HEIGHT / 2)) click 3
sleep 1
SHOT preferences-settings-menu
# "Preferences…" is the first entry.
xdotool key Down Return

window=$(wait_for_window General)
sleep 0.5
SHOT preferences-general "$window"
for pane in 2:Notifications 3:Extras 4:About; do
  xdotool windowactivate --sync "$window" key "ctrl+${pane%%:*}"
  window=$(wait_for_window "${pane#*:}")
  sleep 0.6
  SHOT "preferences-$(echo "${pane#*:}" | tr '[:upper:]' '[:lower:]')" "$window"
done
