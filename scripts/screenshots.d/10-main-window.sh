#!/usr/bin/env bash
# The main window docked over the tray icon (main-window-docked.png) and detached
# (main-window-detached.png), with the 42 % fixture; and the touch bar strip (touch-bar.png).
set -euo pipefail
mkdir -p "$XDG_CONFIG_HOME/Voltara"
printf '[General]\nwelcomeWindowShown=true\n' > "$XDG_CONFIG_HOME/Voltara/Companion.conf"
printf '[General]\nisDocked=true\nhideWindowAtStartup=true\n' > "$XDG_CONFIG_HOME/Voltara/Voltara.conf"

wait_for() { for _ in $(seq 100); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done; return 1; }
# The tray icon's window and the main window are both named "Voltara": the icon is the small one.
voltara_windows() { xwininfo -root -tree | awk '/ "Voltara": \(/{print $1}'; }
viewable() { xwininfo -id "$1" 2>/dev/null | grep IsViewable >/dev/null; }
width_of() { xwininfo -id "$1" | awk '/Width:/{print $NF}'; }
main_window() { for w in $(voltara_windows); do viewable "$w" && [ "$(width_of "$w")" -ge 100 ] && { echo "$w"; return 0; }; done; return 0; }
tray_icon() { for w in $(voltara_windows); do viewable "$w" && [ "$(width_of "$w")" -lt 100 ] && { echo "$w"; return 0; }; done; return 1; }
window_shown() { [ -n "$(main_window)" ]; }
geometry() { xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width:/{w=$NF} /Height:/{h=$NF} END{print x, y, w, h}'; }

"$VOLTARA" --power-supply-root "$FIXTURES/shell-battery-42" --touch-bar >/dev/null 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true; wait $pid 2>/dev/null || true' EXIT
wait_for tray_icon
sleep 1
read -r ix iy iw ih < <(geometry "$(tray_icon)")
xdotool mousemove $((ix + iw / 2)) $((iy + ih / 2)) click 1
wait_for window_shown
sleep 1
read -r wx wy ww wh < <(geometry "$(main_window)")
# The window over the icon and the tray under it.
left=$((wx - 20)); [ $left -lt 0 ] && left=0
top=$((wy - 20)); [ $top -lt 0 ] && top=0
import -window root -crop $((1280 - left))x$((800 - top))+$left+$top +repage "$IMAGES/main-window-docked.png"
echo "screenshots: $IMAGES/main-window-docked.png"

strip=$(xdotool search --onlyvisible --name '^Voltara Touch Bar$' | head -1 || true)
if [ -n "$strip" ]; then
  SHOT touch-bar "$strip"
  xdotool windowmove "$strip" 0 700   # out of the detached window's way
fi

xdotool mousemove $((wx + 18)) $((wy + 18)) click 1   # detach
sleep 0.6
xdotool windowmove "$(main_window)" 200 60
sleep 0.6
SHOT main-window-detached "$(main_window)"
