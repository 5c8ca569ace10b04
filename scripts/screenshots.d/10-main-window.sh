#!/usr/bin/env bash
# The main window docked over the tray icon (main-window-docked.png) and detached
# (main-window-detached.png), with the 42 % fixture; and the touch bar strip (touch-bar.png).
set -euo pipefail
fail_shot() { echo "screenshots: $*" >&2; exit 1; }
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
# Reads a window's place and size into GX GY GW GH. An empty id must never reach xwininfo: without
# one it waits for a click that picks the window.
measure() {
  GX= GY= GW= GH=
  [ -n "$1" ] || fail_shot "no window to measure: $2"
  read -r GX GY GW GH < <(xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width:/{w=$NF} /Height:/{h=$NF} END{print x, y, w, h}') || true
  [ -n "$GH" ] || fail_shot "the window $1 cannot be measured: $2"
}

"$VOLTARA" --power-supply-root "$FIXTURES/shell-battery-42" --touch-bar >/dev/null 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true; wait $pid 2>/dev/null || true' EXIT
wait_for tray_icon
sleep 1
measure "$(tray_icon || true)" "tray icon"; ix=$GX iy=$GY iw=$GW ih=$GH
xdotool mousemove $((ix + iw / 2)) $((iy + ih / 2)) click 1
wait_for window_shown
sleep 1
measure "$(main_window)" "main window"; wx=$GX wy=$GY ww=$GW wh=$GH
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
